/*
 * Implements the comments tab of the app detail page. It has an input row that posts a rated
 * comment and may share it, rows for comments and replies, and the table that pages them in.
 * AppDetailCommentView builds the input cell once and serves it as row 0. It fills every later row
 * from a ListController whose request builder and reply reader are set up in its constructor. The
 * input cell reports the start and end of editing back to the view, which scrolls the row into
 * sight and later settles the offset. Each cell keeps at most one request, cancels it in its
 * destructor and reports outcomes as short toasts.
 */
#include "UI/Detail/AppDetailCommentView.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "Model/AppDetailInfo.h"
#include "Platform/Core/BuildSettings.h"
#include "Platform/Core/TextMeasure.h"
#include "Platform/Core/Values.h"
#include "Platform/Services/Ui/ShareClient.h"
#include "Platform/Ui/Window.h"
#include "Service/ApiRequests.h"
#include "Service/HintBubble.h"
#include "UI/Detail/AppDetailDescriptionView.h"
#include "UI/Detail/AppDetailHeaderView.h"
#include "UI/Widgets/KVWebCacheCategory.h"

using platform::services::ShareClient;

namespace {

constexpr int kToastMs = 2000;

// Builds a label with a transparent background, so the cell's own background shows through. The
// label uses the bold system font only when bold is set.
ui::Label* label(const QRectF& frame, qreal size, const QColor& color, bool bold = false) {
    auto* l = new ui::Label(frame);
    l->setFont(bold ? platform::text::boldSystemFont(size) : platform::text::systemFont(size));
    l->setTextColor(color);
    l->setBackgroundColor(Qt::transparent);
    return l;
}

// An avatar: a picture address is loaded with the placeholder, anything else shows the bundle's face.
void showAvatar(ui::ImageView* view, const QString& icon) {
    if (icon.startsWith(QLatin1String("http://"))) {
        UIImageViewKVWebCache::setImageWithString(view, icon, ui::Image::named(QStringLiteral("placeHolder.png")));
    } else {
        // A reused cell may still be loading the avatar of its previous comment. Cancelling that
        // load keeps it from landing over the bundled face afterwards.
        UIImageViewKVWebCache::cancelCurrentImageLoad(view);
        view->setImage(ui::Image::named(QStringLiteral("commentIcon.png")));
    }
}

// The time without its seconds (the last three characters); a text that short is shown whole.
QString shownTime(const QString& createTime) {
    // For example, a 19-character time text shows its first 16 characters. A text of three
    // characters or fewer is returned unchanged instead of being cut to nothing.
    return createTime.size() > 3 ? createTime.left(createTime.size() - 3) : createTime;
}

// The web address is built from the build's web host and the given path, which must begin with a
// slash.
QString webAddress(const QString& path) { return QStringLiteral("http://") + platform::build::webHost() + path; }

}  // namespace

// ---- AppDetailSendCommentCell

AppDetailSendCommentCell::AppDetailSendCommentCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, QString::fromLatin1(kReuseIdentifier)) {
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    setBackgroundColor(Qt::transparent);
}

AppDetailSendCommentCell::~AppDetailSendCommentCell() {
    // Clearing the delegates before cancelling keeps a late reply from calling requestFinished or
    // requestFailed on a destroyed cell.
    if (Request_) Request_->clearDelegatesAndCancel();
}

// The cell is laid out in code at a fixed width of 320. Its height equals kHeight, and the white
// background card is inset by 8 on each side.
AppDetailSendCommentCell* AppDetailSendCommentCell::loadFromLayout() {
    auto* cell = new AppDetailSendCommentCell();
    cell->setFrame(QRectF(0, 0, 320, kHeight));
    ui::View* content = cell->contentView();
    content->setBackgroundColor(Qt::transparent);
    cell->bgView = new ui::View(QRectF(8, 8, 304, 184));
    cell->bgView->setBackgroundColor(QColor(255, 255, 255, 230));
    content->addSubview(cell->bgView);
    cell->userHeader = new ui::ImageView(QRectF(20, 18, 50, 50));
    cell->userHeader->setImage(ui::Image::named(QStringLiteral("commentIcon.png")));
    content->addSubview(cell->userHeader);
    auto* prompt = label(QRectF(100, 6, 180, 18), 12, QColor(0x66, 0x66, 0x66));
    prompt->setText(QStringLiteral("给这款应用打分："));
    content->addSubview(prompt);
    cell->inputField = new ui::TextView(QRectF(20, 76, 280, 70));
    cell->inputField->setFont(platform::text::systemFont(14));
    cell->inputField->layer()->setBorderWidth(1);
    cell->inputField->layer()->setBorderColor(QColor(0xcc, 0xcc, 0xcc));
    content->addSubview(cell->inputField);
    cell->shareSina = new ui::Button(QRectF(20, 152, 32, 32));
    cell->shareSina->setImage(ui::Image::named(QStringLiteral("comment_share_sina_off")));
    cell->shareSina->setImage(ui::Image::named(QStringLiteral("comment_share_sina_on")), ui::ControlStateSelected);
    content->addSubview(cell->shareSina);
    cell->shareTencent = new ui::Button(QRectF(60, 152, 32, 32));
    cell->shareTencent->setImage(ui::Image::named(QStringLiteral("comment_share_tencent_off")));
    cell->shareTencent->setImage(ui::Image::named(QStringLiteral("comment_share_tencent_on")), ui::ControlStateSelected);
    content->addSubview(cell->shareTencent);
    cell->shareConfirm = new ui::Button(QRectF(220, 152, 80, 32));
    cell->shareConfirm->setTitle(QStringLiteral("发表"));
    cell->shareConfirm->setTitleColor(Qt::white);
    cell->shareConfirm->titleLabel()->setFont(platform::text::boldSystemFont(15));
    cell->shareConfirm->setBackgroundImage(ui::Image::named(QStringLiteral("comment_send_bg")));
    content->addSubview(cell->shareConfirm);
    cell->loading = new ui::ActivityIndicatorView(ui::ActivityIndicatorViewStyle::Gray);
    cell->loading->setFrame(QRectF(250, 158, 20, 20));
    content->addSubview(cell->loading);

    // Each button forwards its tap to the matching member method. The sender is cast back to
    // Button for the share switches, because shareSwitchTapped sets their selected state.
    cell->shareConfirm->addTarget(cell, ui::ControlEventTouchUpInside, [cell](ui::Control*) { cell->sendBtnTapped(); });
    cell->shareSina->addTarget(cell, ui::ControlEventTouchUpInside,
                               [cell](ui::Control* b) { cell->shareSinaWeiboTapped(static_cast<ui::Button*>(b)); });
    cell->shareTencent->addTarget(cell, ui::ControlEventTouchUpInside,
                                  [cell](ui::Control* b) { cell->shareTencentWeiboTapped(static_cast<ui::Button*>(b)); });
    return cell;
}

// Must run once after loadFromLayout. The star view is created only when it is still missing, so
// it is never added twice. Its score is reset to 5 on every call.
void AppDetailSendCommentCell::initView() {
    bgView->layer()->setCornerRadius(10);
    userHeader->layer()->setCornerRadius(25);
    userHeader->setClipsToBounds(true);
    inputField->setDelegate(this);
    if (!starRatingView) {
        starRatingView = new ui::StarRatingView(QRectF(100, 25, 177, 32), 5);
        contentView()->addSubview(starRatingView);
    }
    starRatingView->setScore(5);
    ShareClient& client = ShareClient::shared();
    // The share switches start on exactly when the service is already authorized. The two flags
    // copy these states, so shareApp acts on them without any tap.
    shareSina->setSelected(client.hasAuthorized(ShareClient::SinaWeibo));
    shareTencent->setSelected(client.hasAuthorized(ShareClient::TencentWeibo));
    commentSina_ = shareSina->isSelected();
    commentTencent_ = shareTencent->isSelected();
    auto& center = platform::NotificationCenter::defaultCenter();
    // The observers are kept in members so they stay registered while the cell lives. A
    // show-protect notification dismisses the keyboard, and hide-protect does nothing.
    showProtectObserver_ = center.addObserver(QStringLiteral("com.yoqnet.showProtect"),
                                              [this](const platform::Notification&) { showProtect(); });
    hideProtectObserver_ = center.addObserver(QStringLiteral("com.yoqnet.hideProtect"),
                                              [this](const platform::Notification&) { hideProtect(); });
}

void AppDetailSendCommentCell::keyboardShouldDismiss() {
    // The keyboard is dismissed only when the text view does not have exclusive touch. Otherwise
    // it keeps first responder.
    if (inputField && !inputField->isExclusiveTouch()) inputField->resignFirstResponder();
}

void AppDetailSendCommentCell::didBeginEditing(ui::TextView* textView) {
    Q_UNUSED(textView);
    // The delegate is weak, so the callback is skipped once the view that set it is gone.
    if (AppDetailSendCommentCellDelegate* d = delegate_.get()) d->AppDetailSendCommentCellEditStart();
}

void AppDetailSendCommentCell::didEndEditing(ui::TextView* textView) {
    Q_UNUSED(textView);
    if (AppDetailSendCommentCellDelegate* d = delegate_.get()) d->AppDetailSendCommentCellEditEnded();
}

// If the service is already authorized, a tap simply toggles the switch. Otherwise authorization
// starts and the switch is left as it is. On success the button turns on; on failure it turns off;
// any other state keeps it unchanged. The flag is then copied from the button.
void AppDetailSendCommentCell::shareSwitchTapped(ui::Button* sender, int service, bool* flag) {
    ShareClient& client = ShareClient::shared();
    if (client.hasAuthorized(service)) {
        sender->setSelected(!sender->isSelected());
    } else {
        // Both guards are needed because authorization finishes later. By then the cell or its
        // button may be destroyed, and flag points into the cell.
        QPointer<AppDetailSendCommentCell> self(this);
        QPointer<ui::Button> button(sender);
        client.authorize(service, [self, button, flag](int state) {
            if (!self || !button) return;
            if (state == ShareClient::AuthorizeSuccess)
                button->setSelected(true);
            else if (state == ShareClient::AuthorizeFail)
                button->setSelected(false);
            *flag = button->isSelected();
        });
    }
    *flag = sender->isSelected();
}

void AppDetailSendCommentCell::shareSinaWeiboTapped(ui::Button* sender) {
    shareSwitchTapped(sender, ShareClient::SinaWeibo, &commentSina_);
}

void AppDetailSendCommentCell::shareTencentWeiboTapped(ui::Button* sender) {
    shareSwitchTapped(sender, ShareClient::TencentWeibo, &commentTencent_);
}

void AppDetailSendCommentCell::sendBtnTapped() {
    // An empty text only shows a toast. No request is made and the loading state is not entered.
    if (inputField->text().isEmpty()) {
        showToast(QStringLiteral("亲，你还没有输入评论内容呢..."), kToastMs);
        return;
    }
    if (!bindApp_) return;
    keyboardShouldDismiss();
    // A new send replaces any request still in flight. Its delegates are cleared first, so the old
    // reply cannot end the new post.
    if (Request_) Request_->clearDelegatesAndCancel();
    loading->startAnimating();
    shareConfirm->setHidden(true);
    // The star score is doubled and formatted with six decimals. For example, 5 stars gives
    // "10.000000", and this one value is sent for every grade field below.
    const QString grade = QString::asprintf("%f", double(starRatingView->score()) * 2);
    Request_ = platform::HttpRequest::formPost(utilityUrlForName(QStringLiteral("AppGrade.ashx")));
    Request_->addPostValue(QStringLiteral("Comment"), inputField->text());
    Request_->addPostValue(QStringLiteral("AppID"), QString::number(bindApp_->ID));
    for (const char* name : {"TotalPoints", "Gamegrade", "Musicgrade", "Operationgrade", "GamePlaygrade"})
        Request_->addPostValue(QLatin1String(name), grade);
    Request_->addPostValue(QStringLiteral("client"), QStringLiteral("iphone"));
    Request_->setDelegate(this);
    // The spinner runs and the send button stays hidden until postEnded. Either requestFinished or
    // requestFailed restores them.
    Request_->startAsynchronous();
}

void AppDetailSendCommentCell::postEnded() {
    Request_.reset();
    loading->stopAnimating();
    shareConfirm->setHidden(false);
}

void AppDetailSendCommentCell::requestFinished(platform::HttpRequest& request) {
    // A reply that is not a JSON object reads as an empty object. Its ResultType is then
    // undefined, toInt(0) gives 0, and the duplicate-comment toast appears.
    const QJsonObject reply = QJsonDocument::fromJson(request.responseData()).object();
    // The request is released and the controls restored before the result is read. This makes
    // every outcome, including failure, end the loading state.
    postEnded();
    const QJsonValue type = reply.value(QStringLiteral("ResultType"));
    // ResultType may come as a string such as "1" or as a number. Both forms are turned into the
    // same int.
    const int result = type.isString() ? type.toString().toInt() : type.toInt(0);
    if (result == 1) {
        showToast(QStringLiteral("评论成功,下拉刷新查看你的评论结果吧..."), kToastMs);
        // Only a comment the portal took is shared.
        shareApp();
    } else if (result == 0) {
        showToast(QStringLiteral("亲，不可以重复评论哟..."), kToastMs);
    } else {
        const QJsonValue msg = reply.value(QStringLiteral("ResultMsg"));
        // Any other result shows the portal's own ResultMsg. A message that is not a string is
        // converted through QVariant.
        showToast(msg.isString() ? msg.toString() : msg.toVariant().toString(), kToastMs);
    }
}

void AppDetailSendCommentCell::requestFailed(platform::HttpRequest& request) {
    Q_UNUSED(request);
    // A failed request ends the loading state just as a finished one does. A network toast then
    // replaces the portal's message.
    postEnded();
    showToast(QStringLiteral("无法连接到网络，请稍后再试..."), kToastMs);
}

// The app name is inserted twice. The text links to the client download page and to the app's info
// page, which is built from its numeric ID.
QString AppDetailSendCommentCell::shareText(const AppDetailInfo& app) {
    return QStringLiteral("@ZidevavAZodid 我在#Yoquel游戏中心#评论了一款名叫《%1》的#iPhone#应用，快来用VudidozID手机客户端下载（")
               .arg(app.Name) +
           webAddress(QStringLiteral("/client")) + QStringLiteral("）吧，太好玩了!《%1》").arg(app.Name) +
           webAddress(QStringLiteral("/free/info-%1.html").arg(long(app.ID)));
}

void AppDetailSendCommentCell::shareApp() {
    // Nothing is shared without a bound app or when both switches are off.
    if (!bindApp_ || (!commentSina_ && !commentTencent_)) return;
    // Only the first entry of images is used, and only when it is a string. Otherwise the share
    // carries no image.
    const QJsonValue first = bindApp_->images.isEmpty() ? QJsonValue() : bindApp_->images.first();
    const QString image = first.isString() ? first.toString() : QString();
    const auto content = ShareClient::content(shareText(*bindApp_), QString(), image);
    // Each service whose switch is on gets the same content. When both are on, the comment is
    // shared twice.
    if (commentSina_) ShareClient::shared().shareContent(content, ShareClient::SinaWeibo);
    if (commentTencent_) ShareClient::shared().shareContent(content, ShareClient::TencentWeibo);
}

// ---- AppDetailCommentCell

AppDetailCommentCell::AppDetailCommentCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, QString::fromLatin1(kReuseIdentifier)) {
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    setBackgroundColor(QColor(255, 255, 255, 215));
}

AppDetailCommentCell::~AppDetailCommentCell() {
    // Cancelling with cleared delegates stops a pending up-vote from touching this cell after it
    // is destroyed.
    if (ratingRequest_) ratingRequest_->clearDelegatesAndCancel();
}

// The layout is for a comment of the default height of 100. setComment later stretches the text
// label and moves every row below it to fit the comment.
AppDetailCommentCell* AppDetailCommentCell::loadFromLayout() {
    auto* cell = new AppDetailCommentCell();
    cell->setFrame(QRectF(0, 0, 320, 100));
    ui::View* content = cell->contentView();
    cell->userHead = new ui::ImageView(QRectF(10, 10, 50, 50));
    cell->userName = label(QRectF(70, 8, 145, 18), 14, QColor(0x22, 0x66, 0xaa), true);
    cell->commentTime = label(QRectF(70, 26, 145, 14), 11, QColor(0x88, 0x88, 0x88));
    cell->rateImg = new ui::ImageView(QRectF(225, 10, 80, 15));
    cell->commentContent = label(QRectF(70, 44, Comment::kCommentWidth, 20), 13, QColor(0x33, 0x33, 0x33));
    // Zero lines lets the label wrap without limit. The label's height comes from the comment's
    // ContentHeight, not from measuring here.
    cell->commentContent->setNumberOfLines(0);
    cell->commentContent->setLineBreakMode(platform::text::LineBreakMode::WordWrap);
    cell->replyCount = label(QRectF(70, 70, 80, 16), 11, QColor(0x88, 0x88, 0x88));
    cell->rate = label(QRectF(190, 70, 50, 16), 11, QColor(0xfe, 0x89, 0x00));
    cell->rate->setTextAlignment(ui::TextAlignment::Right);
    cell->addRatingButton = new ui::Button(QRectF(246, 62, 64, 30));
    cell->addRatingButton->setTitle(QStringLiteral("顶"));
    cell->addRatingButton->setTitleColor(QColor(0xfe, 0x89, 0x00));
    cell->addRatingButton->setImage(ui::Image::named(QStringLiteral("comment_up_vote")));
    cell->addRatingButton->titleLabel()->setFont(platform::text::systemFont(13));
    cell->addRatingButton->addTarget(cell, ui::ControlEventTouchUpInside,
                                     [cell](ui::Control*) { cell->addRatingBtnTapped(); });
    // The separator starts on the last pixel row of the 100-high layout. setComment moves it to
    // height minus 1 for each comment.
    cell->cellSeparator = new ui::ImageView(QRectF(0, 99, 320, 1));
    cell->cellSeparator->setImage(ui::Image::named(QStringLiteral("app_detail_line")));
    for (ui::View* v : {static_cast<ui::View*>(cell->userHead), static_cast<ui::View*>(cell->userName),
                        static_cast<ui::View*>(cell->commentTime), static_cast<ui::View*>(cell->rateImg),
                        static_cast<ui::View*>(cell->commentContent), static_cast<ui::View*>(cell->replyCount),
                        static_cast<ui::View*>(cell->rate), static_cast<ui::View*>(cell->addRatingButton),
                        static_cast<ui::View*>(cell->cellSeparator)})
        content->addSubview(v);
    return cell;
}

void AppDetailCommentCell::initView() {
    userHead->layer()->setCornerRadius(25);
    userHead->setClipsToBounds(true);
}

void AppDetailCommentCell::setComment(const CommentPtr& comment) {
    // The comment is stored even when it is null. addRatingBtnTapped then does nothing for this
    // row.
    bindComment_ = comment;
    if (!comment) return;
    // For example, a ContentHeight of 20 gives a height of 104, because heightFor adds 84. This
    // must match heightForRowAtIndexPath, which uses the same formula.
    const qreal height = heightFor(*comment);
    const QRectF f = frame();
    setFrame(QRectF(f.x(), f.y(), f.width(), height));
    commentContent->setText(comment->Comment);
    const QRectF c = commentContent->frame();
    commentContent->setFrame(QRectF(c.x(), c.y(), c.width(), comment->ContentHeight));
    commentTime->setText(shownTime(comment->CreateTime));
    rate->setText(QString::asprintf("%d", comment->RateCount));
    replyCount->setText(QString::asprintf("%d", comment->ReplyCount));
    userName->setText(comment->NickName);
    // Star is read as an integer, with 0 when it cannot be read. Any value below 1 hides the
    // rating image instead of loading an image for it.
    const int stars = platform::values::toIntegral<int>(comment->Star, 0);
    rateImg->setHidden(stars < 1);
    if (stars >= 1) rateImg->setImage(ui::Image::named(detailStarImageName(stars)));
    showAvatar(userHead, comment->Icon);
    // The counts and the button follow the text.
    const qreal bottom = c.y() + comment->ContentHeight;
    for (ui::View* v : {static_cast<ui::View*>(replyCount), static_cast<ui::View*>(rate)}) {
        const QRectF r = v->frame();
        v->setFrame(QRectF(r.x(), bottom + 14, r.width(), r.height()));
    }
    const QRectF b = addRatingButton->frame();
    addRatingButton->setFrame(QRectF(b.x(), bottom + 7, b.width(), b.height()));
    cellSeparator->setFrame(QRectF(0, height - 1, f.width(), 1));
}

void AppDetailCommentCell::addRatingBtnTapped() {
    if (!bindComment_) return;
    // A new tap replaces any up-vote still pending, so at most one up-vote request runs per cell.
    if (ratingRequest_) ratingRequest_->clearDelegatesAndCancel();
    ratingRequest_ = platform::HttpRequest::formPost(QUrl(apiUrlStringForName(QStringLiteral("AddCommentByJson.ashx"))));
    ratingRequest_->addPostValue(QStringLiteral("action"), QStringLiteral("addRating"));
    ratingRequest_->addPostValue(QStringLiteral("parentID"), QString::number(bindComment_->ID));
    // Each try waits up to 30 seconds, and a timeout is retried up to three times before the
    // failed block runs.
    ratingRequest_->setTimeOutSeconds(30);
    ratingRequest_->setNumberOfTimesToRetryOnTimeout(3);
    QPointer<AppDetailCommentCell> self(this);
    ratingRequest_->setCompletionBlock([self](platform::HttpRequest& r) {
        if (!self) return;
        // The request is released inside its own completion block, so isPosting-style checks and
        // the next tap see none pending.
        self->ratingRequest_.reset();
        // Only a trimmed body of exactly 1 counts as success. Any other body, including an empty
        // one, shows the "no repeat up-vote" toast.
        if (r.responseString().trimmed().toInt() == 1)
            showToast(QStringLiteral("亲，顶了哟，刷新就可以看到最新的结果了..."), kToastMs);
        else
            showToast(QStringLiteral("亲，不可以重复顶哟..."), kToastMs);
    });
    ratingRequest_->setFailedBlock([self](platform::HttpRequest&) {
        if (!self) return;
        self->ratingRequest_.reset();
        showToast(QStringLiteral("亲，没有顶上啊..."), kToastMs);
    });
    ratingRequest_->startAsynchronous();
}

// ---- AppDetailCommentSubCell

AppDetailCommentSubCell::AppDetailCommentSubCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, QString::fromLatin1(kReuseIdentifier)) {
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    setBackgroundColor(QColor(0xf4, 0xf4, 0xf4, 225));
}

AppDetailCommentSubCell::~AppDetailCommentSubCell() = default;

// A reply row is indented to x 62 and its text to x 110. Its base height of 65 is the minimum that
// heightFor returns.
AppDetailCommentSubCell* AppDetailCommentSubCell::loadFromLayout() {
    auto* cell = new AppDetailCommentSubCell();
    cell->setFrame(QRectF(0, 0, 320, 65));
    ui::View* content = cell->contentView();
    cell->userHead = new ui::ImageView(QRectF(62, 8, 40, 40));
    cell->userName = label(QRectF(110, 6, 150, 16), 13, QColor(0x22, 0x66, 0xaa), true);
    cell->commentTime = label(QRectF(230, 6, 80, 16), 11, QColor(0x88, 0x88, 0x88));
    cell->commentContent = label(QRectF(110, 26, Comment::kReplyWidth, 20), 13, QColor(0x33, 0x33, 0x33));
    // The text label wraps over up to 9999 lines. Its height comes from ContentHeight, as in the
    // comment row.
    cell->commentContent->setNumberOfLines(9999);
    cell->commentContent->setLineBreakMode(platform::text::LineBreakMode::WordWrap);
    for (ui::View* v : {static_cast<ui::View*>(cell->userHead), static_cast<ui::View*>(cell->userName),
                        static_cast<ui::View*>(cell->commentTime), static_cast<ui::View*>(cell->commentContent)})
        content->addSubview(v);
    return cell;
}

void AppDetailCommentSubCell::initView() {
    userHead->layer()->setCornerRadius(20);
    userHead->setClipsToBounds(true);
}

void AppDetailCommentSubCell::setComment(const CommentPtr& comment) {
    if (!comment) return;
    const QRectF f = frame();
    // The height comes from the same heightFor as the table uses. For example, a ContentHeight of
    // 10 gives the minimum of 65, and 40 gives 87.
    setFrame(QRectF(f.x(), f.y(), f.width(), heightFor(*comment)));
    commentContent->setText(comment->Comment);
    const QRectF c = commentContent->frame();
    commentContent->setFrame(QRectF(c.x(), c.y(), c.width(), comment->ContentHeight));
    userName->setText(comment->NickName);
    showAvatar(userHead, comment->Icon);
    // Reply rows show no time. The label is cleared so a reused cell drops any earlier text.
    commentTime->setText(QString());
}

// ---- AppDetailCommentView

AppDetailCommentView::AppDetailCommentView(const QRectF& frame) : UIExtendedTableView_Hacked(frame) {
    // Rows draw their own separators, so the table's separators are turned off.
    setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    setBackgroundColor(Qt::transparent);
    list_.setTable(this);
    // A page without comments ends the paging.
    list_.setPaging(ListPaging{0, 0});
    list_.setRequestBuilder([this](const ListAsk& ask) { return makeRequest(ask); });
    // The reader turns a reply into one page of comments. Bytes without a CommentItems array yield
    // no page at all, rather than an empty page.
    list_.setReader([](const QByteArray& bytes) -> std::optional<ListPage<CommentPtr>> {
        const std::optional<QJsonArray> items = list_reply::arrayIn(bytes, QStringLiteral("CommentItems"));
        if (!items) return std::nullopt;
        ListPage<CommentPtr> page;
        page.rows = Comment::commentsFromDictionaryArray(*items);
        return page;
    });
    // Any change to the list's rows reloads the whole table. This keeps row 0 and the comment rows
    // in step.
    list_.setOnRowsChanged([this] { reloadData(); });
}

AppDetailCommentView::~AppDetailCommentView() = default;

void AppDetailCommentView::setAppDetailInfo(const std::shared_ptr<AppDetailInfo>& app) {
    bindApp_ = app;
    // The input cell may already exist, so it receives the new app at once. A cell built later
    // gets it in firstLoad or in cellForRowAtIndexPath.
    if (sendCommentCell_) sendCommentCell_->setApp(app);
}

void AppDetailCommentView::firstLoad() {
    // Only the first call does anything. Later calls return at once, so the tab can call it each
    // time it is shown.
    if (firstLoaded_) return;
    firstLoaded_ = true;
    auto* input = AppDetailSendCommentCell::loadFromLayout();
    input->setDelegate(this);
    input->initView();
    sendCommentCell_ = input;
    // The data source and delegates are connected only here. Until firstLoad runs, the table shows
    // no rows.
    setDataSource(this);
    setDelegate(this);
    setExtendedDelegate(this);
    // Reloading before the first page arrives shows the input row by itself while comments are
    // loading.
    reloadData();
    loadCommentData(1);
    if (bindApp_) input->setApp(bindApp_);
}

void AppDetailCommentView::keyboardShouldDismiss() {
    if (sendCommentCell_) sendCommentCell_->keyboardShouldDismiss();
}

void AppDetailCommentView::touchesEnded(const ui::TouchSet& touches, ui::Event* event) {
    // The base handling runs first, and any touch that ends on the table then dismisses the
    // keyboard.
    UIExtendedTableView_Hacked::touchesEnded(touches, event);
    keyboardShouldDismiss();
}

void AppDetailCommentView::loadCommentData(int page) { list_.sendPage(page); }

std::shared_ptr<platform::HttpRequest> AppDetailCommentView::makeRequest(const ListAsk& ask) const {
    // Without a bound app, no request is built for any page.
    if (!bindApp_) return nullptr;
    auto request = platform::HttpRequest::formPost(QUrl(apiUrlStringForName(QStringLiteral("appcommentlistbyjson.ashx"))));
    request->addPostValue(QStringLiteral("ID"), QString::number(bindApp_->ID));
    request->addPostValue(QStringLiteral("currentpage"), QString::number(ask.page));
    // The current time in seconds, with fractional digits, makes each body differ between calls.
    request->addPostValue(QStringLiteral("random"),
                          QString::asprintf("%f", double(QDateTime::currentMSecsSinceEpoch()) / 1000.0));
    request->addPostValue(QStringLiteral("version"), QStringLiteral("400"));
    return request;
}

int AppDetailCommentView::numberOfRowsInSection(ui::TableView* tableView, int section) {
    Q_UNUSED(tableView);
    Q_UNUSED(section);
    // The extra row is the input row, so an empty list still has one row.
    return list_.rowCount() + 1;
}

ui::TableViewCell* AppDetailCommentView::cellForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) {
    // Row 0 is always the single input cell. Every later row maps to list index row minus 1.
    if (indexPath.row == 0) {
        // The one input row: take it back out of the reuse pool if it went there.
        tableView->dequeueReusableCell(QString::fromLatin1(AppDetailSendCommentCell::kReuseIdentifier));
        // The cell is held by a QPointer. If it has been destroyed, it is rebuilt here the same
        // way firstLoad builds it.
        if (!sendCommentCell_) {
            auto* input = AppDetailSendCommentCell::loadFromLayout();
            input->setDelegate(this);
            input->initView();
            input->setApp(bindApp_);
            sendCommentCell_ = input;
        }
        // The cell is unhidden every time it is returned, whatever state it was in before.
        sendCommentCell_->setHidden(false);
        return sendCommentCell_.data();
    }
    const int index = indexPath.row - 1;
    const CommentPtr comment = list_.rowAt(index);
    // Comments with Level 2 are replies and use the indented cell. Every other comment, and a null
    // row, uses the comment cell.
    if (comment && comment->Level == 2) {
        auto* cell = qobject_cast<AppDetailCommentSubCell*>(tableView->dequeueReusableCell(AppDetailCommentSubCell::cellIdentity()));
        if (!cell) {
            cell = AppDetailCommentSubCell::loadFromLayout();
            cell->initView();
        }
        cell->setComment(comment);
        return cell;
    }
    auto* cell = qobject_cast<AppDetailCommentCell*>(tableView->dequeueReusableCell(AppDetailCommentCell::cellIdentity()));
    if (!cell) {
        cell = AppDetailCommentCell::loadFromLayout();
        cell->initView();
    }
    cell->setComment(comment);
    return cell;
}

qreal AppDetailCommentView::heightForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) {
    Q_UNUSED(tableView);
    // The input row has a fixed height. A comment row's height comes from the same heightFor its
    // cell applies in setComment. A missing row gets a height of 0.
    if (indexPath.row == 0) return AppDetailSendCommentCell::kHeight;
    const int index = indexPath.row - 1;
    const CommentPtr comment = list_.rowAt(index);
    if (!comment) return 0;
    const ::Comment& c = *comment;
    return c.Level == 2 ? AppDetailCommentSubCell::heightFor(c) : AppDetailCommentCell::heightFor(c);
}

void AppDetailCommentView::scrollViewDidScroll(ui::ScrollView* scrollView) {
    // The extended table's own scroll handling, such as pull-to-refresh, runs first. The outer
    // scroll delegate is told afterwards.
    exScrollViewDidScroll(scrollView);
    if (ui::ScrollViewDelegate* d = exScrollDelegate_.get()) d->scrollViewDidScroll(scrollView);
}

void AppDetailCommentView::scrollViewDidEndDragging(ui::ScrollView* scrollView, bool willDecelerate) {
    Q_UNUSED(willDecelerate);
    // The end of a drag goes only to the extended table's handling. It is not passed to the outer
    // scroll delegate.
    exScrollViewDidEndDragging(scrollView);
}

void AppDetailCommentView::scrollViewDidEndDecelerating(ui::ScrollView* scrollView) {
    if (ui::ScrollViewDelegate* d = exScrollDelegate_.get()) d->scrollViewDidEndDecelerating(scrollView);
}

void AppDetailCommentView::scrollViewWillBeginDragging(ui::ScrollView* scrollView) {
    Q_UNUSED(scrollView);
    keyboardShouldDismiss();
}

void AppDetailCommentView::extendedTableDidTriggerRefresh(UIExtendedTableView* table) {
    Q_UNUSED(table);
    // Pull-to-refresh asks the list for its first page again.
    list_.sendFirstPage();
}

void AppDetailCommentView::extendedTableDidTriggerLoadNextPage(UIExtendedTableView* table) {
    Q_UNUSED(table);
    list_.nextPage();
}

bool AppDetailCommentView::extendedTableDataSourceIsRequesting(UIExtendedTableView* table) {
    Q_UNUSED(table);
    // The extended table reads the list's in-flight state here, which lets it avoid starting
    // another refresh or next page during a request.
    return list_.isRequesting();
}

void AppDetailCommentView::AppDetailSendCommentCellEditStart() {
    // This applies only on screens no taller than kScreenHeight. Taller screens are left where
    // they are.
    if (ui::Window::mainScreenSize().height() > ui::kScreenHeight) return;
    // The input row stays in sight just under the collapsed header, above the keyboard.
    const qreal offset = -(exInset().top - AppDetailHeaderView::kInvisibleHeight);
    setContentOffset(QPointF(0, offset), true);
}

void AppDetailCommentView::AppDetailSendCommentCellEditEnded() {
    // The delegate callback may destroy this view. The QPointer is checked before the offset is
    // touched.
    QPointer<AppDetailCommentView> self(this);
    if (AppDetailCommentViewDelegate* d = editDelegate_.get()) d->AppDetailCommentStateChanged(false);
    if (self) settleRoomForKeyboard();
}

void AppDetailCommentView::settleRoomForKeyboard() {
    // A drag under way springs back by itself when it ends.
    if (isDragging() || isDecelerating()) return;
    // A short list was raised past its end: with the keyboard gone nothing would lie under it, so it
    // goes back to its end. A list long enough stays where editing put it.
    const QPointF end = maximumContentOffset();
    // Only the vertical offset is clamped. It is animated back to the largest offset, and x is
    // kept as it is.
    if (contentOffset().y() > end.y()) setContentOffset(QPointF(contentOffset().x(), end.y()), true);
}
