#include "UI/Category/CategoryAppVC.h"

#include "Model/Category.h"
#include "Platform/Core/TextMeasure.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Window.h"
#include "Service/ApiRequests.h"
#include "Service/HintBubble.h"
#include "Service/KVDataCacheManager.h"
#include "Service/SharedFunctions.h"
#include "UI/Category/Attention/AttentionScreens.h"
#include "UI/Category/CategoryAppDetailVC.h"
#include "UI/Category/CategoryCommon.h"
#include "UI/Category/CategoryViewController.h"
#include "UI/Widgets/KVWebCacheCategory.h"
#include "UI/Widgets/UISegmentedBar.h"
#include "UI/Widgets/UITLoadingMaskView.h"

namespace {

category::TabBarRule& tabBarRule() {
    static category::TabBarRule rule;
    return rule;
}

}  // namespace

// ---- CategoryCell: the layout "CategoryCell" ----

CategoryCell::CategoryCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, QString::fromLatin1(kReuseIdentifier)) {
    setFrame(QRectF(0, 0, 320, kHeight));
    setBackgroundColor(Qt::transparent);
    contentView()->setBackgroundColor(Qt::transparent);
    backView = new ui::ImageView(QRectF(10, 6, 300, kHeight - 12));
    backView->setImage(ui::Image::named(QStringLiteral("category_cell_bg")));
    contentView()->addSubview(backView);
    icon = new ui::ImageView(QRectF(24, 19, 86, 86));
    icon->layer()->setCornerRadius(12);
    icon->setClipsToBounds(true);
    contentView()->addSubview(icon);
    detail = new ui::Label(QRectF(126, 34, 170, 26));
    detail->setBackgroundColor(Qt::transparent);
    detail->setFont(platform::text::boldSystemFont(20));
    detail->setTextColor(Qt::white);
    contentView()->addSubview(detail);
    title = new ui::Label(QRectF(126, 68, 170, 20));
    title->setBackgroundColor(Qt::transparent);
    title->setFont(platform::text::systemFont(14));
    title->setTextColor(colorFromHexString(QStringLiteral("FE8900")));
    contentView()->addSubview(title);
}

CategoryCell::~CategoryCell() = default;

CategoryCell* CategoryCell::loadFromLayout() { return new CategoryCell(); }

// ---- CategoryAppVC ----

CategoryAppVC::CategoryAppVC() = default;

CategoryAppVC::~CategoryAppVC() { cancelAll(); }

void CategoryAppVC::viewDidLoad() {
    arrRequest_.clear();
    appsData_.clear();
    const qreal status = ui::Application::shared().isStatusBarHidden() ? 0 : ui::kStatusBarHeight;
    view()->setFrame(QRectF(0, 0, ui::kScreenWidth, ui::Window::mainScreenSize().height() - status - 50));
    view()->setBackgroundColor(Qt::transparent);
    auto* table = new UIExtendedTableView(view()->bounds());
    table->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    table->setBackgroundColor(Qt::transparent);
    table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    table->setShowsVerticalScrollIndicator(false);
    table->setShowsHorizontalScrollIndicator(false);
    table->setDataSource(this);
    table->setDelegate(this);
    table->setExtendedDelegate(this);
    view()->addSubview(table);
    tableView_ = table;
    loadRemoteData();
}

void CategoryAppVC::loadRemoteData() {
    const QByteArray cached = KVDataCacheManager::sharedManager().dataFromKey(QString::fromLatin1(kCacheKey));
    if (!cached.isEmpty()) {
        if (const auto groups = category::decodeArray(cached)) {
            appsData_.clear();
            arrangeData(*groups);
        }
        if (isNetworkReachable()) {
            tableView_->setContentInset(ui::EdgeInsets(40, 0, 0, 0));
            requestForCategory();
        } else {
            showToast(category::kNoNetworkText, category::kNoNetworkToastMs);
        }
        tableView_->reloadData();
        return;
    }
    if (isNetworkReachable()) {
        auto* mask = new UITLoadingMaskView(tableView_->bounds(), QStringLiteral("加载中..."));
        tableView_->addSubview(mask);
        mask->show();
        loadingMask_ = mask;
        requestForCategory();
    } else {
        showToast(category::kNoNetworkText, category::kNoNetworkToastMs);
    }
}

void CategoryAppVC::arrangeData(const QJsonArray& groups) {
    for (const QJsonValue& v : groups) {
        if (!v.isObject())
            continue;
        auto group = std::make_shared<Category>();
        group->initWithDictionary(v.toObject());
        appsData_.append(group);
    }
}

void CategoryAppVC::send(const QString& endpoint, const QString& type, int tag) {
    auto request = platform::HttpRequest::formPost(apiUrlForName(endpoint));
    request->addPostValue(QStringLiteral("client"), deviceKind());
    request->addPostValue(QStringLiteral("ishd"), highDefinitionFlag());
    request->addPostValue(QStringLiteral("type"), type);
    request->setTimeOutSeconds(kLongTimeOutSeconds);
    request->setNumberOfTimesToRetryOnTimeout(kTimeOutRetries);
    request->setTag(tag);
    request->setDelegate(this);
    requestStarted(request);
    request->startAsynchronous();
}

void CategoryAppVC::requestForCategory() {
    send(QStringLiteral("ClientCategoryByJson.ashx"), QStringLiteral("Game"), TagCategory);
}

void CategoryAppVC::requestForGamesAndMenu() {
    send(QStringLiteral("Categorybyjson.ashx"), QStringLiteral("Game"), TagGameMenu);
}

void CategoryAppVC::requestForSoftAndMenu() {
    send(QStringLiteral("Categorybyjson.ashx"), QStringLiteral("Soft"), TagSoftMenu);
}

void CategoryAppVC::requestStarted(const std::shared_ptr<platform::HttpRequest>& request) {
    if (request && !arrRequest_.contains(request))
        arrRequest_.append(request);
}

void CategoryAppVC::forget(platform::HttpRequest& request) {
    arrRequest_.removeIf([&](const std::shared_ptr<platform::HttpRequest>& r) { return r.get() == &request; });
}

void CategoryAppVC::cancelAll() {
    const auto running = arrRequest_;
    arrRequest_.clear();
    for (const auto& r : running) r->clearDelegatesAndCancel();
}

void CategoryAppVC::finishLoading() {
    if (loadingMask_)
        loadingMask_->hide();
    if (tableView_)
        tableView_->dataSourceDidFinishedRequesting(tableView_);
}

void CategoryAppVC::requestFinished(platform::HttpRequest& request) {
    // Hold the request: leaving the list may free it.
    std::shared_ptr<platform::HttpRequest> keep = request.shared_from_this();
    forget(request);
    const auto reply = category::decodeArray(request.responseData());
    if (!reply) {
        finishLoading();
        return;
    }
    switch (request.tag()) {
    case TagCategory: {
        appsData_.clear();
        arrangeData(*reply);
        // The row count the table reads follows the rows at once.
        tableView_->reloadData();
        if (!arrRequest_.isEmpty())
            return;
        if (loadingMask_)
            loadingMask_->hide();
        KVDataCacheManager::sharedManager().storeData(request.responseData(), QString::fromLatin1(kCacheKey));
        tableView_->dataSourceDidFinishedRequesting(tableView_);
        if (CategoryViewController::getGameCategorys().isEmpty())
            requestForGamesAndMenu();
        if (CategoryViewController::getSoftCategorys().isEmpty())
            requestForSoftAndMenu();
        break;
    }
    case TagGameMenu:
    case TagSoftMenu: {
        const bool games = request.tag() == TagGameMenu;
        QList<std::shared_ptr<AppCategory>>& menu =
            games ? CategoryViewController::getGameCategorys() : CategoryViewController::getSoftCategorys();
        menu.clear();
        for (const QJsonValue& v : *reply) {
            if (v.isObject())
                menu.append(AppCategory::CategorWithDictionary(v.toObject()));
        }
        for (const auto& entry : menu) {
            if (entry && entry->ID == QLatin1String("36")) {
                entry->name = games ? QStringLiteral("全部游戏") : QStringLiteral("全部软件");
                entry->englishName = games ? QStringLiteral("games") : QStringLiteral("soft");
                break;
            }
        }
        break;
    }
    default:
        break;
    }
}

void CategoryAppVC::requestFailed(platform::HttpRequest& request) {
    std::shared_ptr<platform::HttpRequest> keep = request.shared_from_this();
    forget(request);
    finishLoading();
}

int CategoryAppVC::numberOfRowsInSection(ui::TableView*, int) { return int(appsData_.size()); }

qreal CategoryAppVC::heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) { return CategoryCell::kHeight; }

ui::TableViewCell* CategoryAppVC::cellForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) {
    auto* cell = qobject_cast<CategoryCell*>(tableView->dequeueReusableCell(QString::fromLatin1(CategoryCell::kReuseIdentifier)));
    if (!cell) {
        cell = CategoryCell::loadFromLayout();
        cell->initCellWithDefault();
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    }
    const std::shared_ptr<Category> group = appsData_.value(indexPath.row);
    cell->title->setText(group ? group->addCount : QString());
    cell->detail->setText(group ? group->name : QString());
    UIImageViewKVWebCache::setImageWithString(cell->icon, group ? group->icon : QString());
    return cell;
}

void CategoryAppVC::didSelectRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, true);
    if (CategoryViewController* root = CategoryViewController::sharedMe(); root && root->categoryView())
        root->categoryView()->segmentedBar()->viewAnimalForPushViewController();
    ui::ViewController* screen = nullptr;
    switch (indexPath.row) {
    case 0:
        screen = new CategoryAppAttentionVC();
        break;
    case 1:
    case 3: {
        auto* detail = new CategoryAppDetailVC();
        detail->setCategory(indexPath.row == 1 ? 1 : 3);
        const auto& menu = indexPath.row == 1 ? CategoryViewController::getGameCategorys()
                                              : CategoryViewController::getSoftCategorys();
        if (!menu.isEmpty())
            detail->setCurrentAppCategory(menu.first());
        screen = detail;
        break;
    }
    case 2: {
        auto* detail = new CategoryAppDetailVC();
        detail->setCategory(2);
        screen = detail;
        break;
    }
    default:
        return;
    }
    CategoryViewController::pushOnTab(screen);
}

void CategoryAppVC::scrollViewDidScroll(ui::ScrollView* scrollView) {
    if (tableView_)
        tableView_->exScrollViewDidScroll(scrollView);
    tabBarRule().apply(scrollView);
}

void CategoryAppVC::scrollViewDidEndDragging(ui::ScrollView* scrollView, bool) {
    if (tableView_)
        tableView_->exScrollViewDidEndDragging(scrollView);
}

void CategoryAppVC::extendedTableDidTriggerRefresh(UIExtendedTableView* table) {
    if (!isNetworkReachable()) {
        showToast(category::kNoNetworkText, category::kNoNetworkToastMs);
        table->dataSourceDidFinishedRequesting(table);
        return;
    }
    cancelAll();
    table->setRequestType(UIExtendedTableView::RequestRefresh);
    requestForCategory();
}

void CategoryAppVC::extendedTableDidTriggerLoadNextPage(UIExtendedTableView* table) {
    // One page only.
    table->dataSourceDidFinishedRequesting(table);
}

bool CategoryAppVC::extendedTableDataSourceIsRequesting(UIExtendedTableView*) { return true; }
