#include "UI/Home/RecommendedListViewController.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "Model/AppInfoLite.h"
#include "Model/AppInfoParser.h"
#include "Platform/Core/MainThread.h"
#include "Platform/Core/TextMeasure.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Button.h"
#include "Platform/Ui/NavigationController.h"
#include "Platform/Ui/Window.h"
#include "Service/ApiRequests.h"
#include "Service/HintBubble.h"
#include "Service/KVDataCacheManager.h"
#include "Service/SharedFunctions.h"
#include "UI/List/AppListCell.h"
#include "UI/List/ListCommon.h"
#include "UI/List/TabBarRule.h"
#include "UI/Widgets/ScreenRoutes.h"

namespace {

constexpr qreal kNavigationBarHeight = 44;
constexpr qreal kStatusBarHeight = 20;
constexpr int kQRButtonTag = 1;

}  // namespace

RecommendedListViewController::RecommendedListViewController(const QJsonObject& condition)
    : currentCondition_(condition) {
    YOQUEL_ASSERT_MAIN_THREAD();
}

RecommendedListViewController::~RecommendedListViewController() = default;

QString RecommendedListViewController::titleForCondition(const QJsonObject& condition) {
    for (auto it = condition.begin(); it != condition.end(); ++it) {
        const QString value = it.value().toString();
        if (value == QLatin1String("new")) return QStringLiteral("新品推荐");
        if (value == QLatin1String("recommend")) return QStringLiteral("小编推荐");
        if (value == QStringLiteral("网游")) return QStringLiteral("网游推荐");
    }
    return QString();
}

QString RecommendedListViewController::cacheKey() const {
    return QStringLiteral("%1%2").arg(QString::fromLatin1(kCacheKeyPrefix), titleForCondition(currentCondition_));
}

void RecommendedListViewController::loadView() {
    auto* view = new ui::View(QRectF(QPointF(0, 0), ui::Window::mainScreenSize()));
    view->setBackgroundColor(Qt::transparent);
    setView(view);
}

void RecommendedListViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    const QRectF frame = view()->frame();
    const qreal statusBar = ui::Application::shared().isStatusBarHidden() ? 0 : kStatusBarHeight;
    auto* table = new UIExtendedTableView(
        QRectF(frame.x(), frame.y(), frame.width(), ui::Window::mainScreenSize().height() - statusBar - kNavigationBarHeight));
    table->setBackgroundColor(Qt::transparent);
    table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    table->setDataSource(this);
    table->setDelegate(this);
    table->setExtendedDelegate(this);
    view()->addSubview(table);
    tableView_ = table;

    list_.setTable(table);
    list_.setCacheKey(cacheKey());
    list_.setPaging(ListPaging{0, -1, kPageSize});
    list_.setRequestBuilder([this](const ListAsk& ask) { return requestWithString(QString::fromLatin1(kEndpoint), ask); });
    list_.setReader([](const QByteArray& bytes) -> std::optional<ListPage<std::shared_ptr<AppInfoLite>>> {
        const std::optional<QJsonArray> items = list_reply::arrayIn(bytes, QStringLiteral("AppItems"));
        if (!items) return std::nullopt;
        ListPage<std::shared_ptr<AppInfoLite>> page;
        for (const QJsonValue& item : *items) {
            if (!item.isObject()) continue;
            if (auto app = AppInfoParser::appInfoLiteFromDictionary(item.toObject())) page.rows.append(app);
        }
        page.records = int(items->size());
        return page;
    });
    list_.setOnRowsChanged([this] {
        if (tableView_) tableView_->reloadData();
    });

    auto* back = new ui::Button(QRectF(0, 0, 50, 30));
    back->setBackgroundImage(ui::Image::named(QStringLiteral("app_navigation_back_button_bg")));
    back->setTitle(QStringLiteral("精选"));
    back->setTitleColor(colorFromHexString(QStringLiteral("ffffff")), ui::ControlStateNormal);
    back->setTitleColor(colorFromHexString(QStringLiteral("aaaaaa")), ui::ControlStateHighlighted);
    back->titleLabel()->setFont(platform::text::systemFont(15));
    back->setTitleEdgeInsets(ui::EdgeInsets(0, 15, 0, 0));
    back->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control*) { backButtonClicked(); });
    navigationItem()->setLeftBarButtonItem(new ui::BarButtonItem(back));

    auto* title = new ui::Label(QRectF(0, 0, 140, 35));
    title->setBackgroundColor(Qt::transparent);
    title->setTextAlignment(ui::TextAlignment::Center);
    title->setTextColor(QColor(0xff, 0xa5, 0x00));
    title->setFont(platform::text::systemFont(17));
    title->setText(titleForCondition(currentCondition_));
    navigationItem()->setTitleView(title);
    navTitle_ = title;

    loadRemoteData();
}

void RecommendedListViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    if (ui::NavigationController* navigation = navigationController()) {
        for (ui::View* v : navigation->navigationBar()->subviews()) {
            if (ui::View* qr = v->tag() == kQRButtonTag ? v : v->viewWithTag(kQRButtonTag)) {
                qr->setHidden(true);
                break;
            }
        }
    }
}

void RecommendedListViewController::didMoveToParentViewController(ui::ViewController* parent) {
    ui::ViewController::didMoveToParentViewController(parent);
    if (!parent) list_.cancel();
}

void RecommendedListViewController::loadRemoteData() {
    ListFirstLoad how;
    how.showCachedRows = false;
    how.headerLookWithCopy = true;
    how.maskParent = view();
    how.maskFrame = QRectF(QPointF(0, 0), ui::Window::mainScreenSize());
    list_.firstLoad(how);
}

std::shared_ptr<platform::HttpRequest> RecommendedListViewController::requestWithString(const QString& endpoint,
                                                                                         const ListAsk& ask) const {
    auto request = platform::HttpRequest::formPost(apiUrlForName(endpoint));
    request->addPostValue(QStringLiteral("ishd"), highDefinitionFlag());
    request->addPostValue(QStringLiteral("p_Partners"), partnerCode());
    request->addPostValue(QStringLiteral("platform"), QStringLiteral("iphone"));
    for (auto it = currentCondition_.begin(); it != currentCondition_.end(); ++it)
        request->addPostValue(it.key(), it.value().toString());
    request->addPostValue(QStringLiteral("pagesize"), QString::number(kPageSize));
    if (!ask.isFirstPage()) request->addPostValue(QStringLiteral("currentpage"), QString::number(ask.page));
    return request;
}

void RecommendedListViewController::backButtonClicked() {
    if (ui::NavigationController* navigation = navigationController()) navigation->popViewController(true);
}

int RecommendedListViewController::numberOfRowsInSection(ui::TableView* tableView, int section) {
    Q_UNUSED(tableView);
    Q_UNUSED(section);
    return list_.rowCount();
}

ui::TableViewCell* RecommendedListViewController::cellForRowAtIndexPath(ui::TableView* tableView,
                                                                        const ui::IndexPath& indexPath) {
    AppListCell* cell = AppListCell::dequeueOrLoad(tableView);
    const int row = indexPath.row;
    fillAppListCell(cell, list_.rowAt(row), tableView->numberOfRowsInSection(0), row, false);
    return cell;
}

qreal RecommendedListViewController::heightForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) {
    Q_UNUSED(tableView);
    Q_UNUSED(indexPath);
    return AppListCell::kCellHeight;
}

void RecommendedListViewController::didSelectRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) {
    Q_UNUSED(tableView);
    const int row = indexPath.row;
    if (row < 0 || row >= list_.rowCount() || !screenRoutes().showAppDetailWithApp) return;
    screenRoutes().showAppDetailWithApp(list_.rowAt(row), navTitle_ ? navTitle_->text() : QString());
}

void RecommendedListViewController::scrollViewDidScroll(ui::ScrollView* scrollView) {
    QPointer<RecommendedListViewController> self(this);
    if (tableView_) tableView_->exScrollViewDidScroll(scrollView);
    if (!self) return;
    // Shared by every full list: the tab bar leaves as the user drags towards the end, so the last row
    // can come out from under it.
    static TabBarRuleState rule;
    applyTabBarRule(rule, scrollView);
}

void RecommendedListViewController::scrollViewDidEndDragging(ui::ScrollView* scrollView, bool willDecelerate) {
    Q_UNUSED(willDecelerate);
    if (tableView_) tableView_->exScrollViewDidEndDragging(scrollView);
}

void RecommendedListViewController::extendedTableDidTriggerRefresh(UIExtendedTableView* table) {
    table->setRequestType(UIExtendedTableView::RequestRefresh);
    list_.refresh();
}

void RecommendedListViewController::extendedTableDidTriggerLoadNextPage(UIExtendedTableView* table) {
    table->setRequestType(UIExtendedTableView::RequestNextPage);
    list_.nextPage();
}

bool RecommendedListViewController::extendedTableDataSourceIsRequesting(UIExtendedTableView* table) {
    Q_UNUSED(table);
    return false;
}
