/*
 * Shows one album: a header with the album picture and a foldable description, a scrolling title
 * in the navigation bar, a keep button, and a paged list of the album's apps. viewDidLoad builds
 * the views, then setUpList wires list_ before loadRemoteData starts the first load. The list
 * controller asks albumDetailRequest for each page, reads the reply's AppItems, stores the whole
 * reply in dicData_ and reloads the table when its rows change. After an accepted page,
 * updateHeaderView fills the header and title from the reply, but only where the album record left
 * them empty. The header reports each fold or unfold back through its delegate, and this
 * controller sets it on the table again.
 */
#include "UI/Category/Album/CategoryAlbumDetailVC.h"

#include "Model/AppInfoLite.h"
#include "Model/AppInfoParser.h"
#include "Model/AppSubjects.h"
#include "Model/SafeObjectForKey.h"
#include "Platform/Core/TextMeasure.h"
#include "Platform/Ui/Animation.h"
#include "Platform/Ui/NavigationController.h"
#include "Service/ApiRequests.h"
#include "Service/AppGlobal.h"
#include "Service/SharedFunctions.h"
#include "UI/Category/CategoryCommon.h"
#include "UI/List/AppListCell.h"
#include "UI/Widgets/BackBarButtonItem.h"
#include "UI/Widgets/KVWebCacheCategory.h"
#include "UI/Widgets/ScreenRoutes.h"
#include "UI/Widgets/UITLoadingMaskView.h"

namespace {

// One rule object shared by every instance of this screen, created on first use;
// scrollViewDidScroll hands it every scroll.
category::TabBarRule& tabBarRule() {
    static category::TabBarRule rule;
    return rule;
}

}  // namespace

// ---- AlbumDetailHeaderView: the layout "AlbumDetailHeaderView" ----

AlbumDetailHeaderView::AlbumDetailHeaderView() : ui::View(QRectF(0, 0, ui::kScreenWidth, kHeight)) {
    // The header starts folded: the picture fills all kHeight points, and a translucent strip
    // along the bottom 30 points holds the one-line description and the fold arrow.
    setBackgroundColor(colorFromHexString(QStringLiteral("1C2626")));
    setClipsToBounds(true);
    icon = new ui::ImageView(QRectF(0, 0, ui::kScreenWidth, kHeight));
    icon->setContentMode(ui::ContentMode::ScaleAspectFill);
    icon->setClipsToBounds(true);
    addSubview(icon);
    // With kHeight 160 the folded strip spans y 130 to 160.
    const QRectF folded(0, kHeight - 30, ui::kScreenWidth, 30);
    contentView = new ui::View(folded);
    contentView->setBackgroundColor(QColor(0, 0, 0, 190));
    contentView->setClipsToBounds(true);
    addSubview(contentView);
    scrollView = new ui::ScrollView(QRectF(0, 0, folded.width(), folded.height()));
    scrollView->setBackgroundColor(Qt::transparent);
    scrollView->setShowsHorizontalScrollIndicator(false);
    contentView->addSubview(scrollView);
    // The label is 276 wide from x 10, which leaves the strip's right end for the arrow image.
    description = new ui::Label(QRectF(10, 0, 276, folded.height()));
    description->setBackgroundColor(Qt::transparent);
    description->setFont(platform::text::systemFont(12));
    description->setTextColor(colorFromHexString(QStringLiteral("E6E6E6")));
    description->setLineBreakMode(platform::text::LineBreakMode::CharacterWrap);
    description->setNumberOfLines(1);
    scrollView->addSubview(description);
    // The button covers the same strip but takes no touches. It only shows the arrow; taps go to
    // the header's own recognizer from initViewWithDefault.
    btnfold = new ui::Button(folded, ui::ButtonType::Custom);
    btnfold->setImage(ui::Image::named(QStringLiteral("category_detail_btn_hidden")));
    btnfold->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Right);
    btnfold->setImageEdgeInsets(ui::EdgeInsets(0, 0, 0, 8));
    btnfold->setUserInteractionEnabled(false);
    addSubview(btnfold);
}

AlbumDetailHeaderView::~AlbumDetailHeaderView() = default;

// Builds the view in code; no layout file is read here.
AlbumDetailHeaderView* AlbumDetailHeaderView::loadFromLayout() { return new AlbumDetailHeaderView(); }

void AlbumDetailHeaderView::initViewWithDefault() {
    unfoldFlag_ = false;
    // The closure holds a guarded pointer, so a tap after the header is gone does nothing.
    QPointer<AlbumDetailHeaderView> self(this);
    addGestureRecognizer(new ui::TapGestureRecognizer([self](ui::GestureRecognizer* g) {
        if (self)
            self->unfoldContentViewAndDescription(g);
    }));
}

void AlbumDetailHeaderView::updateDescriptionRect() {
    // Measures the text at the label's width with a 1000-point height limit, which gives its full
    // wrapped height.
    const QSizeF size = platform::text::sizeWithFont(description->text(), description->font(),
                                                     QSizeF(description->frame().width(), 1000),
                                                     platform::text::LineBreakMode::CharacterWrap);
    // Text taller than 16 points is treated as more than the folded line: the arrow shows and the
    // height is kept for unfolding. Shorter text hides the arrow and leaves unfoldHeight_ at its
    // previous value.
    if (size.height() > 16) {
        btnfold->setHidden(false);
        unfoldHeight_ = size.height();
    } else {
        btnfold->setHidden(true);
    }
}

void AlbumDetailHeaderView::unfoldContentViewAndDescription(ui::GestureRecognizer*) {
    QPointer<AlbumDetailHeaderView> self(this);
    // The direction comes from the flag at tap time; the flag itself flips inside the animation
    // block.
    const bool unfolding = !unfoldFlag_;
    ui::animate(0.18, [self, unfolding] {
        if (!self)
            return;
        AlbumDetailHeaderView* h = self;
        const qreal height = h->bounds().height();
        const QRectF d = h->description->frame();
        if (unfolding) {
            h->description->setNumberOfLines(0);
            h->unfoldFlag_ = true;
            h->btnfold->setImage(ui::Image::named(QStringLiteral("category_detail_btn_display")));
            // Text that fits in the header (e.g. unfoldHeight_ 60 with height 160) grows the strip
            // upward to y 100, 60 tall. The scroll content equals the frame, so nothing scrolls.
            if (h->unfoldHeight_ <= height) {
                const QRectF c = h->contentView->frame();
                h->contentView->setFrame(QRectF(c.x(), height - h->unfoldHeight_, c.width(), h->unfoldHeight_));
                h->scrollView->setFrame(h->contentView->bounds());
                h->description->setFrame(QRectF(d.x(), 0, d.width(), h->scrollView->frame().height()));
                h->scrollView->setContentSize(h->scrollView->frame().size());
            } else {
                // Text taller than the header (e.g. 220 against 160) makes the strip cover the
                // whole header. The content is set 220 tall, so the description scrolls inside the
                // 160 points.
                h->contentView->setFrame(h->bounds());
                h->scrollView->setFrame(h->contentView->bounds());
                h->description->setFrame(QRectF(d.x(), 0, d.width(), h->unfoldHeight_));
                h->scrollView->setContentSize(h->description->frame().size());
            }
        } else {
            h->description->setNumberOfLines(1);
            h->unfoldFlag_ = false;
            h->btnfold->setImage(ui::Image::named(QStringLiteral("category_detail_btn_hidden")));
            // Folding puts the strip back on the button's rect, which is still the original folded
            // rect. The content offset resets so the first line shows.
            h->contentView->setFrame(h->btnfold->frame());
            h->scrollView->setFrame(h->contentView->bounds());
            h->scrollView->setContentOffset(QPointF(0, 0));
            h->description->setFrame(QRectF(d.x(), 0, d.width(), h->scrollView->frame().height()));
        }
    });
    // The delegate is told once per tap, after the animation has been started.
    if (albumDetailHeaderViewDelegate* d = delegate_.get())
        d->needsUpdateWithAlbumDetailHeaderView(this);
}

// ---- CategoryAlbumDetailVC ----

CategoryAlbumDetailVC::CategoryAlbumDetailVC(const std::shared_ptr<AppSubjects>& album) : album_(album) {}

CategoryAlbumDetailVC::CategoryAlbumDetailVC(const std::shared_ptr<AppSubjects>& album, const QString& from)
    : album_(album), from_(from) {}

// Leaves from_ empty, so only b_fromAppDetail_ picks the back title and whether the keep button
// shows.
CategoryAlbumDetailVC::CategoryAlbumDetailVC(const std::shared_ptr<AppSubjects>& album, bool fromAppDetail)
    : album_(album), b_fromAppDetail_(fromAppDetail) {}

// Stops the title's scrolling animation, which labelWithPaoMa sets to repeat 999999 times.
CategoryAlbumDetailVC::~CategoryAlbumDetailVC() {
    if (titleView_)
        ui::cancelAnimations(titleView_);
}

QString CategoryAlbumDetailVC::cacheKey() const {
    // An album ID of 42 gives "category_Album_Detail_42"; with no album the key ends in "_".
    return QStringLiteral("%1_%2").arg(QString::fromLatin1(kCachePrefix), album_ ? album_->ID : QString());
}

void CategoryAlbumDetailVC::viewDidLoad() {
    ui::Label* label = nullptr;
    // orangeTitleView returns its label through the out-parameter. That label becomes titleView_
    // and scrolls if the name is wider than it.
    navigationItem()->setTitleView(category::orangeTitleView(album_ ? album_->Name : QString(), &label));
    titleView_ = label;
    labelWithPaoMa(label);

    QPointer<CategoryAlbumDetailVC> self(this);
    // b_fromAppDetail_ wins over from_. Any from_ other than the three listed leaves back null,
    // and no left item is set.
    QString back;
    if (b_fromAppDetail_)
        back = QStringLiteral("详情");
    else if (from_ == QLatin1String("album"))
        back = QStringLiteral("合辑");
    else if (from_ == QLatin1String("favorite"))
        back = QStringLiteral("收藏");
    else if (from_ == QLatin1String("home"))
        back = QStringLiteral("精选");
    if (!back.isNull()) {
        navigationItem()->setLeftBarButtonItem(backBarButtonItem(this, [self] {
            if (self)
                self->backButtonTaped();
        }, back));
    }
    // The keep item is made for every entry point and parented to this controller, so it lives on
    // even when not placed in the bar. setBtnAlbumStatis gives it its title first.
    btnKeep_ = category::keepBarItem(this, [self] {
        if (self)
            self->keepButtonTaped();
    });
    btnKeep_->setParent(this);
    setBtnAlbumStatis();
    // The item is hidden when the screen is opened from an app's detail or from the home tab;
    // every other from_, including empty, shows it.
    if (!b_fromAppDetail_ && from_ != QLatin1String("home"))
        navigationItem()->setRightBarButtonItem(btnKeep_);

    view()->setBackgroundColor(Qt::transparent);
    const QRectF b = view()->bounds();
    auto* table = new UIExtendedTableView(QRectF(b.x(), b.y(), b.width(), b.height() - 44));
    table->setBackgroundColor(Qt::transparent);
    table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    table->setDataSource(this);
    table->setDelegate(this);
    table->setExtendedDelegate(this);
    table->setSupportPager(true);
    table->setSupportRefresh(true);
    listTable_ = table;

    // Order matters: updateDescriptionRect measures the description, so the text must be set
    // before it runs.
    AlbumDetailHeaderView* header = AlbumDetailHeaderView::loadFromLayout();
    header->setDelegate(this);
    header->initViewWithDefault();
    // With a null album the header starts empty; updateHeaderView fills it from the first accepted
    // reply.
    UIImageViewKVWebCache::setImageWithString(header->icon, album_ ? album_->bigIcon : QString());
    header->description->setText(album_ ? album_->Description : QString());
    header->updateDescriptionRect();
    table->setTableHeaderView(header);
    headerView_ = header;
    view()->addSubview(table);
    // setUpList must come before loadRemoteData, because firstLoad uses the table, cache key,
    // request builder and reader set there.
    setUpList();
    loadRemoteData();
}

void CategoryAlbumDetailVC::viewWillAppear(bool animated) {
    if (ui::NavigationController* nav = navigationController())
        nav->setNavigationBarHidden(false, animated);
    category::showTabBarFor(this, true);
}

void CategoryAlbumDetailVC::backButtonTaped() {
    if (ui::NavigationController* nav = navigationController())
        nav->popViewController(true);
    category::setTabBarVisible(true, true);
}

// Scrolls the text only when it is wider than the label. The label is widened to the text, put at
// x 60, and moved linearly over 5 seconds to x = -width, repeating without reversing. Example:
// text 300 wide in a 200-wide label runs from x 60 to x -300.
void CategoryAlbumDetailVC::labelWithPaoMa(ui::Label* label) {
    if (!label)
        return;
    // Any running scroll is cancelled and the label returned to x 0 first, so a second call (as
    // from updateHeaderView) starts from a plain frame.
    ui::cancelAnimations(label);
    QRectF f = label->frame();
    f.moveLeft(0);
    label->setFrame(f);
    // Measured within one line's height, up to 2000 wide.
    const qreal width = platform::text::sizeWithFont(label->text(), label->font(), QSizeF(2000, f.height()),
                                                     platform::text::LineBreakMode::CharacterWrap)
                            .width();
    if (width <= f.width())
        return;
    label->setFrame(QRectF(60, f.y(), width, f.height()));
    ui::ViewAnimation::begin(QString::fromLatin1(kMarqueeAnimation));
    ui::ViewAnimation::setDuration(5);
    ui::ViewAnimation::setCurve(ui::AnimationCurve::Linear);
    ui::ViewAnimation::setRepeatAutoreverses(false);
    ui::ViewAnimation::setRepeatCount(999999);
    label->setFrame(QRectF(-width, f.y(), width, f.height()));
    ui::ViewAnimation::commit();
}

void CategoryAlbumDetailVC::setBtnAlbumStatis() {
    // A null album shows the not-kept title.
    category::setBarItemTitle(btnKeep_, album_ && album_->isKeeped ? QStringLiteral("已收藏") : QStringLiteral("收藏"));
}

void CategoryAlbumDetailVC::keepButtonTaped() {
    // toggleKept changes the album record; reading it again keeps the button title in step.
    category::toggleKept(album_);
    setBtnAlbumStatis();
}

void CategoryAlbumDetailVC::setUpList() {
    list_.setTable(listTable_);
    list_.setCacheKey(cacheKey());
    list_.setOffline(ListOffline::EndQuietly);
    list_.setPaging(ListPaging{0, 9});
    // The builder captures this and reads album_ on every page request.
    list_.setRequestBuilder([this](const ListAsk& ask) {
        auto request = albumDetailRequest(album_ ? album_->ID : QString(), ask.page);
        request->setTimeOutSeconds(kLongTimeOutSeconds);
        return request;
    });
    list_.setReader([](const QByteArray& bytes) -> std::optional<ListPage<std::shared_ptr<AppInfoLite>>> {
        const std::optional<QJsonObject> reply = list_reply::object(bytes);
        // A reply that is not an object, or has no AppItems array, is rejected as a whole.
        if (!reply || !reply->value(QStringLiteral("AppItems")).isArray()) return std::nullopt;
        ListPage<std::shared_ptr<AppInfoLite>> page;
        page.reply = *reply;
        const QJsonArray items = reply->value(QStringLiteral("AppItems")).toArray();
        for (const QJsonValue& v : items) {
            // Non-object entries are skipped, yet records counts every item, so the pager follows
            // the portal's count, not the rows kept.
            if (v.isObject()) page.rows.append(AppInfoParser::appInfoLiteFromDictionary(v.toObject()));
        }
        page.records = int(items.size());
        return page;
    });
    list_.setOnAccepted([this](const ListPage<std::shared_ptr<AppInfoLite>>& page, const ListAsk&) {
        // Each accepted page replaces dicData_, so it holds the latest page's top-level fields.
        dicData_ = page.reply;
    });
    list_.setOnRowsChanged([this] {
        if (listTable_) listTable_->reloadData();
    });
    list_.setOnEnded([this](ListEnd end, const ListAsk&) {
        // Only an accepted end updates the header; other ends leave it as it is.
        if (end == ListEnd::Accepted) updateHeaderView();
    });
}

void CategoryAlbumDetailVC::loadRemoteData() {
    list_.firstLoad(ListFirstLoad::maskOver(listTable_));
}

void CategoryAlbumDetailVC::updateHeaderView() {
    // Only empty fields are filled, so an album record that already had a description or name
    // keeps it.
    if (headerView_ && headerView_->description->text().isEmpty()) {
        headerView_->description->setText(safeObjectForKey(dicData_, QStringLiteral("Description")));
        UIImageViewKVWebCache::setImageWithString(headerView_->icon, safeObjectForKey(dicData_, QStringLiteral("Logo_Rect_IOS")),
                                                  ui::Image::named(QStringLiteral("app_scorlladicon_placeholder.png")));
        headerView_->updateDescriptionRect();
    }
    if (titleView_ && titleView_->text().isEmpty()) {
        titleView_->setText(safeObjectForKey(dicData_, QStringLiteral("Name")));
        // The new name has a new width, so the scroll is set up again.
        labelWithPaoMa(titleView_);
    }
}

void CategoryAlbumDetailVC::needsUpdateWithAlbumDetailHeaderView(AlbumDetailHeaderView* header) {
    // Sets the same header view on the table again after each tap on it.
    if (listTable_ && header)
        listTable_->setTableHeaderView(header);
}

int CategoryAlbumDetailVC::numberOfRowsInSection(ui::TableView*, int) { return list_.rowCount(); }

qreal CategoryAlbumDetailVC::heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) { return AppListCell::kCellHeight; }

ui::TableViewCell* CategoryAlbumDetailVC::cellForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) {
    AppListCell* cell = AppListCell::dequeueOrLoad(tableView);
    // If there is no row at that index, the dequeued cell is returned unfilled.
    if (const std::shared_ptr<AppInfoLite> app = list_.rowAt(indexPath.row))
        fillAppListCell(cell, app, list_.rowCount(), indexPath.row, false);
    return cell;
}

void CategoryAlbumDetailVC::didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath& indexPath) {
    const std::shared_ptr<AppInfoLite> app = list_.rowAt(indexPath.row);
    if (!app)
        return;
    // Opened from an app's detail, this screen pushes the app detail onto its own navigation
    // stack. Otherwise the shared route shows it with the album back title. If either route is
    // unset, the tap does nothing.
    if (b_fromAppDetail_) {
        if (navigationController() && screenRoutes().makeAppDetail) {
            if (ui::ViewController* detail = screenRoutes().makeAppDetail(app))
                navigationController()->pushViewController(detail, true);
        }
        return;
    }
    if (screenRoutes().showAppDetailWithApp)
        screenRoutes().showAppDetailWithApp(app, QStringLiteral("合辑"));
}

void CategoryAlbumDetailVC::scrollViewDidScroll(ui::ScrollView* scrollView) {
    // Pull-to-refresh and paging in the table follow the scroll first; then the tab bar rule.
    if (listTable_)
        listTable_->exScrollViewDidScroll(scrollView);
    tabBarRule().apply(scrollView);
}

void CategoryAlbumDetailVC::scrollViewDidEndDragging(ui::ScrollView* scrollView, bool) {
    if (listTable_)
        listTable_->exScrollViewDidEndDragging(scrollView);
}

// Refresh, next page and the busy state all pass straight to the list controller.
void CategoryAlbumDetailVC::extendedTableDidTriggerRefresh(UIExtendedTableView*) { list_.refresh(); }

void CategoryAlbumDetailVC::extendedTableDidTriggerLoadNextPage(UIExtendedTableView*) { list_.nextPage(); }

bool CategoryAlbumDetailVC::extendedTableDataSourceIsRequesting(UIExtendedTableView*) { return list_.isRequesting(); }
