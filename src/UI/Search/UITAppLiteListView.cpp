#include "UI/Search/UITAppLiteListView.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "Model/AppInfoLite.h"
#include "Model/AppInfoParser.h"
#include "Platform/Core/MainThread.h"
#include "Platform/Ui/Window.h"
#include "Service/ApiRequests.h"
#include "UI/List/AppListCell.h"
#include "UI/Widgets/ScreenRoutes.h"

TabBarRuleState UITAppLiteListView::tabBarRule_;

namespace {
// A reply of more than this many apps may have a next page.
constexpr int kFullPage = 9;
}  // namespace

UITAppLiteListView::UITAppLiteListView(const QRectF& frame) : ui::View(frame) {
    YOQUEL_ASSERT_MAIN_THREAD();
    setBackgroundColor(Qt::transparent);
    tableView_ =
        new UIExtendedTableView(QRectF(0, 0, ui::Window::mainScreenSize().width(), frame.height() + 50));
    tableView_->setBackgroundColor(Qt::transparent);
    tableView_->setDataSource(this);
    tableView_->setDelegate(this);
    tableView_->setExtendedDelegate(this);
    addSubview(tableView_);

    const ui::Image picture = ui::Image::named(QString::fromLatin1(kNoDataImage));
    noDataImage_ = new ui::ImageView(picture);
    noDataImage_->setFrame(QRectF(QPointF(0, 57), picture.size()));
    noDataImage_->setHidden(true);
    addSubview(noDataImage_);

    list_.setTable(tableView_);
    list_.setPaging(ListPaging{0, kFullPage});
    list_.setRequestBuilder([this](const ListAsk& ask) { return makeRequest(ask); });
    list_.setReader([](const QByteArray& bytes) -> std::optional<ListPage<std::shared_ptr<AppInfoLite>>> {
        const std::optional<QJsonArray> items = list_reply::arrayIn(bytes, QStringLiteral("AppItems"));
        if (!items) return std::nullopt;
        ListPage<std::shared_ptr<AppInfoLite>> page;
        for (const QJsonValue& v : *items) {
            if (auto app = AppInfoParser::appInfoLiteFromDictionary(v.toObject())) page.rows.append(app);
        }
        page.records = int(items->size());
        return page;
    });
    list_.setOnRowsChanged([this] { tableView_->reloadData(); });
    list_.setOnEnded([this](ListEnd end, const ListAsk&) {
        if (end == ListEnd::Accepted) noDataImage_->setHidden(!list_.rows().isEmpty());
    });
}

UITAppLiteListView::~UITAppLiteListView() = default;

void UITAppLiteListView::searchAppWithName(const QString& text, int searchtype) {
    // The search under way is replaced: nothing of the old query stays or lands.
    list_.restart();

    AppListCondition condition;
    switch (searchtype) {
        case search_type::kKeyword:
            condition.keyword = text;
            break;
        case search_type::kDeveloper:
            condition.company = text;
            break;
        case search_type::kTag:
            condition.tag = text;
            break;
        default:
            break;
    }
    condition_ = condition;
    tableView_->setRequestType(UIExtendedTableView::RequestRefresh);
    requeststring();
}

void UITAppLiteListView::clearSearchResult() {
    if (ui::View* parent = superview()) parent->sendSubviewToBack(this);
    if (condition_) condition_->keyword = QString();
}

void UITAppLiteListView::refreshData() {
    tableView_->setRequestType(UIExtendedTableView::RequestRefresh);
    requeststring();
}

void UITAppLiteListView::requeststring() {
    if (tableView_->requestType() == UIExtendedTableView::RequestNextPage) {
        list_.nextPage();
    } else {
        list_.sendFirstPage();
    }
}

std::shared_ptr<platform::HttpRequest> UITAppLiteListView::makeRequest(const ListAsk& ask) {
    if (!condition_) return nullptr;
    auto request = platform::HttpRequest::formPost(apiUrlForName(QString::fromLatin1(kEndpoint)));
    request->addPostValue(QStringLiteral("ishd"), highDefinitionFlag());
    request->addPostValue(QStringLiteral("platform"), deviceKind());
    request->addPostValue(QStringLiteral("tag"), urlEncodeString(stringOrEmpty(condition_->tag)));
    request->addPostValue(QStringLiteral("keyword"), urlEncodeString(stringOrEmpty(condition_->keyword)));
    request->addPostValue(QStringLiteral("company"), stringOrEmpty(condition_->company));
    request->addPostValue(QStringLiteral("order"), QStringLiteral("hot"));
    if (!ask.isFirstPage()) request->addPostValue(QStringLiteral("currentpage"), QString::number(ask.page));
    noDataImage_->setHidden(true);
    return request;
}

bool UITAppLiteListView::pointInside(const QPointF& point, const ui::Event* event) const {
    return ui::View::pointInside(point, event) ||
           (tableView_ && !tableView_->isHidden() && tableView_->frame().contains(point));
}

void UITAppLiteListView::extendedTableDidTriggerRefresh(UIExtendedTableView* table) {
    Q_UNUSED(table);
    // Ignored while a request runs: the running one keeps its kind.
    list_.refresh();
}

void UITAppLiteListView::extendedTableDidTriggerLoadNextPage(UIExtendedTableView* table) {
    Q_UNUSED(table);
    list_.nextPage();
}

bool UITAppLiteListView::extendedTableDataSourceIsRequesting(UIExtendedTableView*) {
    return list_.isRequesting();
}

int UITAppLiteListView::numberOfRowsInSection(ui::TableView*, int) {
    return list_.rowCount();
}

ui::TableViewCell* UITAppLiteListView::cellForRowAtIndexPath(ui::TableView* tableView,
                                                             const ui::IndexPath& indexPath) {
    AppListCell* cell = AppListCell::dequeueOrLoad(tableView);
    const int row = indexPath.row;
    fillAppListCell(cell, list_.rowAt(row), tableView->numberOfRowsInSection(0), row, false);
    return cell;
}

qreal UITAppLiteListView::heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) {
    return AppListCell::kCellHeight;
}

std::optional<ui::IndexPath> UITAppLiteListView::willSelectRowAtIndexPath(ui::TableView*,
                                                                          const ui::IndexPath& indexPath) {
    const int row = indexPath.row;
    if (row < 0 || row >= list_.rowCount()) return std::nullopt;
    if (auto* d = hideDelegate.get()) d->hideKeyBoardDelegate();
    const std::shared_ptr<AppInfoLite> app = list_.rowAt(row);
    if (screenRoutes().showAppDetailWithApp)
        screenRoutes().showAppDetailWithApp(app, QString::fromUtf8(kDetailTitle));
    return indexPath;
}

void UITAppLiteListView::didSelectRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, true);
}

void UITAppLiteListView::scrollViewDidScroll(ui::ScrollView* scrollView) {
    tableView_->exScrollViewDidScroll(scrollView);
    applyTabBarRule(tabBarRule_, scrollView);
}

void UITAppLiteListView::scrollViewDidEndDragging(ui::ScrollView* scrollView, bool willDecelerate) {
    Q_UNUSED(willDecelerate);
    tableView_->exScrollViewDidEndDragging(scrollView);
}

void UITAppLiteListView::scrollViewDidEndDecelerating(ui::ScrollView* scrollView) {
    tableView_->extendTableViewDidEndDecelerating(scrollView);
}
