#include "UI/List/BtListView.h"

#include "Platform/Ui/Window.h"
#include "UI/List/AppListCell.h"

BtListView::BtListView(const QRectF& frame, const QString& requestUrl) : UIAppListView(frame, requestUrl) {
    appResource().appType = QStringLiteral("Games");
    appResource().dateType = QStringLiteral("2");
    appResource().tag = QStringLiteral("bt");
}

BtListView::~BtListView() {
    // The banner is ours, not the table's.
    delete ascrolldview_.data();
}

TabBarRuleState& BtListView::tabBarRule() {
    static TabBarRuleState state;
    return state;
}

int BtListView::numberOfRowsInSection(ui::TableView* tableView, int section) {
    return UIAppListView::numberOfRowsInSection(tableView, section) + 1;
}

ui::TableViewCell* BtListView::cellForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) {
    if (indexPath.row == 0) {
        if (!ascrolldview_) {
            auto* banner = new scorllAdvertisingView(
                QRectF(0, 0, ui::Window::mainScreenSize().width(), scorllAdvertisingView::kHeight));
            banner->setKeptByOwner(true);
            banner->setB_isBT(true);
            ascrolldview_ = banner;
            banner->loadRemoteData();
        }
        return ascrolldview_.data();
    }
    AppListCell* cell = AppListCell::dequeueOrLoad(tableView);
    const int index = indexPath.row - 1;
    fillAppListCell(cell, index < listSource().size() ? listSource().at(index) : nullptr, int(listSource().size()),
                    index, false);
    return cell;
}

qreal BtListView::heightForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) {
    Q_UNUSED(tableView);
    return indexPath.row == 0 ? scorllAdvertisingView::kHeight : AppListCell::kCellHeight;
}

void BtListView::didSelectRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) {
    Q_UNUSED(tableView);
    // The banner row's own pictures take their taps; a tap elsewhere on it opens nothing.
    if (indexPath.row == 0) return;
    openApp(indexPath.row - 1);
}

void BtListView::scrollViewDidScroll(ui::ScrollView* scrollView) {
    listTable()->exScrollViewDidScroll(scrollView);
    applyTabBarRule(tabBarRule(), scrollView);
}

BTViewController::BTViewController() = default;
BTViewController::~BTViewController() = default;

void BTViewController::loadView() {
    auto* view = new ui::View(QRectF(QPointF(0, 0), ui::Window::mainScreenSize()));
    view->setBackgroundColor(Qt::transparent);
    setView(view);
}

void BTViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    // Over the view's bounds: moved up by the bar's height, the banner's top would lie under the bar.
    auto* list = new BtListView(view()->bounds(), QString::fromLatin1(UIAppListView::kAppListUrl));
    list->setCacheKey(QString::fromLatin1(kCacheKey));
    view()->addSubview(list);
    listView_ = list;
    list->startAsyncRequest();
}
