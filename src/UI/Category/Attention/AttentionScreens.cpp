/*
 * Builds the topic screens of the category section: the hot-topic list, one topic's paged apps, a
 * developer's other apps, and the same topic app list as an embeddable view. Each screen creates
 * its own table and ListController. It wires the controller's request builder, reader, end test
 * and row-change callback before starting the first load. It then answers the table's data-source
 * calls from the controller's rows and passes refresh and load-more pulls to it. AttentionDetailVC
 * reaches the network and the reply only through its virtual loadRemoteData, pageRequest, readPage
 * and openApp, which CompanyAppsViewController overrides. The topic list also listens for the
 * follow-change notification and re-marks its rows when it fires.
 */
#include "UI/Category/Attention/AttentionScreens.h"

#include "Model/AppInfoLite.h"
#include "Model/AppInfoParser.h"
#include "Model/Attention.h"
#include "Platform/Core/TextMeasure.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/ImageView.h"
#include "Platform/Ui/NavigationController.h"
#include "Platform/Ui/Window.h"
#include "Service/ApiRequests.h"
#include "Service/AppGlobal.h"
#include "Service/HintBubble.h"
#include "Service/KVDataCacheManager.h"
#include "Service/SharedFunctions.h"
#include "UI/Category/CategoryCommon.h"
#include "UI/List/AppListCell.h"
#include "UI/Widgets/KVWebCacheCategory.h"
#include "UI/Widgets/ScreenRoutes.h"
#include "UI/Widgets/UITLoadingMaskView.h"
#include "UI/Widgets/WidgetHooks.h"

namespace {

// The three rules below are function-local statics, built on first call and shared by every
// instance of one screen kind; each screen's scrollViewDidScroll applies its own rule to the
// scrolling table.
category::TabBarRule& topicListRule() {
    static category::TabBarRule rule;
    return rule;
}
category::TabBarRule& topicDetailRule() {
    static category::TabBarRule rule;
    return rule;
}
category::TabBarRule& topicViewRule() {
    static category::TabBarRule rule;
    return rule;
}

// Table heights subtract this plus 44 for the navigation bar; a hidden status bar counts as 0, so
// the table grows by the bar's height.
qreal statusBarHeight() { return ui::Application::shared().isStatusBarHidden() ? 0 : ui::kStatusBarHeight; }

// Used for both count labels; the count arrives as text and is inserted without parsing.
QString countText(const QString& n) { return QStringLiteral("共计%1款").arg(n); }

using AppPage = ListPage<std::shared_ptr<AppInfoLite>>;

// One app page of a topic: the apps under AppItems; the topic's size under TotalCount stays in the reply.
std::optional<AppPage> readTopicPage(const QByteArray& body) {
    // A reply without an AppItems array is rejected whole, so the held rows stay as they are; the
    // full reply object is kept in the page so topicTotal can read TotalCount from it.
    const std::optional<QJsonArray> items = list_reply::arrayIn(body, QStringLiteral("AppItems"));
    if (!items) return std::nullopt;
    AppPage page;
    page.reply = *list_reply::object(body);
    for (const QJsonValue& v : *items) {
        // Entries that are not objects are skipped, yet records below still counts them: a page of
        // 10 entries with one bad entry yields 9 rows and 10 records.
        if (v.isObject()) page.rows.append(AppInfoParser::appInfoLiteFromDictionary(v.toObject()));
    }
    page.records = int(items->size());
    return page;
}

// The topic's size is read again from every page, so the end bound follows the latest reply.
int topicTotal(const AppPage& page) { return category::intValue(page.reply.value(QStringLiteral("TotalCount"))); }

// Compared as unsigned 64-bit values: 20 rows against a total of 20 ends the list; a total of 0
// ends it at once; a negative total such as -1 widens to 18446744073709551615, so the list never
// counts as complete.
bool holdsAll(int rows, int maxAppCount) { return quint64(rows) >= quint64(qint64(maxAppCount)); }

// Gives each topic its own cache entry, e.g. ID 42 yields kCachePrefix followed by _42; a null
// topic yields the prefix with a trailing underscore, shared by every such screen.
QString topicCacheKey(const std::shared_ptr<Attention>& topic) {
    return QStringLiteral("%1_%2").arg(QString::fromLatin1(AttentionDetailVC::kCachePrefix), topic ? topic->ID : QString());
}

ui::TableViewCell* appRow(ui::TableView* table, const QList<std::shared_ptr<AppInfoLite>>& list, int row) {
    // QList::value returns an empty pointer for an out-of-range row, so such a row comes back as a
    // dequeued cell with no new content; otherwise the list size and row index go to
    // fillAppListCell with the app.
    AppListCell* cell = AppListCell::dequeueOrLoad(table);
    if (const std::shared_ptr<AppInfoLite> app = list.value(row))
        fillAppListCell(cell, app, int(list.size()), row, false);
    return cell;
}

}  // namespace

// ---- CategoryAppAttentionVC ----

CategoryAppAttentionVC::CategoryAppAttentionVC() = default;

// Releases the notification observer in the body, ahead of every member its callback reaches
// through this.
CategoryAppAttentionVC::~CategoryAppAttentionVC() { attentionObserver_.reset(); }

void CategoryAppAttentionVC::viewDidLoad() {
    setTitle(QStringLiteral("热门关注"));
    navigationItem()->setTitle(QStringLiteral("热门关注"));
    // The back button's closure holds a QPointer, so a tap after this screen is gone does nothing.
    QPointer<CategoryAppAttentionVC> self(this);
    navigationItem()->setLeftBarButtonItem(category::barTextItem(
        QRectF(0, 0, 50, 30), QStringLiteral("app_navigation_back_button_bg"), QStringLiteral("类别"), this, [self] {
            if (self && self->navigationController())
                self->navigationController()->popViewController(true);
        }));
    view()->setBackgroundColor(Qt::transparent);
    const QRectF b = view()->bounds();
    // Height comes from the screen, not the view: a 480-high screen with a 20-high status bar
    // gives 480 - 20 - 44 = 416.
    auto* table = new UIExtendedTableView(
        QRectF(b.x(), b.y(), b.width(), ui::Window::mainScreenSize().height() - statusBarHeight() - 44));
    table->setBackgroundColor(Qt::transparent);
    table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    table->setDataSource(this);
    table->setDelegate(this);
    table->setExtendedDelegate(this);
    // The topic list is a single page: paging is off and only pull-to-refresh is offered.
    table->setSupportPager(false);
    table->setSupportRefresh(true);
    view()->addSubview(table);
    tableView_ = table;

    // The controller must be fully wired before loadRemoteData below, since the first load uses
    // the request builder and reader set here.
    list_.setTable(table);
    list_.setCacheKey(QString::fromLatin1(kCacheKey));
    list_.setOffline(ListOffline::EndQuietly);
    // The ask is ignored: the first load and every refresh post the same form, with isupdatecache
    // fixed at 0.
    list_.setRequestBuilder([](const ListAsk&) {
        auto request = platform::HttpRequest::formPost(QUrl(apiUrlStringForName(QStringLiteral("TagGroupByJson.ashx"))));
        request->addPostValue(QStringLiteral("ishd"), highDefinitionFlag());
        request->addPostValue(QStringLiteral("platform"), deviceKind());
        request->addPostValue(QStringLiteral("isupdatecache"), QStringLiteral("0"));
        request->setTimeOutSeconds(kLongTimeOutSeconds);
        request->setNumberOfTimesToRetryOnTimeout(kTimeOutRetries);
        return request;
    });
    // The reader is a const member that looks at the rows held when the reply arrives, to carry
    // open rows across a reload.
    list_.setReader([this](const QByteArray& bytes) { return readTopics(bytes); });
    list_.setOnRowsChanged([this] {
        if (tableView_) tableView_->reloadData();
    });
    // showLeading runs only for an accepted end and only when a handler is installed.
    list_.setOnEnded([](ListEnd end, const ListAsk&) {
        if (end == ListEnd::Accepted && widgetHooks().showLeading) widgetHooks().showLeading(3);
    });
    loadRemoteData();
    // Follow changes made on other screens re-mark these rows through localAttentionHasChanged,
    // without a new request.
    attentionObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(AppGlobal::kAttentionChangedNotification),
        [this](const platform::Notification&) { localAttentionHasChanged(); });
}

void CategoryAppAttentionVC::viewWillAppear(bool animated) {
    if (ui::NavigationController* nav = navigationController())
        nav->setNavigationBarHidden(false, animated);
}

void CategoryAppAttentionVC::loadRemoteData() {
    // The mask covers the table while the first page loads.
    list_.firstLoad(ListFirstLoad::maskOver(tableView_));
}

std::optional<ListPage<std::shared_ptr<Attention>>> CategoryAppAttentionVC::readTopics(const QByteArray& bytes) const {
    // The reply must be a bare JSON array; anything else returns nothing and the held rows remain.
    const std::optional<QJsonArray> topics = list_reply::array(bytes);
    if (!topics) return std::nullopt;
    ListPage<std::shared_ptr<Attention>> page;
    for (const QJsonValue& v : *topics) {
        if (v.isObject()) page.rows.append(Attention::attentionWithDictionary(v.toObject()));
    }
    // Open state lives on the topic objects, which the new page replaces, so each held topic
    // marked select passes its flag to the first new topic with the same name; a topic whose name
    // changed arrives closed.
    for (const auto& open : list_.rows()) {
        if (!open || !open->select) continue;
        for (const auto& a : std::as_const(page.rows)) {
            if (a && a->name == open->name) {
                a->select = true;
                break;
            }
        }
    }
    // Follow marks are applied after the select flags are copied, so each new row carries both
    // before the page is returned.
    category::markFollowed(page.rows);
    return page;
}

void CategoryAppAttentionVC::localAttentionHasChanged() {
    // Re-marks the held rows in place and rebuilds the visible cells; nothing is fetched.
    category::markFollowed(list_.rows());
    if (tableView_)
        tableView_->reloadData();
}

void CategoryAppAttentionVC::tableViewCellResumeNormal() {
    if (!tableView_)
        return;
    // Only visible cells whose topic is marked select are closed; rows off screen keep their flag.
    for (ui::TableViewCell* c : tableView_->visibleCells()) {
        auto* cell = qobject_cast<AttentionCell*>(c);
        if (cell && cell->attention() && cell->attention()->select)
            cell->viewShouldResumeNormal();
    }
}

// Whichever cell asks, every open visible row is closed, including the asking one when it is open.
void CategoryAppAttentionVC::attentionCellShouldResumeNormal(AttentionCell*) { tableViewCellResumeNormal(); }

int CategoryAppAttentionVC::numberOfRowsInSection(ui::TableView*, int) { return list_.rowCount(); }

qreal CategoryAppAttentionVC::heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) { return 105; }

ui::TableViewCell* CategoryAppAttentionVC::cellForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) {
    auto* cell = qobject_cast<AttentionCell*>(tableView->dequeueReusableCell(QString::fromLatin1(AttentionCell::kTopicIdentifier)));
    // Delegate and subview defaults are set once per freshly loaded cell; everything after this
    // block runs on every reuse.
    if (!cell) {
        cell = AttentionCell::loadTopicLayout();
        cell->setDelegate(this);
        cell->initCellSubViewsDault();
    }
    cell->updateCellWithAttention();
    const std::shared_ptr<Attention> a = list_.rowAt(indexPath.row);
    cell->setAttention(a);
    cell->setViewAttentionStatic();
    if (!a)
        return cell;
    UIImageViewKVWebCache::setImageWithString(cell->icon, a->bigIcon);
    cell->name->setText(a->name);
    cell->count1->setText(countText(a->appCount));
    cell->count2->setText(countText(a->appCount));
    cell->description->setText(a->recommend);
    // addAppCount is text: "3" shows 新增3款, while "0", an empty value or non-numeric text parse
    // below 1 and leave the label empty.
    cell->add2->setText(a->addAppCount.toInt() >= 1 ? QStringLiteral("新增%1款").arg(a->addAppCount) : QString());
    // Visibility follows the text set just above, so a reused cell never keeps an earlier row's
    // new-count label.
    cell->add2->setHidden(cell->add2->text().isEmpty());
    return cell;
}

void CategoryAppAttentionVC::didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath& indexPath) {
    // Open rows are closed before the detail is pushed.
    tableViewCellResumeNormal();
    const std::shared_ptr<Attention> a = list_.rowAt(indexPath.row);
    // The source "attention" makes the detail show the wider back button labelled with this list's
    // title.
    if (a && navigationController())
        navigationController()->pushViewController(new AttentionDetailVC(a, QStringLiteral("attention")), true);
}

void CategoryAppAttentionVC::scrollViewDidScroll(ui::ScrollView* scrollView) {
    if (tableView_)
        tableView_->exScrollViewDidScroll(scrollView);
    // The table's own pull handling runs before the tab-bar rule reacts to the same offset.
    topicListRule().apply(scrollView);
}

// Starting a drag closes any open row.
void CategoryAppAttentionVC::scrollViewWillBeginDragging(ui::ScrollView*) { tableViewCellResumeNormal(); }

void CategoryAppAttentionVC::scrollViewDidEndDragging(ui::ScrollView* scrollView, bool) {
    if (tableView_)
        tableView_->exScrollViewDidEndDragging(scrollView);
}

void CategoryAppAttentionVC::extendedTableDidTriggerRefresh(UIExtendedTableView*) { list_.refresh(); }

// When idle, the table is answered at once since no second page exists; while a request runs, the
// call is dropped.
void CategoryAppAttentionVC::extendedTableDidTriggerLoadNextPage(UIExtendedTableView* table) {
    // One page only.
    if (!list_.isRequesting()) table->dataSourceDidFinishedRequesting(table);
}

bool CategoryAppAttentionVC::extendedTableDataSourceIsRequesting(UIExtendedTableView*) { return list_.isRequesting(); }

// ---- AttentionDetailVC ----

AttentionDetailVC::AttentionDetailVC() = default;

// The cache key is fixed here from the topic; the subclass overwrites it through
// setCacheFileNameOutClass before viewDidLoad hands it to the list.
AttentionDetailVC::AttentionDetailVC(const std::shared_ptr<Attention>& attention, const QString& from)
    : attention_(attention), from_(from), cacheFileName_(topicCacheKey(attention)) {}

AttentionDetailVC::~AttentionDetailVC() = default;

void AttentionDetailVC::viewWillAppear(bool animated) {
    if (ui::NavigationController* nav = navigationController())
        nav->setNavigationBarHidden(false, animated);
    // Unlike the topic list, this screen also asks for the tab bar each time it appears.
    category::showTabBarFor(this, true);
}

void AttentionDetailVC::viewDidLoad() {
    const QString title = attention_ ? attention_->name : QString();
    setTitle(title);
    navigationItem()->setTitle(title);
    QPointer<AttentionDetailVC> self(this);
    // Every back button below shares this guarded pop.
    const auto pop = [self] {
        if (self && self->navigationController())
            self->navigationController()->popViewController(true);
    };
    // from picks the back button: "attention" gets the 80-wide button labelled 热门关注, "favorite"
    // the 收藏 label, and anything else an unlabelled button, which the subclass replaces.
    if (from_ == QLatin1String("attention")) {
        navigationItem()->setLeftBarButtonItem(category::barTextItem(
            QRectF(0, 0, 80, 30), QStringLiteral("app_navigation_back_button_long_bg"), QStringLiteral("热门关注"), this, pop));
    } else if (from_ == QLatin1String("favorite")) {
        navigationItem()->setLeftBarButtonItem(category::barTextItem(
            QRectF(0, 0, 50, 30), QStringLiteral("app_navigation_back_button_bg"), QStringLiteral("收藏"), this, pop));
    } else {
        navigationItem()->setLeftBarButtonItem(category::barTextItem(QRectF(0, 0, 50, 30), QString(), QString(), this, pop));
    }
    // The follow button exists before setBtnAttentionStatis runs, so its first title matches the
    // topic's follow state.
    btnKeep_ = category::keepBarItem(this, [self] {
        if (self)
            self->keepButtonTaped();
    });
    navigationItem()->setRightBarButtonItem(btnKeep_);
    setBtnAttentionStatis();

    view()->setBackgroundColor(Qt::transparent);
    auto* table = new UIExtendedTableView(
        QRectF(0, 0, ui::kScreenWidth, ui::Window::mainScreenSize().height() - statusBarHeight() - 44));
    table->setBackgroundColor(Qt::transparent);
    table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    table->setDataSource(this);
    table->setDelegate(this);
    table->setExtendedDelegate(this);
    table->setSupportPager(true);
    // headerPicture_ is read here, so the subclass must turn it off in its constructor.
    if (headerPicture_) {
        auto* header = new ui::ImageView(QRectF(0, 0, ui::kScreenWidth, 110));
        header->setContentMode(ui::ContentMode::ScaleAspectFill);
        header->setClipsToBounds(true);
        UIImageViewKVWebCache::setImageWithString(header, attention_ ? attention_->bigIcon : QString());
        table->setTableHeaderView(header);
    }
    view()->addSubview(table);
    tableView_ = table;

    list_.setTable(table);
    list_.setCacheKey(cacheFileName_);
    list_.setPaging(ListPaging{0, 9});
    // Both closures call the virtual hooks only when a page is needed, after construction is
    // complete, so a subclass's overrides are the ones used.
    list_.setRequestBuilder([this](const ListAsk& ask) { return pageRequest(ask.page); });
    list_.setReader([this](const QByteArray& bytes) { return readPage(bytes); });
    // The list ends once the rows reach maxAppCount_, which starts at 10000 and then follows each
    // read page's TotalCount.
    list_.setListEnded([this] { return holdsAll(list_.rowCount(), maxAppCount_); });
    list_.setOnRowsChanged([this] {
        if (tableView_) tableView_->reloadData();
    });
    // Virtual, so a subclass's loadRemoteData runs here, after the table and controller exist.
    loadRemoteData();
}

void AttentionDetailVC::setBtnAttentionStatis() {
    // A null topic reads as not followed and shows 关注.
    category::setBarItemTitle(btnKeep_, attention_ && attention_->isAttention ? QStringLiteral("已关注") : QStringLiteral("关注"));
}

void AttentionDetailVC::keepButtonTaped() {
    // The title is read back from the topic after the toggle, so it reflects whatever
    // toggleFollowed left in isAttention.
    category::toggleFollowed(attention_);
    setBtnAttentionStatis();
}

void AttentionDetailVC::loadRemoteData() {
    list_.firstLoad(ListFirstLoad::maskOver(tableView_));
}

std::shared_ptr<platform::HttpRequest> AttentionDetailVC::pageRequest(int page) {
    return tagGroupAppsRequest(attention_ ? attention_->ID : QString(), page);
}

std::optional<AppPage> AttentionDetailVC::readPage(const QByteArray& body) {
    std::optional<AppPage> page = readTopicPage(body);
    // Only an accepted page moves the end bound; a rejected reply keeps the previous one.
    if (page) maxAppCount_ = topicTotal(*page);
    return page;
}

int AttentionDetailVC::numberOfRowsInSection(ui::TableView*, int) { return list_.rowCount(); }

qreal AttentionDetailVC::heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) { return AppListCell::kCellHeight; }

ui::TableViewCell* AttentionDetailVC::cellForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) {
    ui::TableViewCell* cell = appRow(tableView, list_.rows(), indexPath.row);
    // The header picture stands above the first row: no top line.
    if (headerPicture_ && indexPath.row == 0) {
        if (ui::View* line = cell->viewWithTag(AppListCell::kTopLineTag))
            delete line;
    }
    return cell;
}

void AttentionDetailVC::openApp(const std::shared_ptr<AppInfoLite>& app) {
    // The topic's name goes along as the source of the app detail; with no handler installed the
    // tap does nothing.
    if (screenRoutes().showAppDetailWithApp)
        screenRoutes().showAppDetailWithApp(app, attention_ ? attention_->name : QString());
}

void AttentionDetailVC::didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath& indexPath) {
    if (const std::shared_ptr<AppInfoLite> app = list_.rowAt(indexPath.row))
        openApp(app);
}

void AttentionDetailVC::scrollViewDidScroll(ui::ScrollView* scrollView) {
    if (tableView_)
        tableView_->exScrollViewDidScroll(scrollView);
    topicDetailRule().apply(scrollView);
}

void AttentionDetailVC::scrollViewDidEndDragging(ui::ScrollView* scrollView, bool) {
    if (tableView_)
        tableView_->exScrollViewDidEndDragging(scrollView);
}

// Once the whole topic shows, the table neither pages nor refreshes.
void AttentionDetailVC::extendedTableDidTriggerRefresh(UIExtendedTableView* table) {
    // Answers the table at once, so no request goes out for a topic that is already complete.
    if (list_.isListEnded())
        table->dataSourceDidFinishedRequesting(table);
    else
        list_.refresh();
}

void AttentionDetailVC::extendedTableDidTriggerLoadNextPage(UIExtendedTableView*) { list_.nextPage(); }

bool AttentionDetailVC::extendedTableDataSourceIsRequesting(UIExtendedTableView*) {
    // An ended list reports itself as requesting, so the table treats it as busy.
    return list_.isRequesting() || list_.isListEnded();
}

// ---- CompanyAppsViewController ----

CompanyAppsViewController::CompanyAppsViewController(const QString& appID) : appID_(appID) {
    // Set before viewDidLoad, so the base builds no header picture and row 0 keeps its top line.
    headerPicture_ = false;
    // Every developer's list uses this one key in place of a topic-derived one.
    setCacheFileNameOutClass(QString::fromLatin1(kCacheKey));
}

CompanyAppsViewController::~CompanyAppsViewController() = default;

void CompanyAppsViewController::viewDidLoad() {
    // The base builds the table, wires the controller and starts loading through this class's
    // loadRemoteData; what follows only restyles the bar and resizes the table.
    AttentionDetailVC::viewDidLoad();
    QPointer<CompanyAppsViewController> self(this);
    navigationItem()->setLeftBarButtonItem(category::barTextItem(
        QRectF(0, 0, 50, 30), QStringLiteral("app_navigation_back_button_bg"), QStringLiteral("详情"), this, [self] {
            if (self && self->navigationController())
                self->navigationController()->popViewController(true);
        }));
    navigationItem()->setTitleView(category::orangeTitleView(QStringLiteral("开发商相关应用")));
    // The follow button leaves the bar and its pointer is cleared, so btnKeep() returns null from
    // here on.
    navigationItem()->setRightBarButtonItem(nullptr);
    btnKeep_.clear();
    // The table then fills the view less the bar: a 460-high view under a 44-high bar gives 416;
    // outside a navigation controller it takes the full view height.
    const qreal barHeight = navigationController() ? ui::kNavigationBarHeight : 0;
    if (tableView_)
        tableView_->setFrame(QRectF(0, 0, ui::kScreenWidth, view()->bounds().height() - barHeight));
}

void CompanyAppsViewController::loadRemoteData() {
    // The developer's list is always asked afresh under the mask; its page 1 is kept but never shown.
    if (!isNetworkReachable()) {
        showToast(QString::fromUtf8(list_texts::kNoNetworkToast), list_texts::kNoNetworkToastMs);
        return;
    }
    // Relies on tableView_ already being set, which the base viewDidLoad does before calling this.
    list_.showLoadingMask(tableView_, tableView_->bounds());
    list_.sendFirstPage();
}

std::shared_ptr<platform::HttpRequest> CompanyAppsViewController::pageRequest(int page) {
    // Pages are requested by the developer's app identifier instead of a topic ID.
    return companyAppsRequest(appID_, page);
}

std::optional<AppPage> CompanyAppsViewController::readPage(const QByteArray& body) {
    // This reply is a bare array with no TotalCount, so maxAppCount_ keeps its 10000 and the end
    // test only trips at that many rows.
    const std::optional<QJsonArray> apps = list_reply::array(body);
    if (!apps) return std::nullopt;
    AppPage page;
    for (const QJsonValue& v : *apps) {
        if (v.isObject()) page.rows.append(AppInfoParser::appInfoLiteFromDictionary(v.toObject()));
    }
    page.records = int(apps->size());
    return page;
}

void CompanyAppsViewController::openApp(const std::shared_ptr<AppInfoLite>& app) {
    // Pushes onto this screen's own navigation stack instead of the topic handler; a null screen
    // from makeAppDetail is not pushed.
    if (!navigationController() || !screenRoutes().makeAppDetail)
        return;
    if (ui::ViewController* detail = screenRoutes().makeAppDetail(app))
        navigationController()->pushViewController(detail, true);
}

// ---- AttentionView ----

AttentionView::AttentionView(const QRectF& frame, const std::shared_ptr<Attention>& attention)
    : ui::View(frame), attention_(attention) {
    setBackgroundColor(Qt::transparent);
    tableView_ = new UIExtendedTableView(bounds());
    tableView_->setBackgroundColor(Qt::transparent);
    tableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    tableView_->setDataSource(this);
    tableView_->setDelegate(this);
    tableView_->setExtendedDelegate(this);
    addSubview(tableView_);

    // Same wiring as the topic detail (per-topic cache key, paging, TotalCount end test), with an
    // inline reader because this view has no virtual hooks.
    list_.setTable(tableView_);
    list_.setCacheKey(topicCacheKey(attention));
    list_.setPaging(ListPaging{0, 9});
    list_.setRequestBuilder([this](const ListAsk& ask) {
        return tagGroupAppsRequest(attention_ ? attention_->ID : QString(), ask.page);
    });
    list_.setReader([this](const QByteArray& bytes) {
        std::optional<AppPage> page = readTopicPage(bytes);
        if (page) maxAppCount_ = topicTotal(*page);
        return page;
    });
    list_.setListEnded([this] { return holdsAll(list_.rowCount(), maxAppCount_); });
    // tableView_ is set above before any callback can fire, so it is used without a check.
    list_.setOnRowsChanged([this] { tableView_->reloadData(); });
    // Loading starts in the constructor, so the view fetches as soon as it is built.
    loadRemoteData();
}

AttentionView::~AttentionView() = default;

void AttentionView::loadRemoteData() {
    list_.firstLoad(ListFirstLoad::maskOver(tableView_));
}

int AttentionView::numberOfRowsInSection(ui::TableView*, int) { return list_.rowCount(); }

qreal AttentionView::heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) { return AppListCell::kCellHeight; }

ui::TableViewCell* AttentionView::cellForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) {
    return appRow(tableView, list_.rows(), indexPath.row);
}

void AttentionView::didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath& indexPath) {
    const std::shared_ptr<AppInfoLite> app = list_.rowAt(indexPath.row);
    // Opens by identifier with a fixed source label, where the detail screen passes the app and
    // the topic name.
    if (app && screenRoutes().showAppDetailWithId)
        screenRoutes().showAppDetailWithId(app->ID, QStringLiteral("关注"));
}

void AttentionView::scrollViewDidScroll(ui::ScrollView* scrollView) {
    tableView_->exScrollViewDidScroll(scrollView);
    // Uses its own rule, separate from the two screens' rules.
    topicViewRule().apply(scrollView);
}

void AttentionView::scrollViewDidEndDragging(ui::ScrollView* scrollView, bool) {
    tableView_->exScrollViewDidEndDragging(scrollView);
}

void AttentionView::extendedTableDidTriggerRefresh(UIExtendedTableView*) { list_.refresh(); }

void AttentionView::extendedTableDidTriggerLoadNextPage(UIExtendedTableView*) { list_.nextPage(); }

// Unlike the detail screen, an ended list does not report itself as busy here.
bool AttentionView::extendedTableDataSourceIsRequesting(UIExtendedTableView*) { return list_.isRequesting(); }
