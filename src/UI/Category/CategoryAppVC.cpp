/*
 * Shows the category tab's top-level group list through list_, a list helper that handles loading,
 * caching, offline mode and the loading mask. After the first accepted group list, it fetches the
 * game and software sub-category menus with its own tracked requests and writes them into
 * CategoryViewController's shared lists. Tapping a row pushes the attention screen or a
 * CategoryAppDetailVC for a group number. Pull-to-refresh cancels pending menu requests and
 * resends the first page; further pages are never loaded.
 */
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

// One rule object, created on first use, that receives this table's scroll events.
category::TabBarRule& tabBarRule() {
    static category::TabBarRule rule;
    return rule;
}

}  // namespace

// ---- CategoryCell: the layout "CategoryCell" ----

CategoryCell::CategoryCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, QString::fromLatin1(kReuseIdentifier)) {
    // The card is inset 10 on each side and 6 at the top and bottom: 320 - 20 = 300 wide and
    // kHeight - 12 high.
    setFrame(QRectF(0, 0, 320, kHeight));
    setBackgroundColor(Qt::transparent);
    contentView()->setBackgroundColor(Qt::transparent);
    backView = new ui::ImageView(QRectF(10, 6, 300, kHeight - 12));
    backView->setImage(ui::Image::named(QStringLiteral("category_cell_bg")));
    contentView()->addSubview(backView);
    icon = new ui::ImageView(QRectF(24, 19, 86, 86));
    // Clipping makes the rounded corners apply to the loaded image.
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

// Cancelling clears the requests' delegates, so no menu reply calls into a destroyed controller.
CategoryAppVC::~CategoryAppVC() { cancelMenus(); }

void CategoryAppVC::viewDidLoad() {
    // The view's height is the screen height, minus the status bar when it shows, minus another
    // 50.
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

    // All list_ wiring must be in place before loadRemoteData at the end of this method starts the
    // first request.
    list_.setTable(table);
    list_.setCacheKey(QString::fromLatin1(kCacheKey));
    list_.setOffline(ListOffline::EndWithToast);
    // The ask is ignored, so every request fetches the whole group list. TagCategory keeps it
    // apart from menu requests.
    list_.setRequestBuilder([this](const ListAsk&) {
        return groupRequest(QStringLiteral("ClientCategoryByJson.ashx"), QStringLiteral("Game"), TagCategory);
    });
    list_.setReader([](const QByteArray& bytes) -> std::optional<ListPage<std::shared_ptr<Category>>> {
        // A reply that is not an array yields no page; array elements that are not objects are
        // skipped.
        const std::optional<QJsonArray> groups = list_reply::array(bytes);
        if (!groups) return std::nullopt;
        ListPage<std::shared_ptr<Category>> page;
        for (const QJsonValue& v : *groups) {
            if (!v.isObject()) continue;
            auto group = std::make_shared<Category>();
            group->initWithDictionary(v.toObject());
            page.rows.append(group);
        }
        return page;
    });
    list_.setOnRowsChanged([this] {
        if (tableView_) tableView_->reloadData();
    });
    list_.setOnEnded([this](ListEnd end, const ListAsk&) {
        // The menus are fetched once per process, after the first group list the page took.
        if (end != ListEnd::Accepted) return;
        if (CategoryViewController::getGameCategorys().isEmpty()) requestForGamesAndMenu();
        if (CategoryViewController::getSoftCategorys().isEmpty()) requestForSoftAndMenu();
    });
    loadRemoteData();
}

void CategoryAppVC::loadRemoteData() {
    // The loading mask with its message covers the table until the first load ends.
    ListFirstLoad how = ListFirstLoad::maskOver(tableView_);
    how.maskMessage = QStringLiteral("加载中...");
    list_.firstLoad(how);
}

// Builds the form POST shared by the group list and both menus; requestFinished uses the tag to
// tell the game menu from the software menu.
std::shared_ptr<platform::HttpRequest> CategoryAppVC::groupRequest(const QString& endpoint, const QString& type, int tag) {
    auto request = platform::HttpRequest::formPost(apiUrlForName(endpoint));
    request->addPostValue(QStringLiteral("client"), deviceKind());
    request->addPostValue(QStringLiteral("ishd"), highDefinitionFlag());
    request->addPostValue(QStringLiteral("type"), type);
    request->setTimeOutSeconds(kLongTimeOutSeconds);
    request->setNumberOfTimesToRetryOnTimeout(kTimeOutRetries);
    request->setTag(tag);
    return request;
}

void CategoryAppVC::requestForCategory() { list_.sendFirstPage(); }

void CategoryAppVC::requestMenu(const QString& type, int tag) {
    auto request = groupRequest(QStringLiteral("Categorybyjson.ashx"), type, tag);
    request->setDelegate(this);
    // Keeping the request in menuRequests_ holds it alive and lets cancelMenus reach it.
    menuRequests_.append(request);
    request->startAsynchronous();
}

void CategoryAppVC::requestForGamesAndMenu() { requestMenu(QStringLiteral("Game"), TagGameMenu); }

void CategoryAppVC::requestForSoftAndMenu() { requestMenu(QStringLiteral("Soft"), TagSoftMenu); }

void CategoryAppVC::cancelMenus() {
    // The loop runs over a copy taken before clearing, so callbacks during cancellation cannot
    // change the list being iterated.
    const auto running = menuRequests_;
    menuRequests_.clear();
    for (const auto& r : running) r->clearDelegatesAndCancel();
}

void CategoryAppVC::requestFinished(platform::HttpRequest& request) {
    // Hold the request: forgetting it may free it.
    const std::shared_ptr<platform::HttpRequest> keep = request.shared_from_this();
    menuRequests_.removeIf([&](const std::shared_ptr<platform::HttpRequest>& r) { return r.get() == &request; });
    const int status = request.responseStatusCode();
    const auto reply = list_reply::array(request.responseData());
    // Only a menu keeps the menu it replaces.
    if (status < 200 || status > 299 || !reply) return;
    const bool games = request.tag() == TagGameMenu;
    QList<std::shared_ptr<AppCategory>>& menu =
        games ? CategoryViewController::getGameCategorys() : CategoryViewController::getSoftCategorys();
    menu.clear();
    for (const QJsonValue& v : *reply) {
        if (v.isObject()) menu.append(AppCategory::CategorWithDictionary(v.toObject()));
    }
    // The first entry with ID "36" is renamed and given the englishName that
    // CategoryAppAll::queryValue returns for the group. Picking it in the menu therefore maps back
    // to the page's default cache key.
    for (const auto& entry : menu) {
        if (entry && entry->ID == QLatin1String("36")) {
            entry->name = games ? QStringLiteral("全部游戏") : QStringLiteral("全部软件");
            entry->englishName = games ? QStringLiteral("games") : QStringLiteral("soft");
            break;
        }
    }
}

// A failed menu is only forgotten; its shared list stays empty, so a later accepted group list
// requests it again.
void CategoryAppVC::requestFailed(platform::HttpRequest& request) {
    const std::shared_ptr<platform::HttpRequest> keep = request.shared_from_this();
    menuRequests_.removeIf([&](const std::shared_ptr<platform::HttpRequest>& r) { return r.get() == &request; });
}

int CategoryAppVC::numberOfRowsInSection(ui::TableView*, int) { return list_.rowCount(); }

qreal CategoryAppVC::heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) { return CategoryCell::kHeight; }

ui::TableViewCell* CategoryAppVC::cellForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) {
    auto* cell = qobject_cast<CategoryCell*>(tableView->dequeueReusableCell(QString::fromLatin1(CategoryCell::kReuseIdentifier)));
    if (!cell) {
        cell = CategoryCell::loadFromLayout();
        // Only new cells are set up; reused cells keep their setup.
        cell->initCellWithDefault();
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    }
    // A row without data shows an empty title, name and icon.
    const std::shared_ptr<Category> group = list_.rowAt(indexPath.row);
    cell->title->setText(group ? group->addCount : QString());
    cell->detail->setText(group ? group->name : QString());
    UIImageViewKVWebCache::setImageWithString(cell->icon, group ? group->icon : QString());
    return cell;
}

void CategoryAppVC::didSelectRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, true);
    // The tab's segmented bar is animated before the new screen is pushed.
    if (CategoryViewController* root = CategoryViewController::sharedMe(); root && root->categoryView())
        root->categoryView()->segmentedBar()->viewAnimalForPushViewController();
    ui::ViewController* screen = nullptr;
    // Row 0 opens the attention screen, rows 1 and 3 open groups 1 and 3 with their menus, and row
    // 2 opens group 2. Any other row pushes nothing.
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
        // If the menu has already loaded, its first entry is preset as the current category.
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
    // Forwards the event to the table so it can track pull-to-refresh, then applies the tab bar
    // rule.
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
        // When offline, list_ shows its toast and ends the refresh instead of sending a request.
        list_.refresh();  // the toast, and the looks end
        return;
    }
    // A pull-down asks everything again; what still runs is dropped without ending the new look.
    cancelMenus();
    // Marks the request as a refresh before sending, so the table ends the pull-down look when the
    // reply arrives.
    table->setRequestType(UIExtendedTableView::RequestRefresh);
    list_.sendFirstPage();
}

void CategoryAppVC::extendedTableDidTriggerLoadNextPage(UIExtendedTableView* table) {
    // One page only.
    table->dataSourceDidFinishedRequesting(table);
}

bool CategoryAppVC::extendedTableDataSourceIsRequesting(UIExtendedTableView*) { return true; }
