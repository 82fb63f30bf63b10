/*
 * Drives the article screen. viewDidLoad builds the web view, the header strip with its text-size
 * menu, the hidden page buttons and the two slide-up panels, then asks for page 1 through
 * requestBefore. Each request carries the page it asks for as its tag: requestFinished reads tag 1
 * as the JSON article (TotalPage, Summary) and any other tag as a later page's raw text, then
 * updateWebView fills the kind's template through the article helpers. currentPage_ is the page
 * asked for and shownPage_ the page on screen; pageFailed sets the first back to the second. The
 * panels live in the key window, and shareUp_, commentUp_ and b_showShareView_ track which of them
 * are up.
 */
#include "UI/News/DetailController.h"

#include <QFile>
#include <QJsonDocument>

#include "Platform/Core/BuildSettings.h"
#include "Platform/Core/MainThread.h"
#include "Platform/Core/TextMeasure.h"
#include "Platform/Core/Values.h"
#include "Platform/Media/Pasteboard.h"
#include "Platform/Ui/Animation.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/NavigationController.h"
#include "Platform/Ui/WebSchemes.h"
#include "Platform/Ui/Window.h"
#include "Service/ApiRequests.h"
#include "Service/HintBubble.h"
#include "Service/SharedFunctions.h"
#include "UI/News/ArticleTemplate.h"
#include "UI/Widgets/ViewExtensions.h"

namespace {

// The comment title's colour, both normal and selected, and set again each time the comment panel
// opens.
const QColor kOrange(0xfe, 0x89, 0x00);

// Reads a reply number that may come as JSON number or text. A string is trimmed before toInt, so
// " 3 " gives 3 and "abc" gives 0. Null, absent or boolean values give 0, which layoutForPages
// treats as a single page.
int integerOf(const QJsonValue& value) {
    if (value.isDouble()) return platform::values::toIntegral<int>(value.toDouble(), 0);
    if (value.isString()) return value.toString().trimmed().toInt();
    return 0;
}

// A 50 by 30 bar button with a white title that turns grey while pressed; used for the back and
// share items.
ui::Button* barTextButton(const QString& title) {
    auto* b = new ui::Button(QRectF(0, 0, 50, 30));
    b->setTitle(title);
    b->titleLabel()->setFont(platform::text::systemFont(15));
    b->setTitleColor(colorFromHexString(QStringLiteral("ffffff")));
    b->setTitleColor(colorFromHexString(QStringLiteral("aaaaaa")), ui::ControlStateHighlighted);
    return b;
}

}  // namespace

DetailController::DetailController() {
    YOQUEL_ASSERT_MAIN_THREAD();
}

// The running request is detached and cancelled before the pointer is dropped, so it no longer
// reports to this screen.
DetailController::~DetailController() {
    if (request_) request_->clearDelegatesAndCancel();
    request_.reset();
    // The panels live in the window, not in this screen's view.
    delete viewShare_.data();
    // delete on a null QPointer does nothing, so panels that were never built, or that are already
    // gone, are skipped.
    delete viewComment_.data();
}

// Before viewDidLoad the panels do not exist yet; buildPanels then copies detailID_ into them
// itself.
void DetailController::setDetailID(qint64 detailID) {
    detailID_ = detailID;
    if (viewShare_) viewShare_->setDetailID(detailID);
    if (viewComment_) viewComment_->setDetailID(detailID);
}

qreal DetailController::statusBarHeight() const {
    return ui::Application::shared().isStatusBarHidden() ? 0 : ui::kStatusBarHeight;
}

// The screen's own content ends where the navigation bar at the bottom begins.
qreal DetailController::contentBottom() const {
    return ui::kScreenHeight - statusBarHeight() - ui::kNavigationBarHeight;
}

// A panel's top sits 60 points below the visible bottom, fully off screen. For example, screen
// height 480 with a 20 point status bar gives 520.
qreal DetailController::panelHiddenY() const {
    return ui::kScreenHeight - statusBarHeight() + 60;
}

// Leaves the panel's lowest 34 points below the visible bottom. For example, a panel 200 high on a
// 480 screen with a 20 point status bar gets 480 - 20 - 200 + 34 = 294.
qreal DetailController::panelShownY(qreal height) const {
    return ui::kScreenHeight - statusBarHeight() - height + 34;
}

void DetailController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    // The counters start over: page 1 fetched whole (sendType_ 0), page count unknown, text at 100
    // percent.
    currentPage_ = 1;
    totalPage_ = 0;
    sendType_ = 0;
    textFontSize_ = 100;
    ui::View* root = view();
    const qreal w = ui::kScreenWidth;
    root->setBackgroundImage(ui::Image::named(QStringLiteral("appBackground-iphone.png")));
    buttonDefault_ = {QStringLiteral("large_default.png"), QStringLiteral("small_default.png")};
    buttonPressed_ = {QStringLiteral("large_pressed.png"), QStringLiteral("small_pressed.png")};

    // The web view between the header strip and the page bar.
    auto* web =
        new ui::WebView(QRectF(0, kHeaderHeight, w, contentBottom() - kHeaderHeight - kBottomBarHeight));
    // The first height assumes a page bar; layoutForPages grows the view once the reply shows a
    // single page.
    web->setScalesPageToFit(true);
    // The article pages' own colour (article.css), so the area shows no other colour before the page.
    web->setBackgroundColor(QColor(0xf4, 0xf4, 0xf4));
    web->setDelegate(this);
    // The page is portal text: it shows itself and nothing else; its links open in the browser.
    web->confineToOwnPages([] { return platform::build::portalHosts(); });
    root->addSubview(web);
    webView_ = web;

    // The header strip: the opener's picture with the text size button; its menu hangs below it.
    auto* header = new ui::ImageView(QRectF(0, 0, w, kHeaderHeight));
    header->setBackgroundColor(QColor(0x2b, 0x2b, 0x2b));
    header->setImage(navBackground_);
    header->setUserInteractionEnabled(true);
    root->addSubview(header);
    headerImageView_ = header;
    auto* sizeButton = new ui::Button(QRectF(3 * w / 4, 2, 40, 40));
    sizeButton->setBackgroundColor(Qt::transparent);
    sizeButton->setBackgroundImage(ui::Image::named(QStringLiteral("text_default.png")));
    sizeButton->setBackgroundImage(ui::Image::named(QStringLiteral("text_pressed.png")),
                                   ui::ControlStateSelected);
    sizeButton->setBackgroundImage(ui::Image::named(QStringLiteral("text_pressed.png")),
                                   ui::ControlStateHighlighted);
    sizeButton->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control*) { showMenu(); });
    header->addSubview(sizeButton);
    button_ = sizeButton;
    const QRectF bf = sizeButton->frame();
    // The 235-wide menu reaches 176 points left of the button's centre and 59 to its right,
    // hanging from the button's bottom edge.
    auto* menu = new Menu(QRectF(bf.x() + bf.width() / 2 - 176, bf.bottom(), 235, 46), sizeButton,
                          buttonDefault_, buttonPressed_);
    menu->setDelegate(this);
    // The menu unfolds over the page, so it belongs to the screen rather than to the strip.
    root->addSubview(menu);
    menu_ = menu;

    // Only the web view has to exist here. An offline start shows the failure view inside it, and
    // shownPage_ is still 0, so pageFailed is not reached.
    requestBefore();

    // The page bar.
    const qreal barY = contentBottom() - kBottomBarHeight;
    auto* bottom = new ui::ImageView(QRectF(0, barY, w, kBottomBarHeight));
    bottom->setImage(ui::Image::named(QStringLiteral("detailBottom")));
    root->addSubview(bottom);
    bottomImageView_ = bottom;
    // The 64-wide page buttons start hidden; the reply decides whether they show, and they sit on
    // the screen itself above the bar image.
    const auto pageButton = [&](qreal x, const char* normal, const char* pressed) {
        auto* b = new ui::Button(QRectF(x, barY, 64, kBottomBarHeight));
        b->setBackgroundColor(Qt::transparent);
        b->setImage(ui::Image::named(QString::fromLatin1(normal)));
        b->setImage(ui::Image::named(QString::fromLatin1(pressed)), ui::ControlStateSelected);
        b->setImage(ui::Image::named(QString::fromLatin1(pressed)), ui::ControlStateHighlighted);
        b->setHidden(true);
        root->addSubview(b);
        return b;
    };
    preButton_ = pageButton(0, "pre_default.png", "pre_pressed.png");
    preButton_->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control*) { prePage(); });
    nextButton_ = pageButton(w - 64, "next_default.png", "next_pressed.png");
    nextButton_->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control*) { nextPage(); });
    // The page buttons were added after the menu, so the menu is brought back above them.
    UIViewHierarchy::bringToFront(menu);

    buildNavigationItems();
    buildPanels();
}

void DetailController::buildNavigationItems() {
    auto* back = barTextButton(QStringLiteral("详情"));
    back->setBackgroundImage(ui::Image::named(QStringLiteral("app_navigation_back_button_bg")));
    back->setTitleEdgeInsets(ui::EdgeInsets{0, 15, 0, 0});
    back->addTarget(this, ui::ControlEventTouchUpInside,
                    [this](ui::Control* c) { backButtonTaped(qobject_cast<ui::Button*>(c)); });
    navigationItem()->setLeftBarButtonItem(new ui::BarButtonItem(back));
    backBar_ = back;

    auto* share = barTextButton(QStringLiteral("分享"));
    share->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control*) { btnShare(); });
    navigationItem()->setRightBarButtonItem(new ui::BarButtonItem(share));
    shareBar_ = share;

    auto* comment = new ui::Button(QRectF(0, 0, 100, 35));
    comment->setTitle(QStringLiteral("评论"));
    comment->titleLabel()->setFont(platform::text::systemFont(16));
    comment->setTitleColor(kOrange);
    comment->setTitleColor(kOrange, ui::ControlStateSelected);
    comment->addTarget(this, ui::ControlEventTouchUpInside,
                       [this](ui::Control* c) { showCommentView(qobject_cast<ui::Button*>(c)); });
    navigationItem()->setTitleView(comment);
    commentTitle_ = comment;
}

void DetailController::buildPanels() {
    // Without a key window the panels are still made and kept, but they are never placed on
    // screen.
    ui::Window* window = ui::Application::shared().keyWindow();
    NewsAppInfoShareView* share = NewsAppInfoShareView::loadFromNib();
    // Each panel starts below the screen and keeps its own nib size.
    share->setFrame(QRectF(0, panelHiddenY(), share->frame().width(), share->frame().height()));
    share->setDelegate(this);
    share->setDetailID(detailID_);
    viewShare_ = share;
    NewsAppInfoCommentView* comment = NewsAppInfoCommentView::loadFromNib();
    comment->setFrame(QRectF(0, panelHiddenY(), comment->frame().width(), comment->frame().height()));
    comment->setDelegate(this);
    comment->setDetailID(detailID_);
    viewComment_ = comment;
    if (window) {
        window->addSubview(share);
        window->addSubview(comment);
    }
}

void DetailController::viewDidAppear(bool animated) {
    ui::ViewController::viewDidAppear(animated);
    // adjustNavigationBarPosition: the bar stands at the bottom of the screen, black, so the orange title
    // reads on it. The detail screen below gets its own look back when this screen goes.
    ui::NavigationController* nav = navigationController();
    if (!nav) return;
    if (!nav->isBarAtBottom()) nav->setBarAtBottom(true);
    ui::NavigationBar* bar = nav->navigationBar();
    // The bar's look is saved only once per appearance, so a second appear does not save the black
    // image over the original.
    if (!barLookSaved_) {
        savedBarImage_ = bar->backgroundImage();
        barLookSaved_ = true;
    }
    // A 1 by 1 black image used as the bar background.
    QImage black(1, 1, QImage::Format_RGB32);
    black.fill(Qt::black);
    bar->setBackgroundImage(ui::Image(black));
}

void DetailController::viewWillDisappear(bool animated) {
    ui::ViewController::viewWillDisappear(animated);
    ui::NavigationController* nav = navigationController();
    if (!nav || !barLookSaved_) return;
    nav->navigationBar()->setBackgroundImage(savedBarImage_);
    // The panels set the bar's alpha to 0 while up, so it is put back here as well.
    nav->navigationBar()->setAlpha(1);
    barLookSaved_ = false;
}

// ---- Asking ----

void DetailController::requestBefore() {
    if (isNetworkReachable()) {
        sendRequest();
        return;
    }
    showFailure();
    // A page that could not be asked for is not the page shown.
    if (shownPage_ > 0 && currentPage_ != shownPage_) pageFailed();
}

// A request already running is cancelled, so only the newest reply comes back. sendType_ 0 asks
// for the whole article (page 1); 1 adds type=pageData and pageNum. The tag lets requestFinished
// tell page 1's JSON from a later page's text.
void DetailController::sendRequest() {
    if (request_) request_->clearDelegatesAndCancel();
    auto request = platform::HttpRequest::formPost(newsInfoUrl());
    request->addPostValue(QStringLiteral("ID"), QString::number(detailID_));
    if (sendType_ == 1) {
        request->addPostValue(QStringLiteral("type"), QStringLiteral("pageData"));
        request->addPostValue(QStringLiteral("pageNum"), QString::number(currentPage_));
    }
    request->setDelegate(this);
    request->setTag(currentPage_);
    request_ = request;
    request->startAsynchronous();
}

// The failure view's retry asks again with the counters as they stand.
void DetailController::reload() {
    sendRequest();
}

void DetailController::requestFinished(platform::HttpRequest& request) {
    const int tag = request.tag();
    // Page 1's reply is the article object; its TotalPage decides the layout and whether the next
    // button shows.
    if (tag == 1) {
        const QJsonDocument doc = QJsonDocument::fromJson(request.responseData());
        if (!doc.isObject()) {
            // Nothing to show from an answer that is not the article.
            requestFailed(request);
            return;
        }
        detailDic_ = doc.object();
        totalPage_ = integerOf(detailDic_.value(QStringLiteral("TotalPage")));
        shownPage_ = 1;
        layoutForPages();
        if (totalPage_ >= 2) nextButton_->setHidden(false);
    } else {
        // A later page's reply is used as the body text unparsed.
        detailPageStr_ = request.responseString();
        shownPage_ = tag;
    }
    // Clearing the pointer makes isRequestRunning false before the page is drawn.
    request_.reset();
    // Hidden before the page is made: a page that cannot be made shows the failure again.
    if (failure_) failure_->hide();
    updateWebView();
}

// Also reached from requestFinished when page 1's reply is not a JSON object. Before any page
// arrived, only the failure view shows; otherwise the counters go back to the page on screen and
// the failure view covers it.
void DetailController::requestFailed(platform::HttpRequest& request) {
    Q_UNUSED(request);
    request_.reset();
    if (shownPage_ == 0) {
        showFailure();
        return;
    }
    pageFailed();
    if (failure_) failure_->show();
}

// The page asked for did not come: the counter and the page buttons go back to the page on screen.
void DetailController::pageFailed() {
    currentPage_ = shownPage_;
    sendType_ = currentPage_ == 1 ? 0 : 1;
    if (preButton_) preButton_->setHidden(currentPage_ <= 1);
    if (nextButton_) nextButton_->setHidden(currentPage_ >= totalPage_);
}

// One failure view, made when first needed and shown again afterwards.
void DetailController::showFailure() {
    if (!webView_) return;
    if (!failure_) {
        auto* failure = new NetworkFailureView(webView_->bounds());
        failure->setDelegate(this);
        webView_->addSubview(failure);
        failure_ = failure;
    }
    failure_->show();
}

// A single page needs no page bar: the web view takes its room.
void DetailController::layoutForPages() {
    // With no web view there is nothing to lay out, and the bar and buttons are not touched
    // either.
    if (!webView_) return;
    const bool paged = totalPage_ >= 2;
    bottomImageView_->setHidden(!paged);
    const qreal height = contentBottom() - kHeaderHeight - (paged ? kBottomBarHeight : 0);
    webView_->setFrame(QRectF(0, kHeaderHeight, ui::kScreenWidth, height));
    if (failure_) failure_->setFrame(webView_->bounds());
    if (!paged) {
        preButton_->setHidden(true);
        nextButton_->setHidden(true);
    }
}

// ---- The page ----

void DetailController::updateWebView() {
    // Any kind other than 1, 2 or 3 (the default is 0) leaves the web view as it is.
    if (detailTag_ == article::kNews) {
        updateNewsDetail();
    } else if (detailTag_ == article::kReview || detailTag_ == article::kGuide) {
        updateTopicDetail();
    }
}

void DetailController::loadTemplate(const QString& name, const QString& body) {
    // An empty name, meaning the kind shows nothing, returns quietly without the failure view.
    if (name.isEmpty() || !webView_) return;
    QFile file(ui::templateFolder() + QLatin1Char('/') + name + QStringLiteral(".html"));
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("DetailController: template %s not found", qPrintable(name));
        showFailure();
        return;
    }
    fileContents_ = QString::fromUtf8(file.readAll());
    article::PageInput input;
    input.detailTag = detailTag_;
    input.isRaider = isRaider_;
    input.detail = detailDic_;
    input.body = body;
    shownHtml_ = article::pageHtml(fileContents_, input);
    // The template base address lets the template's relative references resolve.
    webView_->loadHTMLString(shownHtml_, ui::templateBaseUrl());
}

void DetailController::updateTopicDetail() {
    article::PageInput input;
    input.detailTag = detailTag_;
    input.detail = detailDic_;
    // Page 1's body is the article's Summary; a later page's body is the text its request
    // returned.
    const QString body =
        shownPage_ <= 1 ? article::fieldText(detailDic_.value(QStringLiteral("Summary"))) : detailPageStr_;
    loadTemplate(article::templateNameFor(input), body);
}

void DetailController::updateNewsDetail() {
    // News always uses the newsDetail template, whatever isRaider_ holds.
    const QString body =
        shownPage_ <= 1 ? article::fieldText(detailDic_.value(QStringLiteral("Summary"))) : detailPageStr_;
    loadTemplate(QStringLiteral("newsDetail"), body);
}

void DetailController::didFailLoadWithError(ui::WebView* webView, const ui::WebError& error) {
    Q_UNUSED(webView);
    // A load that gave way to a newer one is no failure.
    if (error.code == ui::WebError::kCancelled) return;
    showFailure();
}

// Each newly loaded page starts at the default size, so a size other than 100 is applied again
// after every load.
void DetailController::didFinishLoad(ui::WebView* webView) {
    // The reader's text size holds for every page of the article.
    if (webView && textFontSize_ != 100) webView->setTextSizeAdjust(textFontSize_);
}

// ---- Pages ----

void DetailController::nextPage() {
    if (menu_) menu_->collapse();
    preButton_->setHidden(false);
    currentPage_ += 1;
    sendType_ = 1;
    // The request comes before the last-page check: if offline, pageFailed may already have moved
    // currentPage_ back, and the check then uses the restored page.
    requestBefore();
    // For example, going from page 2 to page 3 of 3 hides next.
    if (currentPage_ == totalPage_) nextButton_->setHidden(true);
}

void DetailController::prePage() {
    if (menu_) menu_->collapse();
    currentPage_ -= 1;
    // Page 1 is asked for whole again (sendType_ 0), so its reply is tagged 1 and TotalPage is
    // read afresh.
    if (currentPage_ <= 1) {
        currentPage_ = 1;
        sendType_ = 0;
        preButton_->setHidden(true);
    } else {
        sendType_ = 1;
        nextButton_->setHidden(false);
    }
    requestBefore();
}

// ---- Text size ----

void DetailController::showMenu() {
    if (!menu_) return;
    UIViewHierarchy::bringToFront(menu_);
    // A menu with any height counts as open and is folded; a folded one opens to 46, its frame
    // height.
    if (menu_->frame().height() != 0) {
        menu_->collapse();
    } else {
        menu_->unfold(46);
    }
}

// Tag 1 enlarges and tag 2 shrinks, in steps of 5 within 60 to 160. For example, 155 goes to 160
// and further enlarging then stops. An unchanged size returns early without touching the web view.
void DetailController::enlargeOrNarrow(ui::Button* sender) {
    if (!sender) return;
    int size = textFontSize_;
    if (sender->tag() == 1 && size < kTextSizeMax) size += kTextSizeStep;
    if (sender->tag() == 2 && size > kTextSizeMin) size -= kTextSizeStep;
    if (size == textFontSize_) return;
    textFontSize_ = size;
    if (webView_) webView_->setTextSizeAdjust(textFontSize_);
}

// ---- Panels ----

void DetailController::movePanel(ui::View* panel, qreal y, std::function<void()> done) {
    if (!panel) return;
    ui::animate(
        kPanelDuration,
        [panel, y] {
            const QRectF f = panel->frame();
            panel->setFrame(QRectF(f.x(), y, f.width(), f.height()));
        },
        [done = std::move(done)](bool) {
            if (done) done();
        });
}

// The flag falls when the last panel has gone down, not when one of two moves.
void DetailController::endPanelMove() {
    if (!shareUp_ && !commentUp_) b_showShareView_ = false;
}

void DetailController::showShareView() {
    if (!viewShare_) return;
    shareUp_ = true;
    // An open comment panel goes down and gives up its text focus, so only one panel is up at a
    // time.
    movePanel(viewShare_, panelShownY(viewShare_->frame().height()));
    if (viewComment_ && commentUp_) {
        commentUp_ = false;
        viewComment_->setTextViewCommentFirstResponse(false);
        movePanel(viewComment_, panelHiddenY());
    }
    b_showShareView_ = true;
    viewShare_->setStrAppName(strAppName_);
    viewShare_->setStrRaider(isRaider_ ? QStringLiteral("攻略") : QStringLiteral("评测"));
    // The bottom navigation bar vanishes while a panel covers its place, and the hide methods
    // bring it back.
    if (ui::NavigationController* nav = navigationController()) nav->navigationBar()->setAlpha(0);
}

void DetailController::hideShareView() {
    if (!viewShare_) return;
    shareUp_ = false;
    // The completion may run after the screen is gone; the guarded pointer then skips
    // endPanelMove.
    QPointer<DetailController> self(this);
    movePanel(viewShare_, panelHiddenY(), [self] {
        if (self) self->endPanelMove();
    });
    if (ui::NavigationController* nav = navigationController()) nav->navigationBar()->setAlpha(1);
}

void DetailController::showCommentView(ui::Button* sender) {
    if (!viewComment_) return;
    commentUp_ = true;
    viewComment_->setTextViewCommentFirstResponse(true);
    movePanel(viewComment_, panelShownY(viewComment_->frame().height()));
    if (viewShare_ && shareUp_) {
        shareUp_ = false;
        movePanel(viewShare_, panelHiddenY());
    }
    b_showShareView_ = true;
    if (ui::NavigationController* nav = navigationController()) nav->navigationBar()->setAlpha(0);
    if (sender) sender->setTitleColor(kOrange);
}

void DetailController::hideCommentView() {
    if (!viewComment_) return;
    // A comment panel that is already down and at or below its hidden place is left alone, so
    // closing both panels does not animate it again or move focus.
    if (!commentUp_ && viewComment_->frame().y() >= panelHiddenY()) return;
    commentUp_ = false;
    viewComment_->setTextViewCommentFirstResponse(false);
    QPointer<DetailController> self(this);
    movePanel(viewComment_, panelHiddenY(), [self] {
        if (self) self->endPanelMove();
    });
    if (ui::NavigationController* nav = navigationController()) nav->navigationBar()->setAlpha(1);
}

void DetailController::hideCommentAndShareView() {
    hideShareView();
    hideCommentView();
}

void DetailController::btnShare() {
    // b_showShareView_ is raised by either panel, so tapping share while the comment panel is up
    // closes both instead of opening share.
    if (b_showShareView_) {
        hideCommentAndShareView();
    } else {
        showShareView();
    }
}

void DetailController::delegateTapBtnCancel() {
    hideShareView();
}

void DetailController::delegateTapCopyUlr() {
    // Copies the article's page on the portal's web host, then confirms with a two-second toast.
    media::Pasteboard::generalPasteboard().setUrl(QUrl(article::articleWebAddress(detailID_)));
    showToast(QStringLiteral("复制成功"), 2000);
}

void DetailController::delegateTapTensShare() {}

// Only closes both panels here.
void DetailController::delegateTapSinaShare() {
    hideCommentAndShareView();
}

void DetailController::delegateViewCommentTapBtnCancel() {
    hideCommentView();
}

void DetailController::backButtonTaped(ui::Button*) {
    removeFromWindow();
}

void DetailController::removeFromWindow() {
    // Back pops this screen with animation when it sits on a navigation controller;
    // viewWillDisappear then restores the bar.
    if (ui::NavigationController* nav = navigationController()) nav->popViewController(true);
}
