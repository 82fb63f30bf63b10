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

qreal statusBarHeight() { return ui::Application::shared().isStatusBarHidden() ? 0 : ui::kStatusBarHeight; }

UITLoadingMaskView* addMask(ui::View* table) {
    auto* mask = new UITLoadingMaskView(table->bounds(), QStringLiteral("加载中...."));
    table->addSubview(mask);
    mask->show();
    return mask;
}

QString countText(const QString& n) { return QStringLiteral("共计%1款").arg(n); }

// One app page of a topic: the apps under AppItems and the topic's size under TotalCount.
bool appendTopicPage(const QByteArray& body, QList<std::shared_ptr<AppInfoLite>>& list, int& maxAppCount, int& itemCount) {
    const auto reply = category::decodeObject(body);
    if (!reply || !reply->value(QStringLiteral("AppItems")).isArray())
        return false;
    maxAppCount = category::intValue(reply->value(QStringLiteral("TotalCount")));
    const QJsonArray items = reply->value(QStringLiteral("AppItems")).toArray();
    itemCount = int(items.size());
    for (const QJsonValue& v : items) {
        if (v.isObject())
            list.append(AppInfoParser::appInfoLiteFromDictionary(v.toObject()));
    }
    return true;
}

ui::TableViewCell* appRow(ui::TableView* table, const QList<std::shared_ptr<AppInfoLite>>& list, int row) {
    AppListCell* cell = AppListCell::dequeueOrLoad(table);
    if (const std::shared_ptr<AppInfoLite> app = list.value(row))
        fillAppListCell(cell, app, int(list.size()), row, false);
    return cell;
}

}  // namespace

// ---- CategoryAppAttentionVC ----

CategoryAppAttentionVC::CategoryAppAttentionVC() = default;

CategoryAppAttentionVC::~CategoryAppAttentionVC() {
    attentionObserver_.reset();
    if (request_)
        request_->clearDelegatesAndCancel();
}

void CategoryAppAttentionVC::viewDidLoad() {
    arrAttentions_.clear();
    arrSelectAttentions_.clear();
    setTitle(QStringLiteral("热门关注"));
    navigationItem()->setTitle(QStringLiteral("热门关注"));
    QPointer<CategoryAppAttentionVC> self(this);
    navigationItem()->setLeftBarButtonItem(category::barTextItem(
        QRectF(0, 0, 50, 30), QStringLiteral("app_navigation_back_button_bg"), QStringLiteral("类别"), this, [self] {
            if (self && self->navigationController())
                self->navigationController()->popViewController(true);
        }));
    view()->setBackgroundColor(Qt::transparent);
    const QRectF b = view()->bounds();
    auto* table = new UIExtendedTableView(
        QRectF(b.x(), b.y(), b.width(), ui::Window::mainScreenSize().height() - statusBarHeight() - 44));
    table->setBackgroundColor(Qt::transparent);
    table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    table->setDataSource(this);
    table->setDelegate(this);
    table->setExtendedDelegate(this);
    table->setSupportPager(false);
    table->setSupportRefresh(true);
    view()->addSubview(table);
    tableView_ = table;
    loadRemoteData();
    attentionObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(AppGlobal::kAttentionChangedNotification),
        [this](const platform::Notification&) { localAttentionHasChanged(); });
}

void CategoryAppAttentionVC::viewWillAppear(bool animated) {
    if (ui::NavigationController* nav = navigationController())
        nav->setNavigationBarHidden(false, animated);
}

void CategoryAppAttentionVC::loadRemoteData() {
    const QByteArray cached = KVDataCacheManager::sharedManager().dataFromKey(QString::fromLatin1(kCacheKey));
    if (!cached.isEmpty()) {
        if (const auto topics = category::decodeArray(cached))
            arrangeData(*topics);
    }
    category::startFirstLoad(tableView_, !cached.isEmpty(), loadingMask_, [this] { netWorkRequest(); });
}

void CategoryAppAttentionVC::netWorkRequest() {
    if (request_) {
        request_->clearDelegatesAndCancel();
        request_.reset();
    }
    request_ = platform::HttpRequest::formPost(QUrl(apiUrlStringForName(QStringLiteral("TagGroupByJson.ashx"))));
    request_->addPostValue(QStringLiteral("ishd"), highDefinitionFlag());
    request_->addPostValue(QStringLiteral("platform"), deviceKind());
    request_->addPostValue(QStringLiteral("isupdatecache"), QStringLiteral("0"));
    request_->setTimeOutSeconds(kLongTimeOutSeconds);
    request_->setNumberOfTimesToRetryOnTimeout(kTimeOutRetries);
    request_->setDelegate(this);
    request_->startAsynchronous();
}

void CategoryAppAttentionVC::endRequest() {
    request_.reset();
    category::endLoading(tableView_, loadingMask_);
}

void CategoryAppAttentionVC::requestFinished(platform::HttpRequest& request) {
    std::shared_ptr<platform::HttpRequest> keep = request.shared_from_this();
    const auto topics = category::decodeArray(request.responseData());
    if (!topics) {
        // Not a topic list: rows and cached copy stay.
        endRequest();
        return;
    }
    request_.reset();
    if (loadingMask_)
        loadingMask_->hide();
    KVDataCacheManager::sharedManager().storeData(request.responseData(), QString::fromLatin1(kCacheKey));
    arrangeData(*topics);
    tableView_->reloadData();
    tableView_->dataSourceDidFinishedRequesting(tableView_);
    if (widgetHooks().showLeading)
        widgetHooks().showLeading(3);
}

void CategoryAppAttentionVC::requestFailed(platform::HttpRequest& request) {
    std::shared_ptr<platform::HttpRequest> keep = request.shared_from_this();
    endRequest();
}

void CategoryAppAttentionVC::arrangeData(const QJsonArray& topics) {
    arrSelectAttentions_.clear();
    for (const auto& a : std::as_const(arrAttentions_)) {
        if (a && a->select)
            arrSelectAttentions_.append(a);
    }
    arrAttentions_.clear();
    for (const QJsonValue& v : topics) {
        if (v.isObject())
            arrAttentions_.append(Attention::attentionWithDictionary(v.toObject()));
    }
    for (const auto& open : std::as_const(arrSelectAttentions_)) {
        for (const auto& a : std::as_const(arrAttentions_)) {
            if (a && a->name == open->name) {
                a->select = true;
                break;
            }
        }
    }
    category::markFollowed(arrAttentions_);
}

void CategoryAppAttentionVC::localAttentionHasChanged() {
    category::markFollowed(arrAttentions_);
    if (tableView_)
        tableView_->reloadData();
}

void CategoryAppAttentionVC::tableViewCellResumeNormal() {
    if (!tableView_)
        return;
    for (ui::TableViewCell* c : tableView_->visibleCells()) {
        auto* cell = qobject_cast<AttentionCell*>(c);
        if (cell && cell->attention() && cell->attention()->select)
            cell->viewShouldResumeNormal();
    }
}

void CategoryAppAttentionVC::attentionCellShouldResumeNormal(AttentionCell*) { tableViewCellResumeNormal(); }

int CategoryAppAttentionVC::numberOfRowsInSection(ui::TableView*, int) { return int(arrAttentions_.size()); }

qreal CategoryAppAttentionVC::heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) { return 105; }

ui::TableViewCell* CategoryAppAttentionVC::cellForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) {
    auto* cell = qobject_cast<AttentionCell*>(tableView->dequeueReusableCell(QString::fromLatin1(AttentionCell::kTopicIdentifier)));
    if (!cell) {
        cell = AttentionCell::loadTopicLayout();
        cell->setDelegate(this);
        cell->initCellSubViewsDault();
    }
    cell->updateCellWithAttention();
    const std::shared_ptr<Attention> a = arrAttentions_.value(indexPath.row);
    cell->setAttention(a);
    cell->setViewAttentionStatic();
    if (!a)
        return cell;
    UIImageViewKVWebCache::setImageWithString(cell->icon, a->bigIcon);
    cell->name->setText(a->name);
    cell->count1->setText(countText(a->appCount));
    cell->count2->setText(countText(a->appCount));
    cell->description->setText(a->recommend);
    cell->add2->setText(a->addAppCount.toInt() >= 1 ? QStringLiteral("新增%1款").arg(a->addAppCount) : QString());
    cell->add2->setHidden(cell->add2->text().isEmpty());
    return cell;
}

void CategoryAppAttentionVC::didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath& indexPath) {
    tableViewCellResumeNormal();
    const std::shared_ptr<Attention> a = arrAttentions_.value(indexPath.row);
    if (a && navigationController())
        navigationController()->pushViewController(new AttentionDetailVC(a, QStringLiteral("attention")), true);
}

void CategoryAppAttentionVC::scrollViewDidScroll(ui::ScrollView* scrollView) {
    if (tableView_)
        tableView_->exScrollViewDidScroll(scrollView);
    topicListRule().apply(scrollView);
}

void CategoryAppAttentionVC::scrollViewWillBeginDragging(ui::ScrollView*) { tableViewCellResumeNormal(); }

void CategoryAppAttentionVC::scrollViewDidEndDragging(ui::ScrollView* scrollView, bool) {
    if (tableView_)
        tableView_->exScrollViewDidEndDragging(scrollView);
}

void CategoryAppAttentionVC::extendedTableDidTriggerRefresh(UIExtendedTableView* table) {
    if (request_)
        return;
    if (!isNetworkReachable()) {
        table->dataSourceDidFinishedRequesting(table);
        return;
    }
    netWorkRequest();
}

void CategoryAppAttentionVC::extendedTableDidTriggerLoadNextPage(UIExtendedTableView* table) {
    if (!request_)
        table->dataSourceDidFinishedRequesting(table);
}

bool CategoryAppAttentionVC::extendedTableDataSourceIsRequesting(UIExtendedTableView*) { return request_ != nullptr; }

// ---- AttentionDetailVC ----

AttentionDetailVC::AttentionDetailVC() = default;

AttentionDetailVC::AttentionDetailVC(const std::shared_ptr<Attention>& attention, const QString& from)
    : attention_(attention), from_(from) {
    cacheFileName_ = QStringLiteral("%1_%2").arg(QString::fromLatin1(kCachePrefix), attention ? attention->ID : QString());
}

AttentionDetailVC::~AttentionDetailVC() {
    if (request_)
        request_->clearDelegatesAndCancel();
}

void AttentionDetailVC::viewWillAppear(bool animated) {
    if (ui::NavigationController* nav = navigationController())
        nav->setNavigationBarHidden(false, animated);
    category::setTabBarVisible(true, true);
}

void AttentionDetailVC::viewDidLoad() {
    const QString title = attention_ ? attention_->name : QString();
    setTitle(title);
    navigationItem()->setTitle(title);
    QPointer<AttentionDetailVC> self(this);
    const auto pop = [self] {
        if (self && self->navigationController())
            self->navigationController()->popViewController(true);
    };
    if (from_ == QLatin1String("attention")) {
        navigationItem()->setLeftBarButtonItem(category::barTextItem(
            QRectF(0, 0, 80, 30), QStringLiteral("app_navigation_back_button_long_bg"), QStringLiteral("热门关注"), this, pop));
    } else if (from_ == QLatin1String("favorite")) {
        navigationItem()->setLeftBarButtonItem(category::barTextItem(
            QRectF(0, 0, 50, 30), QStringLiteral("app_navigation_back_button_bg"), QStringLiteral("收藏"), this, pop));
    } else {
        navigationItem()->setLeftBarButtonItem(category::barTextItem(QRectF(0, 0, 50, 30), QString(), QString(), this, pop));
    }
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
    if (headerPicture_) {
        auto* header = new ui::ImageView(QRectF(0, 0, ui::kScreenWidth, 110));
        header->setContentMode(ui::ContentMode::ScaleAspectFill);
        header->setClipsToBounds(true);
        UIImageViewKVWebCache::setImageWithString(header, attention_ ? attention_->bigIcon : QString());
        table->setTableHeaderView(header);
    }
    view()->addSubview(table);
    tableView_ = table;
    loadRemoteData();
}

void AttentionDetailVC::setBtnAttentionStatis() {
    category::setBarItemTitle(btnKeep_, attention_ && attention_->isAttention ? QStringLiteral("已关注") : QStringLiteral("关注"));
}

void AttentionDetailVC::keepButtonTaped() {
    category::toggleFollowed(attention_);
    setBtnAttentionStatis();
}

void AttentionDetailVC::loadRemoteData() {
    const QByteArray cached = KVDataCacheManager::sharedManager().dataFromKey(cacheFileName_);
    if (!cached.isEmpty()) {
        listData_.clear();
        int total = 0, items = 0;
        if (appendTopicPage(cached, listData_, total, items))
            maxAppCount_ = total;
    }
    category::startFirstLoad(tableView_, !cached.isEmpty(), loadingMask_, [this] { netWorkRequest(); });
}

std::shared_ptr<platform::HttpRequest> AttentionDetailVC::pageRequest(int page) {
    return tagGroupAppsRequest(attention_ ? attention_->ID : QString(), page);
}

void AttentionDetailVC::sendRequest() {
    if (request_) {
        request_->clearDelegatesAndCancel();
        request_.reset();
    }
    request_ = pageRequest(pages_.ask());
    request_->setDelegate(this);
    request_->startAsynchronous();
}

void AttentionDetailVC::netWorkRequest() { sendRequest(); }

void AttentionDetailVC::endRequest() {
    request_.reset();
    category::endLoading(tableView_, loadingMask_);
}

bool AttentionDetailVC::arrangeData(const QByteArray& body) {
    int total = 0, items = 0;
    QList<std::shared_ptr<AppInfoLite>> page;
    if (!appendTopicPage(body, page, total, items))
        return false;
    maxAppCount_ = total;
    listData_.append(page);
    // A short page ends the topic whatever TotalCount says.
    tableView_->setSupportPager(items > 9);
    return true;
}

void AttentionDetailVC::requestFinished(platform::HttpRequest& request) {
    std::shared_ptr<platform::HttpRequest> keep = request.shared_from_this();
    const int page = pages_.asked();
    const QByteArray body = request.responseData();
    QList<std::shared_ptr<AppInfoLite>> previous;
    if (page == 1) {
        previous = listData_;
        listData_.clear();
    }
    if (!arrangeData(body)) {
        // Not this list's reply: rows and cached copy stay; the page is asked again next time.
        if (page == 1)
            listData_ = previous;
        endRequest();
        return;
    }
    pages_.accepted();
    if (page == 1)
        KVDataCacheManager::sharedManager().storeData(body, cacheFileName_);
    request_.reset();
    if (loadingMask_)
        loadingMask_->hide();
    tableView_->reloadData();
    tableView_->dataSourceDidFinishedRequesting(tableView_);
}

void AttentionDetailVC::requestFailed(platform::HttpRequest& request) {
    std::shared_ptr<platform::HttpRequest> keep = request.shared_from_this();
    endRequest();
}

int AttentionDetailVC::numberOfRowsInSection(ui::TableView*, int) { return int(listData_.size()); }

qreal AttentionDetailVC::heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) { return AppListCell::kCellHeight; }

ui::TableViewCell* AttentionDetailVC::cellForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) {
    ui::TableViewCell* cell = appRow(tableView, listData_, indexPath.row);
    // The header picture stands above the first row: no top line.
    if (headerPicture_ && indexPath.row == 0) {
        if (ui::View* line = cell->viewWithTag(AppListCell::kTopLineTag))
            delete line;
    }
    return cell;
}

void AttentionDetailVC::openApp(const std::shared_ptr<AppInfoLite>& app) {
    if (screenRoutes().showAppDetailWithApp)
        screenRoutes().showAppDetailWithApp(app, attention_ ? attention_->name : QString());
}

void AttentionDetailVC::didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath& indexPath) {
    if (const std::shared_ptr<AppInfoLite> app = listData_.value(indexPath.row))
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

void AttentionDetailVC::extendedTableDidTriggerRefresh(UIExtendedTableView* table) {
    if (extendedTableDataSourceIsRequesting(table)) {
        if (!request_)
            table->dataSourceDidFinishedRequesting(table);
        return;
    }
    pages_.restart();
    netWorkRequest();
}

void AttentionDetailVC::extendedTableDidTriggerLoadNextPage(UIExtendedTableView* table) {
    if (extendedTableDataSourceIsRequesting(table)) {
        if (!request_)
            table->dataSourceDidFinishedRequesting(table);
        return;
    }
    netWorkRequest();
}

bool AttentionDetailVC::extendedTableDataSourceIsRequesting(UIExtendedTableView*) {
    return request_ != nullptr || quint64(listData_.size()) >= quint64(qint64(maxAppCount_));
}

// ---- CompanyAppsViewController ----

CompanyAppsViewController::CompanyAppsViewController(const QString& appID) : appID_(appID) {
    headerPicture_ = false;
    setCacheFileNameOutClass(QString::fromLatin1(kCacheKey));
}

CompanyAppsViewController::~CompanyAppsViewController() = default;

void CompanyAppsViewController::viewDidLoad() {
    AttentionDetailVC::viewDidLoad();
    QPointer<CompanyAppsViewController> self(this);
    navigationItem()->setLeftBarButtonItem(category::barTextItem(
        QRectF(0, 0, 50, 30), QStringLiteral("app_navigation_back_button_bg"), QStringLiteral("详情"), this, [self] {
            if (self && self->navigationController())
                self->navigationController()->popViewController(true);
        }));
    navigationItem()->setTitleView(category::orangeTitleView(QStringLiteral("开发商相关应用")));
    navigationItem()->setRightBarButtonItem(nullptr);
    btnKeep_.clear();
    const qreal barHeight = navigationController() ? ui::kNavigationBarHeight : 0;
    if (tableView_)
        tableView_->setFrame(QRectF(0, 0, ui::kScreenWidth, view()->bounds().height() - barHeight));
}

void CompanyAppsViewController::loadRemoteData() {
    if (!isNetworkReachable()) {
        showToast(category::kNoNetworkText, category::kNoNetworkToastMs);
        return;
    }
    loadingMask_ = addMask(tableView_);
    netWorkRequest();
}

std::shared_ptr<platform::HttpRequest> CompanyAppsViewController::pageRequest(int page) {
    return companyAppsRequest(appID_, page);
}

bool CompanyAppsViewController::arrangeData(const QByteArray& body) {
    const auto apps = category::decodeArray(body);
    if (!apps)
        return false;
    for (const QJsonValue& v : *apps) {
        if (v.isObject())
            listData_.append(AppInfoParser::appInfoLiteFromDictionary(v.toObject()));
    }
    tableView_->setSupportPager(apps->size() > 9);
    return true;
}

void CompanyAppsViewController::openApp(const std::shared_ptr<AppInfoLite>& app) {
    if (!navigationController() || !screenRoutes().makeAppDetail)
        return;
    if (ui::ViewController* detail = screenRoutes().makeAppDetail(app))
        navigationController()->pushViewController(detail, true);
}

// ---- AttentionView ----

AttentionView::AttentionView(const QRectF& frame, const std::shared_ptr<Attention>& attention)
    : ui::View(frame), attention_(attention) {
    cacheFileName_ = QStringLiteral("%1_%2").arg(QString::fromLatin1(AttentionDetailVC::kCachePrefix),
                                                 attention ? attention->ID : QString());
    setBackgroundColor(Qt::transparent);
    tableView_ = new UIExtendedTableView(bounds());
    tableView_->setBackgroundColor(Qt::transparent);
    tableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    tableView_->setDataSource(this);
    tableView_->setDelegate(this);
    tableView_->setExtendedDelegate(this);
    addSubview(tableView_);
    loadRemoteData();
}

AttentionView::~AttentionView() {
    if (request_)
        request_->clearDelegatesAndCancel();
}

void AttentionView::loadRemoteData() {
    const QByteArray cached = KVDataCacheManager::sharedManager().dataFromKey(cacheFileName_);
    if (!cached.isEmpty()) {
        listData_.clear();
        int total = 0, items = 0;
        if (appendTopicPage(cached, listData_, total, items))
            maxAppCount_ = total;
    }
    category::startFirstLoad(tableView_, !cached.isEmpty(), loadingMask_, [this] { netWorkRequest(); });
}

void AttentionView::netWorkRequest() {
    if (request_) {
        request_->clearDelegatesAndCancel();
        request_.reset();
    }
    request_ = tagGroupAppsRequest(attention_ ? attention_->ID : QString(), pages_.ask());
    request_->setDelegate(this);
    request_->startAsynchronous();
}

void AttentionView::endRequest() {
    request_.reset();
    category::endLoading(tableView_, loadingMask_);
}

void AttentionView::requestFinished(platform::HttpRequest& request) {
    std::shared_ptr<platform::HttpRequest> keep = request.shared_from_this();
    const int page = pages_.asked();
    QList<std::shared_ptr<AppInfoLite>> received;
    int total = 0, items = 0;
    if (!appendTopicPage(request.responseData(), received, total, items)) {
        endRequest();
        return;
    }
    pages_.accepted();
    if (page == 1) {
        KVDataCacheManager::sharedManager().storeData(request.responseData(), cacheFileName_);
        listData_.clear();
    }
    maxAppCount_ = total;
    listData_.append(received);
    tableView_->setSupportPager(items > 9);
    request_.reset();
    if (loadingMask_)
        loadingMask_->hide();
    tableView_->reloadData();
    tableView_->dataSourceDidFinishedRequesting(tableView_);
}

void AttentionView::requestFailed(platform::HttpRequest& request) {
    std::shared_ptr<platform::HttpRequest> keep = request.shared_from_this();
    endRequest();
}

int AttentionView::numberOfRowsInSection(ui::TableView*, int) { return int(listData_.size()); }

qreal AttentionView::heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) { return AppListCell::kCellHeight; }

ui::TableViewCell* AttentionView::cellForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) {
    return appRow(tableView, listData_, indexPath.row);
}

void AttentionView::didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath& indexPath) {
    const std::shared_ptr<AppInfoLite> app = listData_.value(indexPath.row);
    if (app && screenRoutes().showAppDetailWithId)
        screenRoutes().showAppDetailWithId(app->ID, QStringLiteral("关注"));
}

void AttentionView::scrollViewDidScroll(ui::ScrollView* scrollView) {
    tableView_->exScrollViewDidScroll(scrollView);
    topicViewRule().apply(scrollView);
}

void AttentionView::scrollViewDidEndDragging(ui::ScrollView* scrollView, bool) {
    tableView_->exScrollViewDidEndDragging(scrollView);
}

void AttentionView::extendedTableDidTriggerRefresh(UIExtendedTableView* table) {
    if (request_)
        return;
    pages_.restart();
    netWorkRequest();
    (void)table;
}

void AttentionView::extendedTableDidTriggerLoadNextPage(UIExtendedTableView* table) {
    if (request_)
        return;
    if (quint64(listData_.size()) >= quint64(qint64(maxAppCount_))) {
        table->dataSourceDidFinishedRequesting(table);
        return;
    }
    netWorkRequest();
}

bool AttentionView::extendedTableDataSourceIsRequesting(UIExtendedTableView*) { return request_ != nullptr; }
