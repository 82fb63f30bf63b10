// Journey: the way back to a screen that stands above the tab bar. A drag towards the end of a list moves
// the bar away; whichever way the user then goes back (a back button, an app's detail closing over the
// list), the screen they come back to has its bar again, and a tap where a tab stands opens that tab.
// The settings screen and the screens it opens keep the bar away until it closes. A list left at its end
// (a full list, an album's or a topic's apps, search results, the home) keeps its last row whole when an
// app's detail or the settings close over it, and that row takes a tap down to its foot, where the bar
// stood.
#include <QDeadlineTimer>
#include <QJsonObject>

#include "App/AppDelegate.h"
#include "App/MasterViewController.h"
#include "Model/AppInfoLite.h"
#include "Model/AppSubjects.h"
#include "Model/Attention.h"
#include "Platform/Ui/Animation.h"
#include "Platform/Ui/Button.h"
#include "Platform/Ui/ImageView.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/TabBarController.h"
#include "UI/Category/Album/UIAlbumTableView.h"
#include "UI/Category/Attention/AttentionCell.h"
#include "UI/Home/RecommendListCellItem.h"
#include "UI/List/AppListCell.h"
#include "UI/Search/CustomTextField.h"
#include "UI/Search/UITAppLiteListView.h"
#include "UI/Widgets/UIExtendedTableView.h"
#include "support/JourneyFixture.h"

namespace {

using journey::kLongWaitMs;
using testsupport::waitUntil;

class TabBarBackJourney : public journey::JourneyTest {
protected:
    MasterViewController* master() const { return delegate() ? delegate()->viewController() : nullptr; }
    ui::TabBar* bar() const { return master() ? master()->tabBar() : nullptr; }
    // Where the tab bar is drawn in the tab window, and the tab window's height: the tab window leaves the
    // screen while a modal screen covers it.
    QRectF barRect() const { return bar() ? bar()->presentationFrame() : QRectF(); }
    qreal tabWindowHeight() const { return master() ? master()->view()->bounds().height() : 0; }
    qreal screenHeight() const { return window()->bounds().height(); }
    // The bar's slide has ended: the model changes as it starts, the drawing follows over 0.3 s.
    bool barAtRest() const { return bar() && !ui::isAnimating(bar()); }
    // The bar stands in its place at the bottom.
    bool barStands() const {
        const QRectF drawn = barRect();
        return master() && master()->tabBarShow() && barAtRest() && !drawn.isEmpty() &&
               qAbs(drawn.bottom() - tabWindowHeight()) < 0.5;
    }
    // The bar lies wholly below the tab window.
    bool barAway() const {
        return master() && !master()->tabBarShow() && barAtRest() && barRect().top() >= tabWindowHeight() - 0.5;
    }
    ::testing::AssertionResult waitForBar(bool standing) const {
        if (waitUntil([&] { return standing ? barStands() : barAway(); }, kLongWaitMs))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "the tab bar " << (standing ? "stays away" : "stays") << ": top at " << barRect().top()
               << " of " << tabWindowHeight() << ", " << describeScreen().toStdString();
    }

    // A drag towards the end of the list in front, as far as the rule needs to move the bar away.
    ::testing::AssertionResult dragTheBarAway() {
        waitForStill();
        drag(QPointF(160, 380), QPointF(160, 220), 10, 16, 150);
        waitForStill();
        return waitForBar(false);
    }
    // A tap where the bar's item of a tab stands when the bar is in place; true once that tab shows.
    ::testing::AssertionResult tapWhereTheTabStands(int index) {
        const qreal width = window()->bounds().width() / (MasterViewController::kManagementTab + 1);
        tapAt(QPointF(width * (index + 0.5), screenHeight() - ui::kTabBarHeight / 2));
        if (waitUntil([&] { return master()->selectedIndex() == index; }, kLongWaitMs))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "tab " << index << " did not open: " << describeScreen().toStdString();
    }

    // An app row of the list in front whose name shows whole; null when none does.
    AppListCell* shownRow() const {
        for (ui::View* v : visibleViews()) {
            auto* cell = qobject_cast<AppListCell*>(v);
            if (!cell || !cell->appInfoLite() || !cell->name) continue;
            const QRectF r = cell->name->convertRectToView(cell->name->bounds(), nullptr);
            if (r.top() >= 64 && r.bottom() <= screenHeight() - ui::kTabBarHeight &&
                findText(cell->appInfoLite()->name))
                return cell;
        }
        return nullptr;
    }
    ::testing::AssertionResult waitForRows() {
        if (waitUntil([&] { return shownRow() != nullptr; }, kLongWaitMs)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "no app rows show: " << describeScreen().toStdString();
    }

    // ---- the end of a list

    // The list the app rows in front belong to; on a screen without app rows (the home's cards), the
    // front-most list.
    UIExtendedTableView* frontList() const {
        for (ui::View* v = shownRow(); v; v = v->superview()) {
            if (auto* list = qobject_cast<UIExtendedTableView*>(v)) return list;
        }
        return findVisible<UIExtendedTableView>();
    }
    static bool atItsEnd(const ui::ScrollView* list) {
        return list->contentOffset().y() >= list->contentSize().height() - list->bounds().height() - 0.5;
    }
    // A next page is on its way: the owner is busy and the pager's dots run. An owner whose list has ended
    // (a topic shown whole) answers busy for good, with the dots hidden.
    static bool asksForRows(UIExtendedTableView* list) {
        UIExtendedTableViewDelegate* owner = list->extendedDelegate();
        return owner && owner->extendedTableDataSourceIsRequesting(list) && list->pagerView() &&
               !list->pagerView()->isHidden();
    }
    // Flings the list towards its end until a drag past the end brings no more rows: the list then rests
    // at its end.
    ::testing::AssertionResult dragToTheEnd(UIExtendedTableView* list) {
        const QPointer<UIExtendedTableView> alive(list);
        const QDeadlineTimer deadline(3 * kLongWaitMs);
        qreal lengthAtTheEnd = -1;
        for (;;) {
            waitForStill();
            if (!alive) return ::testing::AssertionFailure() << "the list went away";
            if (!waitUntil([&] { return !alive || !asksForRows(alive); }, kLongWaitMs))
                return ::testing::AssertionFailure() << "the list's next page never arrived";
            waitForStill();
            if (!alive) return ::testing::AssertionFailure() << "the list went away";
            if (!atItsEnd(alive)) {
                lengthAtTheEnd = -1;
            } else if (alive->contentSize().height() == lengthAtTheEnd) {
                return ::testing::AssertionSuccess();
            } else {
                lengthAtTheEnd = alive->contentSize().height();
            }
            if (deadline.hasExpired())
                return ::testing::AssertionFailure() << "the list has no end in sight at "
                                                     << alive->contentOffset().y() << " of "
                                                     << alive->contentSize().height();
            drag(QPointF(160, 420), QPointF(160, 120), 5, 16, 0);  // lifted while moving: a fling
        }
    }
    // The row lowest on screen in a list.
    ui::TableViewCell* lowestRow(ui::TableView* list) const {
        ui::TableViewCell* lowest = nullptr;
        for (ui::View* v : visibleViews()) {
            auto* cell = qobject_cast<ui::TableViewCell*>(v);
            if (cell && list->indexPathForCell(cell) &&
                (!lowest || onScreen(cell).bottom() > onScreen(lowest).bottom()))
                lowest = cell;
        }
        return lowest;
    }
    static QRectF onScreen(ui::View* view) { return view->convertRectToView(view->bounds(), nullptr); }
    // What the screen shows of a view (the home's list reaches below the screen).
    QRectF shownPart(ui::View* view) const { return onScreen(view).intersected(window()->bounds()); }
    // Where the bar's top is drawn on the screen; the screen's bottom or below while it is away.
    qreal barTopOnScreen() const { return master()->view()->convertRectToView(barRect(), nullptr).top(); }

public:
    // ---- the screens a case starts on

    void onHome() { ASSERT_TRUE(waitForText(QStringLiteral("新品推荐"))) << describeScreen().toStdString(); }
    void onFullList() {
        onHome();
        ASSERT_TRUE(tapText(QStringLiteral("新品推荐")));
        ASSERT_TRUE(waitForText(QStringLiteral("精选"))) << describeScreen().toStdString();
        ASSERT_TRUE(waitForRows());
    }
    void onCategoryRoot() {
        ASSERT_TRUE(tapTab(MasterViewController::kCategoryTab));
        ASSERT_TRUE(closeGuide());
        ASSERT_TRUE(waitForText(QStringLiteral("热门关注"))) << describeScreen().toStdString();
    }
    void onGames() {
        onCategoryRoot();
        ASSERT_TRUE(tapText(QStringLiteral("游戏")));
        ASSERT_TRUE(waitForText(QStringLiteral("周榜"))) << describeScreen().toStdString();
        ASSERT_TRUE(waitForRows());
    }
    void onTopics() {
        onCategoryRoot();
        ASSERT_TRUE(tapText(QStringLiteral("热门关注")));
        ASSERT_TRUE(closeGuide()) << "the topics' guide follows their first reply";
        ASSERT_TRUE(waitForText(QStringLiteral("类别"))) << describeScreen().toStdString();
    }
    void onTopicDetail() {
        onTopics();
        AttentionCell* row = nullptr;
        ASSERT_TRUE(waitUntil(
            [&] {
                row = findVisible<AttentionCell>();
                return row && row->attention() && findText(row->attention()->name).has_value();
            },
            kLongWaitMs))
            << describeScreen().toStdString();
        ASSERT_TRUE(tapText(row->attention()->name));
        ASSERT_TRUE(waitForTextGone(QStringLiteral("类别"))) << describeScreen().toStdString();
        ASSERT_TRUE(waitForText(QStringLiteral("热门关注"))) << "the back button names the topics";
        ASSERT_TRUE(waitForRows());
    }
    // An album opened from its card, one with apps enough to reach under the bar.
    void onAlbumDetail() {
        onCategoryRoot();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(tapText(QStringLiteral("合辑")));
        ASSERT_TRUE(closeGuide()) << "the albums' guide shows the first time";
        QString name;
        ASSERT_TRUE(waitUntil(
            [&] {
                for (ui::View* v : visibleViews()) {
                    auto* card = qobject_cast<AlbumCell*>(v);
                    if (card && card->album() && card->album()->AppCount.toInt() >= 8 &&
                        isWhollyShown(card->album()->Name)) {
                        name = card->album()->Name;
                        return true;
                    }
                }
                return false;
            },
            kLongWaitMs))
            << describeScreen().toStdString();
        waitForStill();
        ASSERT_TRUE(tapText(name));
        ASSERT_TRUE(waitForRows());
    }
    // The search: a keyword typed and sent with the return key.
    void onKeywordResults() {
        ASSERT_TRUE(tapTab(MasterViewController::kSearchTab));
        ASSERT_TRUE(waitForText(QStringLiteral("热词推荐"))) << describeScreen().toStdString();
        ASSERT_TRUE(tapView(findVisible<CustomTextField>()));
        typeText(QStringLiteral("Legend"));
        pressKey(Qt::Key_Return);
        ASSERT_TRUE(waitForRows());
        ASSERT_TRUE(findVisible<UITAppLiteListView>());
    }
    void onSearchResults() {
        ASSERT_TRUE(tapTab(MasterViewController::kSearchTab));
        ASSERT_TRUE(waitForText(QStringLiteral("热词推荐"))) << describeScreen().toStdString();
        // A developer picked from the suggestions: the portal has a page of that developer's apps.
        ASSERT_TRUE(tapView(findVisible<CustomTextField>()));
        typeText(QStringLiteral("乐游"));
        ASSERT_TRUE(waitForText(QStringLiteral("是否想找:乐游科技"))) << describeScreen().toStdString();
        ASSERT_TRUE(tapText(QStringLiteral("是否想找:乐游科技")));
        ASSERT_TRUE(waitForRows());
        ASSERT_TRUE(findVisible<UITAppLiteListView>());
    }
    void onRecommendedFullList() {
        onHome();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(dragUntilWhollyShownAndTap(QStringLiteral("小编推荐")));
        ASSERT_TRUE(waitForText(QStringLiteral("精选"))) << describeScreen().toStdString();
        ASSERT_TRUE(waitForRows());
    }
    void onOnlineGames() {
        onCategoryRoot();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(tapText(QStringLiteral("网游")));
        ASSERT_TRUE(waitForText(QStringLiteral("周榜"))) << describeScreen().toStdString();
        ASSERT_TRUE(waitForRows());
    }
    void onBT() {
        ASSERT_TRUE(tapTab(MasterViewController::kBTTab));
        ASSERT_TRUE(waitForRows());
    }

    // ---- the ways back

    void backButton(const QString& title, const QString& arrivesAt) {
        ASSERT_TRUE(tapText(title));
        ASSERT_TRUE(waitForText(arrivesAt)) << describeScreen().toStdString();
    }
    void backToHome() { backButton(QStringLiteral("精选"), QStringLiteral("新品推荐")); }
    void backToTopics() { backButton(QStringLiteral("热门关注"), QStringLiteral("类别")); }
    void backToCategoryRoot() { backButton(QStringLiteral("类别"), QStringLiteral("全部应用")); }
    void detailOpensAndCloses() { detailOfRowOpensAndCloses(shownRow()); }
    void detailOfRowOpensAndCloses(AppListCell* row) {
        ASSERT_TRUE(row) << describeScreen().toStdString();
        const QString name = row->appInfoLite()->name;
        ASSERT_TRUE(tapView(row->name));
        ASSERT_TRUE(waitForText(QStringLiteral("免费下载"))) << describeScreen().toStdString();
        ASSERT_TRUE(closeGuide()) << "the detail's guide shows the first time";
        ASSERT_TRUE(tapText(QStringLiteral("返回")));
        ASSERT_TRUE(waitForTextGone(QStringLiteral("免费下载")));
        ASSERT_TRUE(waitForText(name)) << "back on the list: " << describeScreen().toStdString();
    }
    // ---- what the user does with a list left at its end

    // A tap on the lowest 40 pt of the last row, the strip where the bar stood, opens that row's app.
    void footOfTheRowOpensItsDetail(ui::TableViewCell* lastRow) {
        auto* row = qobject_cast<AppListCell*>(lastRow);
        ASSERT_TRUE(row && row->appInfoLite()) << "the last row shows no app";
        const std::shared_ptr<AppInfoLite> app = row->appInfoLite();
        const QRectF shown = shownPart(row);
        ASSERT_EQ(shown, onScreen(row)) << "the last row stands whole at the end";
        tapAt(QPointF(shown.left() + 150, shown.bottom() - 20));  // left of the download button
        ASSERT_TRUE(waitForText(QStringLiteral("免费下载")))
            << "a tap at " << shown.bottom() - 20 << " on the row from " << shown.top() << " to " << shown.bottom()
            << " opened nothing: " << describeScreen().toStdString();
        EXPECT_EQ(testsupport::PortalSim::fieldValue(lastRequest(QStringLiteral("AppInfoByJson.ashx")),
                                                     QStringLiteral("id")),
                  QString::number(app->ID))
            << "the detail of another row opened";
        ASSERT_TRUE(closeGuide()) << "the detail's guide shows the first time";
        ASSERT_TRUE(tapText(QStringLiteral("返回")));
        ASSERT_TRUE(waitForTextGone(QStringLiteral("免费下载")));
        ASSERT_TRUE(waitForText(app->name)) << "back on the list: " << describeScreen().toStdString();
    }
    // The home's gear opens the settings; 完成 closes them.
    void settingsOpenAndClose(ui::TableViewCell*) {
        ui::Button* gear = buttonIn(QRectF(0, 20, 100, 44));
        ASSERT_TRUE(gear) << describeScreen().toStdString();
        ASSERT_TRUE(tapView(gear));
        ASSERT_TRUE(waitForText(QStringLiteral("仅在WIFI环境下下载"))) << describeScreen().toStdString();
        waitForStill();
        ASSERT_TRUE(tapText(QStringLiteral("完成")));
        ASSERT_TRUE(waitForTextGone(QStringLiteral("仅在WIFI环境下下载"))) << describeScreen().toStdString();
    }

    void homeDetailOpensAndCloses() {
        RecommendListCellItem* item = nullptr;
        ASSERT_TRUE(waitUntil(
            [&] {
                for (ui::View* v : visibleViews()) {
                    auto* found = qobject_cast<RecommendListCellItem*>(v);
                    if (!found) continue;
                    const QRectF r =
                        found->iconView()->convertRectToView(found->iconView()->bounds(), nullptr);
                    if (r.top() >= 64 && r.bottom() <= screenHeight() - ui::kTabBarHeight) item = found;
                }
                return item != nullptr;
            },
            kLongWaitMs))
            << describeScreen().toStdString();
        ASSERT_TRUE(tapView(item->iconView()));
        ASSERT_TRUE(waitForText(QStringLiteral("免费下载"))) << describeScreen().toStdString();
        ASSERT_TRUE(closeGuide()) << "the detail's guide shows the first time";
        ASSERT_TRUE(tapText(QStringLiteral("返回")));
        ASSERT_TRUE(waitForTextGone(QStringLiteral("免费下载")));
        ASSERT_TRUE(waitForText(QStringLiteral("新品推荐"))) << describeScreen().toStdString();
    }
};

struct WayBack {
    const char* name;
    void (TabBarBackJourney::*reach)();
    void (TabBarBackJourney::*goBack)();
    int tabToTap;
};

void PrintTo(const WayBack& way, std::ostream* os) {
    *os << way.name;
}

class WaysBack : public TabBarBackJourney, public ::testing::WithParamInterface<WayBack> {};

TEST_P(WaysBack, TheScreenGoneBackToHasItsTabBarAndItsTabsTakeTaps) {
    const WayBack& way = GetParam();
    sim.setState(QJsonObject{{QStringLiteral("lottery"), false}});
    ASSERT_TRUE(startClient());
    (this->*way.reach)();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(dragTheBarAway());
    EXPECT_TRUE(seeStep(QStringLiteral("dragged")));

    (this->*way.goBack)();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(waitForBar(true));
    EXPECT_TRUE(seeStep(QStringLiteral("back")));
    ASSERT_TRUE(tapWhereTheTabStands(way.tabToTap));
}

using J = TabBarBackJourney;
const WayBack kWaysBack[] = {
    {"FullListBackButton", &J::onFullList, &J::backToHome, MasterViewController::kCategoryTab},
    {"FullListDetailCloses", &J::onFullList, &J::detailOpensAndCloses, MasterViewController::kCategoryTab},
    {"HomeDetailCloses", &J::onHome, &J::homeDetailOpensAndCloses, MasterViewController::kCategoryTab},
    {"TopicDetailBackToTopics", &J::onTopicDetail, &J::backToTopics, MasterViewController::kSearchTab},
    {"TopicsBackToCategoryRoot", &J::onTopics, &J::backToCategoryRoot, MasterViewController::kSearchTab},
    {"CategoryDetailDetailCloses", &J::onGames, &J::detailOpensAndCloses, MasterViewController::kSearchTab},
    {"SearchResultsDetailCloses", &J::onSearchResults, &J::detailOpensAndCloses,
     MasterViewController::kCategoryTab},
    {"BTDetailCloses", &J::onBT, &J::detailOpensAndCloses, MasterViewController::kCategoryTab},
};

INSTANTIATE_TEST_SUITE_P(TabBar, WaysBack, ::testing::ValuesIn(kWaysBack),
                         [](const ::testing::TestParamInfo<WayBack>& info) {
                             return std::string(info.param.name);
                         });

struct ListEnd {
    const char* name;
    void (TabBarBackJourney::*reach)();
    // What the user does with the list at its end, ending back on it.
    void (TabBarBackJourney::*goAndComeBack)(ui::TableViewCell* lastRow);
};

void PrintTo(const ListEnd& list, std::ostream* os) {
    *os << list.name;
}

class EndOfList : public TabBarBackJourney, public ::testing::WithParamInterface<ListEnd> {};

// The user drags a list to its end (the bar leaves, the last row shows at the bottom), then opens
// that row by a tap at its foot, or the settings: when the screen over the list closes, the bar does not
// come back over the row.
TEST_P(EndOfList, ComingBackToAListLeftAtItsEndLeavesItsLastRowWhole) {
    sim.setState(QJsonObject{{QStringLiteral("lottery"), false}});
    ASSERT_TRUE(startClient());
    (this->*GetParam().reach)();
    if (HasFatalFailure()) return;
    const QPointer<UIExtendedTableView> list = frontList();
    ASSERT_TRUE(list) << describeScreen().toStdString();
    ASSERT_TRUE(dragToTheEnd(list));
    ASSERT_TRUE(waitForBar(false)) << "the drags towards the end took the bar away";
    ui::TableViewCell* row = lowestRow(list);
    ASSERT_TRUE(row) << describeScreen().toStdString();
    const std::optional<ui::IndexPath> last = list->indexPathForCell(row);
    ASSERT_TRUE(last);
    ASSERT_GT(shownPart(row).bottom(), screenHeight() - ui::kTabBarHeight)
        << "the last row shows where the bar stood: " << describeScreen().toStdString();
    EXPECT_TRUE(seeStep(QStringLiteral("at-the-end")));

    (this->*GetParam().goAndComeBack)(row);
    if (HasFatalFailure()) return;
    waitForStill();
    ASSERT_TRUE(waitUntil([&] { return barAtRest(); }, kLongWaitMs));
    ASSERT_TRUE(list);
    row = lowestRow(list);
    ASSERT_TRUE(row && list->indexPathForCell(row) == last) << "the list moved: " << describeScreen().toStdString();
    EXPECT_LE(shownPart(row).bottom(), barTopOnScreen() + 0.5)
        << "the bar covers the last row: row shown from " << shownPart(row).top() << " to "
        << shownPart(row).bottom() << ", bar from " << barTopOnScreen();
    EXPECT_TRUE(seeStep(QStringLiteral("back")));
}

const ListEnd kListEnds[] = {
    {"RecommendedFullList", &J::onRecommendedFullList, &J::footOfTheRowOpensItsDetail},
    {"OnlineGamesAll", &J::onOnlineGames, &J::footOfTheRowOpensItsDetail},
    {"AlbumDetail", &J::onAlbumDetail, &J::footOfTheRowOpensItsDetail},
    {"TopicDetail", &J::onTopicDetail, &J::footOfTheRowOpensItsDetail},
    {"SearchResults", &J::onKeywordResults, &J::footOfTheRowOpensItsDetail},
    {"HomeSettings", &J::onHome, &J::settingsOpenAndClose},
};

INSTANTIATE_TEST_SUITE_P(TabBar, EndOfList, ::testing::ValuesIn(kListEnds),
                         [](const ::testing::TestParamInfo<ListEnd>& info) {
                             return std::string(info.param.name);
                         });

// The walk, on to the settings: they take the bar away, and neither their screens nor the way
// back from those bring it; closing them does.
TEST_F(TabBarBackJourney, BackFromAFullListTheHomeHasItsBarWhichSettingsKeepAwayUntilTheyClose) {
    sim.setState(QJsonObject{{QStringLiteral("lottery"), false}});
    ASSERT_TRUE(startClient());
    onFullList();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(dragTheBarAway());
    backToHome();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(waitForBar(true));

    ui::Button* settings = buttonIn(QRectF(0, 20, 100, 44));
    ASSERT_TRUE(settings);
    ASSERT_TRUE(tapView(settings));
    ASSERT_TRUE(waitForText(QStringLiteral("仅在WIFI环境下下载"))) << describeScreen().toStdString();
    EXPECT_TRUE(waitForBar(false));
    ASSERT_TRUE(tapText(QStringLiteral("活动中心")));
    ASSERT_TRUE(waitForTextGone(QStringLiteral("绑定新浪微博"))) << describeScreen().toStdString();
    EXPECT_TRUE(waitForBar(false));
    EXPECT_TRUE(seeStep(QStringLiteral("activity-centre")));
    ASSERT_TRUE(tapText(QStringLiteral("返回")));
    ASSERT_TRUE(waitForText(QStringLiteral("绑定新浪微博"))) << describeScreen().toStdString();
    waitForStill();
    EXPECT_TRUE(barAway()) << "back on the settings, the bar stays away";
    ASSERT_TRUE(tapText(QStringLiteral("完成")));
    ASSERT_TRUE(waitForText(QStringLiteral("新品推荐"))) << describeScreen().toStdString();
    ASSERT_TRUE(waitForBar(true));
    EXPECT_TRUE(seeStep(QStringLiteral("home-after-settings")));
    ASSERT_TRUE(tapWhereTheTabStands(MasterViewController::kCategoryTab));
}

}  // namespace
