/*
 * Builds the category detail screen: a horizontal paged strip with three CategoryAppAll list pages
 * (all, hot, weekly rank) that a segmented bar switches between. For groups 1 and 3 it also adds a
 * CategoryMenuView that slides in from the right. The segmented bar and the strip's deceleration
 * callback keep each other in step, and both call categoryMenuManager to show or remove the right
 * bar item. Picking a menu row closes the menu and calls back currentCategoryChanged, which
 * renames the screen and re-queries the all and hot pages under a per-sub-category cache key. The
 * back button closes an open menu before it pops the screen.
 */
#include "UI/Category/CategoryAppDetailVC.h"

#include "Model/Category.h"
#include "Platform/Core/TextMeasure.h"
#include "Platform/Ui/Animation.h"
#include "Platform/Ui/GestureRecognizer.h"
#include "Platform/Ui/NavigationController.h"
#include "Service/SharedFunctions.h"
#include "UI/Category/CategoryCommon.h"
#include "UI/Category/CategoryViewController.h"
#include "UI/List/UIAppListView.h"
#include "UI/Widgets/KVWebCacheCategory.h"
#include "UI/Widgets/UISegmentedBar.h"

namespace {

// One rule object, created on first use and shared by every CategoryAppAll page; each page
// forwards its list's scroll events to it.
category::TabBarRule& tabBarRule() {
    static category::TabBarRule rule;
    return rule;
}

}  // namespace

// ---- CategoryMenuCell: the layout "CategoryMenuCell" ----

CategoryMenuCell::CategoryMenuCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, QString::fromLatin1(kReuseIdentifier)) {
    // The cell is sized before its subviews are added so that initWithDefault can place its
    // divider from frame().
    setFrame(QRectF(0, 0, ui::kScreenWidth, kHeight));
    setBackgroundColor(Qt::transparent);
    contentView()->setBackgroundColor(Qt::transparent);
    // The icon is centred vertically in the 45-point row: (45 - 30) / 2 = 7.5.
    icon = new ui::ImageView(QRectF(15, 7.5, 30, 30));
    contentView()->addSubview(icon);
    // The name starts to the right of the icon (15 + 30 + 11 = 56) and spans the full row height.
    name = new ui::Label(QRectF(56, 0, 240, kHeight));
    name->setBackgroundColor(Qt::transparent);
    name->setFont(platform::text::systemFont(16));
    name->setTextColor(Qt::white);
    contentView()->addSubview(name);
}

CategoryMenuCell::~CategoryMenuCell() = default;

// The constructor is private, so this is the only way to create a cell.
CategoryMenuCell* CategoryMenuCell::loadFromLayout() { return new CategoryMenuCell(); }

// Adds a half-point divider along the bottom edge, indented 15 to line up with the icon.
// cellForRowAtIndexPath calls this only for newly made cells, not reused ones, so dividers do not
// stack up.
void CategoryMenuCell::initWithDefault() {
    auto* line = new ui::View(QRectF(15, frame().height() - 0.5, frame().width() - 15, 0.5));
    line->setBackgroundColor(colorFromHexString(QStringLiteral("536C6B")));
    contentView()->addSubview(line);
}

// ---- CategoryMenuView ----

CategoryMenuView::CategoryMenuView(const QRectF& frame, const QList<std::shared_ptr<AppCategory>>& menuList)
    : ui::View(frame), arrData_(menuList) {
    setBackgroundImage(ui::Image::named(QStringLiteral("appBackground-iphone")));
    // The entries are shared pointers, so selected flags left by an earlier menu over the same
    // list would survive. Clearing them all leaves only the first entry highlighted.
    for (const auto& e : std::as_const(arrData_)) {
        if (e)
            e->selected = false;
    }
    if (!arrData_.isEmpty() && arrData_.first())
        arrData_.first()->selected = true;
    tableView_ = new ui::TableView(bounds());
    tableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    // White names need a dark ground over the light pattern.
    tableView_->setBackgroundColor(QColor(0x1c, 0x26, 0x26, 235));
    tableView_->setDataSource(this);
    tableView_->setDelegate(this);
    addSubview(tableView_);
    QPointer<CategoryMenuView> self(this);
    // The closure holds a weak pointer, so a swipe delivered after the view is destroyed does
    // nothing.
    auto* swipe = new ui::SwipeGestureRecognizer([self](ui::GestureRecognizer*) {
        if (self)
            self->menuViewOpenOrClose();
    });
    // Only a rightward swipe is recognised; because it toggles, on an open menu it slides the menu
    // back out to the right.
    swipe->direction = ui::SwipeGestureRecognizer::Right;
    addGestureRecognizer(swipe);
    // The view is made 50 taller than the frame it was given. heightShown_ is the table height
    // used while the tab bar shows. For example, a 400-high frame becomes 450, and opening with
    // the tab bar visible trims the table back to 400.
    heightShown_ = frame.height();
    heightHidden_ = frame.height() + 50;
    setFrame(QRectF(frame.x(), frame.y(), frame.width(), heightHidden_));
}

CategoryMenuView::~CategoryMenuView() = default;

// Toggles menuUnfold_ and slides the view horizontally over 0.3 s, to x 0 when opening and to
// kScreenWidth (off to the right) when closing. The table is resized to match the tab bar only
// before an opening.
void CategoryMenuView::menuViewOpenOrClose() {
    if (!menuUnfold_) {
        if (category::tabBarShown(this)) {
            const QRectF t = tableView_->frame();
            tableView_->setFrame(QRectF(t.x(), t.y(), t.width(), heightShown_));
        } else {
            tableView_->setFrame(bounds());
        }
    }
    // The flag flips before the animation starts, so menuUnfold() already reports the new state to
    // callers such as setBackButtonTitleWithMenuViewStatic.
    const bool opening = !menuUnfold_;
    menuUnfold_ = opening;
    QPointer<CategoryMenuView> self(this);
    ui::animate(0.3, [self, opening] {
        if (!self)
            return;
        const QRectF f = self->frame();
        // Only x changes; y and the size stay as they are.
        self->setFrame(QRectF(opening ? 0 : ui::kScreenWidth, f.y(), f.width(), f.height()));
    });
}

// There is one row for each entry, including null entries, which show blank; the section index is
// ignored.
int CategoryMenuView::numberOfRowsInSection(ui::TableView*, int) { return int(arrData_.size()); }

qreal CategoryMenuView::heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) { return CategoryMenuCell::kHeight; }

ui::TableViewCell* CategoryMenuView::cellForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) {
    auto* cell = qobject_cast<CategoryMenuCell*>(tableView->dequeueReusableCell(QString::fromLatin1(CategoryMenuCell::kReuseIdentifier)));
    if (!cell) {
        cell = CategoryMenuCell::loadFromLayout();
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
        cell->initWithDefault();
    }
    // value() gives a null pointer for a row out of range, so both null entries and bad rows show
    // an empty icon and name.
    const std::shared_ptr<AppCategory> e = arrData_.value(indexPath.row);
    UIImageViewKVWebCache::setImageWithString(cell->icon, e ? e->icon : QString());
    cell->name->setText(e ? e->name : QString());
    // The selected entry gets the highlight colour, and every other entry is white.
    cell->name->setTextColor(colorFromHexString(e && e->selected ? QStringLiteral("0099ff") : QStringLiteral("ffffff")));
    return cell;
}

// Any valid row closes the menu, even the current one, but only a different category is stored and
// reported. currentCategory_ starts null, so the first pick is always reported, even if it is the
// pre-highlighted first entry. Flags move and the table reloads only when a delegate is set.
void CategoryMenuView::didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath& indexPath) {
    const std::shared_ptr<AppCategory> e = arrData_.value(indexPath.row);
    if (!e)
        return;
    menuViewOpenOrClose();
    if (e == currentCategory_)
        return;
    currentCategory_ = e;
    QPointer<CategoryMenuView> self(this);
    if (CategoryMenuViewDelegate* d = delegate_.get()) {
        d->currentCategoryChanged(e);
        // The delegate may tear this view down, so the view is checked again before its table is
        // touched.
        if (!self)
            return;
        for (const auto& entry : std::as_const(arrData_)) {
            if (entry)
                entry->selected = false;
        }
        e->selected = true;
        tableView_->reloadData();
    }
}

// ---- CategoryAppAll ----

QString CategoryAppAll::queryValue(int category, const QString& requestUrl) {
    // Indexed by group number 1 to 3. Index 0 and any out-of-range index give a null string
    // through value().
    static const QStringList appList{QString(), QStringLiteral("games"), QStringLiteral("网游"), QStringLiteral("soft")};
    static const QStringList rank{QString(), QStringLiteral("Games"), QStringLiteral("TGames_Net"), QStringLiteral("Soft")};
    // The set is chosen by exact comparison with the rank list URL; any other URL uses the
    // app-list names.
    const QStringList& values = requestUrl == QLatin1String(UIAppListView::kRankListUrl) ? rank : appList;
    return values.value(category);
}

// Creates the page's list to fill the page and makes this page its scroll delegate. The list is
// not started here: the owner sets a cache key first and then calls one of the initListView
// methods.
CategoryAppAll::CategoryAppAll(const QRectF& frame, int category, const QString& requestUrl)
    : ui::View(frame), category_(category), requestUrl_(requestUrl) {
    setBackgroundColor(Qt::transparent);
    auto* list = new UIAppListView(bounds(), requestUrl);
    list->setExScrollViewDelegate(this);
    addSubview(list);
    listView_ = list;
}

CategoryAppAll::~CategoryAppAll() = default;

// Group 2 filters by tag, and groups 1 and 3 filter by category. Any other group sends the request
// without a filter.
void CategoryAppAll::initListViewWithAll() {
    if (!listView_)
        return;
    const QString v = queryValue(category_, requestUrl_);
    if (category_ == 2)
        listView_->appResource().tag = v;
    else if (category_ == 1 || category_ == 3)
        listView_->appResource().category = v;
    listView_->startAsyncRequest();
}

// Every group asks for recommended items ordered by hot. Group 2 adds the net-game flag, while
// groups 1 and 3 add their category.
void CategoryAppAll::initListViewWithHot() {
    if (!listView_)
        return;
    const QString v = queryValue(category_, requestUrl_);
    listView_->appResource().tag = QStringLiteral("recommend");
    listView_->appResource().order = QStringLiteral("hot");
    if (category_ == 2)
        listView_->appResource().isNetGame = QStringLiteral("1");
    else if (category_ == 1 || category_ == 3)
        listView_->appResource().category = v;
    listView_->startAsyncRequest();
}

// appType takes the rank-set name because this page is built with the rank URL. dateType and index
// numbering are the same for every group.
void CategoryAppAll::initListViewWithRank() {
    if (!listView_)
        return;
    listView_->appResource().appType = queryValue(category_, requestUrl_);
    listView_->appResource().dateType = QStringLiteral("2");
    listView_->setB_hasIndex(true);
    listView_->startAsyncRequest();
}

void CategoryAppAll::categoryChanged(const QString& englishName) {
    // Only groups 1 and 3 have sub-categories, so pages of other groups ignore the call.
    if (!listView_ || (category_ != 1 && category_ != 3))
        return;
    // The first call captures the key the owner set, so every later key is built from that one and
    // never from another derived key.
    if (defaultCacheKey_.isNull())
        defaultCacheKey_ = listView_->cacheKey();
    // Each sub-category keeps its own first page; the page's default query keeps the plain key.
    const bool byDefault = englishName == queryValue(category_, requestUrl_);
    listView_->setCacheKey(byDefault ? defaultCacheKey_ : defaultCacheKey_ + QLatin1Char('_') + englishName);
    listView_->appResource().category = englishName;
    listView_->startAsyncRequest();
    UIExtendedTableView* table = listView_->listTable();
    // The guard keeps an empty or not-yet-loaded list from being asked to scroll to a row it
    // lacks.
    if (table && table->numberOfSections() > 0 && table->numberOfRowsInSection(0) > 0)
        table->scrollToRowAtIndexPath(ui::IndexPath(0, 0), ui::TableViewScrollPosition::Top, false);
}

void CategoryAppAll::scrollViewDidScroll(ui::ScrollView* scrollView) { tabBarRule().apply(scrollView); }

// ---- CategoryAppDetailVC ----

QString CategoryAppDetailVC::screenTitle(int category) {
    // Indexed by group number. Index 0 and any out-of-range index give a null title.
    static const QStringList titles{QString(), QStringLiteral("全部游戏"), QStringLiteral("网游"), QStringLiteral("全部软件")};
    return titles.value(category);
}

QString CategoryAppDetailVC::backTitle(int category) {
    static const QStringList titles{QString(), QStringLiteral("游戏"), QStringLiteral("网游"), QStringLiteral("软件")};
    return titles.value(category);
}

CategoryAppDetailVC::CategoryAppDetailVC() = default;

// The strip's delegate points at this controller; clearing it stops the strip from calling into a
// destroyed object.
CategoryAppDetailVC::~CategoryAppDetailVC() {
    if (scrollView_)
        scrollView_->setDelegate(nullptr);
}

// category_ must be set before the view loads, because the titles, buttons, pages, queries and
// menu are all chosen from it here.
void CategoryAppDetailVC::viewDidLoad() {
    setTitle(screenTitle(category_));
    navigationItem()->setTitle(screenTitle(category_));
    QPointer<CategoryAppDetailVC> self(this);
    backButton_ = category::barTextButton(QRectF(0, 0, 50, 30), QStringLiteral("app_navigation_back_button_bg"),
                                          backTitle(category_), this, [self] {
                                              if (self)
                                                  self->backButtonTaped();
                                          });
    menuBarButtonItem_ = new ui::BarButtonItem(backButton_);
    navigationItem()->setLeftBarButtonItem(menuBarButtonItem_);
    // Only groups with a sub-category menu get the right-hand item.
    if (category_ == 1 || category_ == 3) {
        rightButtonItem_ = category::barTextItem(QRectF(0, 0, 50, 30), QString(), QStringLiteral("分类"), this, [self] {
            if (self)
                self->categoryMenuTaped();
        });
        // Parenting the item to the controller keeps it alive while categoryMenuManager removes it
        // from the bar.
        rightButtonItem_->setParent(this);
        navigationItem()->setRightBarButtonItem(rightButtonItem_);
    }

    view()->setBackgroundColor(Qt::transparent);
    const QRectF b = view()->bounds();
    // The strip starts 50 below the top to leave room for the segmented bar, and is 94 shorter
    // than the view.
    auto* strip = new ui::ScrollView(QRectF(b.x(), b.y() + 50, b.width(), b.height() - 94));
    strip->setPagingEnabled(true);
    strip->setShowsHorizontalScrollIndicator(false);
    strip->setShowsVerticalScrollIndicator(false);
    strip->setBackgroundColor(Qt::transparent);
    strip->setDelegate(this);
    view()->addSubview(strip);
    scrollView_ = strip;

    auto* bar = new UISegmentedBar(QStringList{QStringLiteral("全部"), QStringLiteral("热门推荐"), QStringLiteral("周榜")});
    bar->layoutItems();
    const QRectF bf = bar->frame();
    // Centres the bar horizontally, 10 below the top.
    bar->setFrame(QRectF((ui::kScreenWidth - bf.width()) / 2, 10, bf.width(), bf.height()));
    bar->setSelectedSegmentIndex(0);
    view()->addSubview(bar);
    segmentBar_ = bar;
    // A tap updates the bar item and moves the strip to index times the page width; for example,
    // index 2 with a 320-wide strip gives offset 640.
    bar->setSelectionChangedBlock([self](int index, UISegmentedBar*) {
        if (!self)
            return;
        ui::animate(0.35, [self, index] {
            if (!self)
                return;
            self->categoryMenuManager(index);
            // The offset change itself is not animated, so the strip jumps straight to the page.
            ui::performWithoutAnimation([&] {
                self->scrollView_->setContentOffset(QPointF(self->scrollView_->bounds().width() * index, 0));
            });
        });
    });

    // The three pages sit side by side at x 0, one width and two widths; only the rank page uses
    // the rank URL.
    const QRectF page = strip->bounds();
    const QString appList = QString::fromLatin1(UIAppListView::kAppListUrl);
    appAll_ = new CategoryAppAll(page, category_, appList);
    appHot_ = new CategoryAppAll(page.translated(page.width(), 0), category_, appList);
    appRank_ = new CategoryAppAll(page.translated(page.width() * 2, 0), category_,
                                  QString::fromLatin1(UIAppListView::kRankListUrl));
    for (CategoryAppAll* p : {appAll_.data(), appHot_.data(), appRank_.data()}) strip->addSubview(p);
    strip->setContentSize(QSizeF(page.width() * 3, page.height()));
    // Each key includes the group number and is set before the page's init method starts its
    // request, because categoryChanged later derives sub-category keys from it.
    appAll_->listView()->setCacheKey(QStringLiteral("AppListAll_%1").arg(category_));
    appAll_->initListViewWithAll();
    appHot_->listView()->setCacheKey(QStringLiteral("AppListHot_%1").arg(category_));
    appHot_->initListViewWithHot();
    appRank_->listView()->setCacheKey(QStringLiteral("AppListRank_%1").arg(category_));
    appRank_->initListViewWithRank();

    if (category_ == 1 || category_ == 3) {
        // At the top of the view, under the navigation bar: the view's frame is not settled yet (it still
        // starts under the status bar), and its y would push the menu into the tab bar.
        const QRectF vb = view()->bounds();
        // The menu starts at x = kScreenWidth, off screen to the right, and takes whatever list
        // CategoryViewController holds at this moment.
        auto* menu = new CategoryMenuView(QRectF(ui::kScreenWidth, vb.y(), vb.width(), vb.height() - 94),
                                          category_ == 1 ? CategoryViewController::getGameCategorys()
                                                         : CategoryViewController::getSoftCategorys());
        menu->setDelegate(this);
        view()->addSubview(menu);
        menuView_ = menu;
    }
}

// Shows the navigation bar while this screen is visible; viewDidDisappear hides it again.
void CategoryAppDetailVC::viewWillAppear(bool animated) {
    if (ui::NavigationController* nav = navigationController())
        nav->setNavigationBarHidden(false, animated);
}

void CategoryAppDetailVC::viewDidDisappear(bool animated) {
    if (ui::NavigationController* nav = navigationController())
        nav->setNavigationBarHidden(true, animated);
}

// The toggle must run first, because the title reads menuUnfold() afterwards.
void CategoryAppDetailVC::categoryMenuTaped() {
    if (menuView_)
        menuView_->menuViewOpenOrClose();
    setBackButtonTitleWithMenuViewStatic();
}

void CategoryAppDetailVC::setBackButtonTitleWithMenuViewStatic() {
    if (!backButton_)
        return;
    // While the menu is open, the back button shows the return label; otherwise it shows the
    // group's short title.
    backButton_->setTitle(menuView_ && menuView_->menuUnfold() ? QStringLiteral("返回") : backTitle(category_));
}

void CategoryAppDetailVC::backButtonTaped() {
    // An open menu takes the first press: the press only closes it. A later press restores the tab
    // bar and pops the screen.
    if (menuView_ && menuView_->menuUnfold()) {
        menuView_->menuViewOpenOrClose();
        setBackButtonTitleWithMenuViewStatic();
        return;
    }
    category::setTabBarVisible(true, true);
    if (ui::NavigationController* nav = navigationController())
        nav->popViewController(true);
}

void CategoryAppDetailVC::categoryMenuManager(int page) {
    // Pages 0 and 1 show the right item, and page 2 removes it. For group 2 the item is null, so
    // no right item ever shows.
    if (page == 0 || page == 1)
        navigationItem()->setRightBarButtonItem(rightButtonItem_);
    else if (page == 2)
        navigationItem()->setRightBarButtonItem(nullptr);
}

void CategoryAppDetailVC::scrollViewDidEndDecelerating(ui::ScrollView* scrollView) {
    const qreal w = scrollView->bounds().width();
    // The guard avoids dividing by a zero width before layout.
    if (w <= 0)
        return;
    // For example, offset 640 with width 320 gives page 2. The clamp keeps an overscroll from
    // selecting a page that does not exist.
    const int page = std::clamp(int(scrollView->contentOffset().x() / w), 0, 2);
    categoryMenuManager(page);
    if (segmentBar_)
        segmentBar_->setSelectedSegmentIndex(page);
}

void CategoryAppDetailVC::currentCategoryChanged(const std::shared_ptr<AppCategory>& category) {
    // The menu has already closed in didSelectRowAtIndexPath, so this puts back the group title. A
    // null category is stored and then stops the method. The rank page is never re-queried.
    setBackButtonTitleWithMenuViewStatic();
    currentAppCategory_ = category;
    if (!category)
        return;
    setTitle(category->name);
    navigationItem()->setTitle(category->name);
    if (appAll_)
        appAll_->categoryChanged(category->englishName);
    if (appHot_)
        appHot_->categoryChanged(category->englishName);
}
