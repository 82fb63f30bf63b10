// The home tab on screen: its picture, the bar buttons (settings, lottery or QR), the section titles
// opening their full lists, and the section blocks' layout from cached replies.
#include <gtest/gtest.h>

#include "HomeFixture.h"
#include "Platform/Ui/ImageView.h"
#include "UI/Home/RecommendListCellItem.h"
#include "UI/Settings/SettingController.h"
#include "support/PortalSim.h"
#include "support/ScreenCheck.h"

namespace {

using namespace hometest;
using testsupport::PortalSim;
using testsupport::waitUntil;

// Waits for a stricter loaded state than HomeIt: section 3 must also be taller than the 100-point
// collapsed height, so the screen checks see real content.
class HomeUi : public HomeTest {
protected:
    bool homeLoaded() {
        return waitUntil([&] { return sectionsSettled() && home()->ascrolldview()->PAGENUM() > 0 && section(3)->cellHeight() > 100; },
                         15000);
    }
    // Lets the pictures in sight come from the portal.
    void letPicturesArrive() {
        // The condition is never true, so this runs the event loop for the full 1.5 seconds while
        // image downloads finish, then settles another 600 ms.
        waitUntil([] { return false; }, 1500);
        settle(600);
    }
};

TEST_F(HomeUi, TheHomeTabShowsTheBannerAndTheThreeSections) {
    // Created before openHome so the first home requests reach it; it lives only for this test.
    PortalSim sim;
    ASSERT_TRUE(sim.isRunning());
    openHome();
    ASSERT_TRUE(homeLoaded());
    letPicturesArrive();
    EXPECT_EQ(section(1)->title->text(), QStringLiteral("新品推荐"));
    EXPECT_EQ(section(2)->title->text(), QStringLiteral("小编推荐"));
    EXPECT_EQ(section(3)->title->text(), QStringLiteral("网游推荐"));
    auto* titleView = qobject_cast<ui::Label*>(home()->navigationItem()->titleView());
    ASSERT_TRUE(titleView);
    EXPECT_EQ(titleView->text(), QStringLiteral("Yoquel游戏中心"));
    // The fixture keeps the lottery off, so the right bar button is the QR variant.
    EXPECT_EQ(home()->rightButton()->tag(), RecommendViewController::kQRButtonTag);
    EXPECT_EQ(home()->settingButton()->backgroundImageForState(ui::ControlStateNormal),
              ui::Image::named(QStringLiteral("settingicon.png")));
    EXPECT_TRUE(testsupport::screenIsLegible(window(), QStringLiteral("home"), QStringLiteral("home_tab")));

    // Further down: the last section and the end of the table.
    home()->maintable()->setContentOffset(QPointF(0, home()->maintable()->contentSize().height() -
                                                           home()->maintable()->bounds().height()));
    // The scroll brought new rows into view, so their pictures need another wait before the check.
    letPicturesArrive();
    EXPECT_TRUE(testsupport::screenIsLegible(window(), QStringLiteral("home"), QStringLiteral("home_tab_end")));
}

TEST_F(HomeUi, ASectionTitleOpensItsFullListAndTheHomeButtonsComeBack) {
    PortalSim sim;
    ASSERT_TRUE(sim.isRunning());
    openHome();
    ASSERT_TRUE(homeLoaded());
    QList<bool> tabBarCalls;
    // Records each tab bar visibility request. The list is cleared after the scroll, so only calls
    // caused by the tap count.
    widgetHooks().setTabBarVisibility = [&tabBarCalls](bool visible, bool) { tabBarCalls.append(visible); };
    // Puts section 2's row at the top so its title container is on screen to be tapped.
    home()->maintable()->scrollToRowAtIndexPath(ui::IndexPath(0, 2), ui::TableViewScrollPosition::Top, false);
    settle();
    tabBarCalls.clear();
    tap(section(2)->titleContainer);
    auto* list = dynamic_cast<RecommendedListViewController*>(homeNavigation()->topViewController());
    ASSERT_TRUE(list);
    // Exactly one call, asking for the bar to be visible, comes from pushing the list.
    EXPECT_EQ(tabBarCalls, QList<bool>({true}));
    EXPECT_EQ(list->currentCondition(), QJsonObject({{QStringLiteral("tag"), QStringLiteral("recommend")}}));
    EXPECT_EQ(list->navTitle()->text(), QStringLiteral("小编推荐"));
    ASSERT_TRUE(waitUntil([&] { return list->dicData().size() == 10; }, 10000));
    letPicturesArrive();
    EXPECT_TRUE(testsupport::screenIsLegible(window(), QStringLiteral("home"), QStringLiteral("full_list")));

    // A row opens its app with the list's title.
    ui::TableViewCell* row = list->tableView()->cellForRowAtIndexPath(ui::IndexPath(0, 1));
    ASSERT_TRUE(row);
    tap(row);
    // The fixture records app-open requests. Tapping row 1 opens dicData entry 1, passing the
    // list's title along.
    ASSERT_EQ(openedApps.size(), 1);
    EXPECT_EQ(openedApps[0], list->dicData().at(1));
    EXPECT_EQ(openedTitles, QStringList({QStringLiteral("小编推荐")}));

    home()->rightButton()->setHidden(true);   // as the list leaves it when the bar still holds it
    auto* back = qobject_cast<ui::Button*>(list->navigationItem()->leftBarButtonItem()->customView());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->titleForState(ui::ControlStateNormal), QStringLiteral("精选"));
    tap(back);
    EXPECT_EQ(homeNavigation()->topViewController(), home());
    // Coming back to home must unhide the right button the list had hidden.
    EXPECT_FALSE(home()->rightButton()->isHidden());
}

TEST_F(HomeUi, TheSettingsButtonOpensTheSettingsAndShowsTheActivityMark) {
    // Set before the tab opens, so the settings button is built with exactly one mark image at
    // (25, 2).
    AppGlobal::updateSettingValueWithKey(QStringLiteral("YES"), QStringLiteral("HasNewsActivity"));
    openHome();
    ui::Button* setting = home()->settingButton();
    ASSERT_TRUE(setting);
    int marks = 0;
    for (ui::View* v : setting->subviews()) {
        auto* mark = qobject_cast<ui::ImageView*>(v);
        marks += mark && mark->image() == ui::Image::named(QStringLiteral("settingnews.png")) && mark->frame().topLeft() == QPointF(25, 2);
    }
    EXPECT_EQ(marks, 1);
    tap(setting);
    // Accepts the settings navigation controller whether the tab window or the home controller
    // presented it.
    auto* presented = dynamic_cast<ui::NavigationController*>(master->presentedViewController()
                                                                   ? master->presentedViewController()
                                                                   : home()->presentedViewController());
    ASSERT_TRUE(presented);
    EXPECT_TRUE(dynamic_cast<SettingController*>(presented->topViewController()));
}

TEST_F(HomeUi, WithoutTheLotteryTheRightButtonStartsTheScanner) {
    QList<ui::ViewController*> scans;
    // The route hook records each presenter instead of opening a scanner, so the test can check
    // that home presented it.
    screenRoutes().showQRScanner = [&scans](ui::ViewController* presenter) { scans.append(presenter); };
    openHome();
    ui::Button* right = home()->rightButton();
    ASSERT_TRUE(right);
    // Tag 1 marks the QR variant of the right button.
    EXPECT_EQ(right->tag(), 1);
    EXPECT_EQ(right->imageForState(ui::ControlStateNormal), ui::Image::named(QStringLiteral("QCcode.png")));
    tap(right);
    EXPECT_EQ(scans, QList<ui::ViewController*>({home()}));
}

// With the game status on when the tab opens, the right button is built as the lottery button. Its
// tap checks the game status at tap time, so switching the status off later sends taps to the
// scanner while the button stays as built.
TEST_F(HomeUi, TheLotteryButtonIsChosenOnceAndItsTapFollowsTheGameStatus) {
    int lotteries = 0;
    // The first callback counts lottery screens shown; the second runs any completion at once.
    LotteryCenter::setLotteryScreens([&lotteries](LotteryCenter&) { ++lotteries; }, [](std::function<void()> done) {
        if (done) done();
    });
    QList<ui::ViewController*> scans;
    screenRoutes().showQRScanner = [&scans](ui::ViewController* presenter) { scans.append(presenter); };
    LotteryCenter::setGameStatus(true);
    openHome();
    ui::Button* right = home()->rightButton();
    ASSERT_TRUE(right);
    // Any tag other than 1 means the lottery variant.
    EXPECT_NE(right->tag(), 1);
    EXPECT_EQ(right->frame().size(), QSizeF(44, 44));
    ui::ImageView* animated = nullptr;
    ui::ImageView* flag = nullptr;
    for (ui::View* v : right->subviews()) {
        auto* image = qobject_cast<ui::ImageView*>(v);
        if (image && !image->animationImages().isEmpty()) animated = image;
        if (image && image->image() == ui::Image::named(QStringLiteral("flag_NEW.png"))) flag = image;
    }
    ASSERT_TRUE(animated);
    ASSERT_TRUE(flag);
    EXPECT_EQ(animated->frame(), QRectF(20, 12, 20, 20));
    EXPECT_EQ(flag->frame(), QRectF(0, 6, 24, 11));
    // Ten frames over one second. Frame 4 is compared by name to check that the frames are in
    // order.
    EXPECT_EQ(animated->animationImages().size(), 10);
    EXPECT_EQ(animated->animationImages()[4], ui::Image::named(QStringLiteral("lottery_icon_4.png")));
    EXPECT_EQ(animated->animationDuration(), 1.0);
    EXPECT_TRUE(animated->isAnimating());
    tap(right);
    EXPECT_EQ(lotteries, 1);
    EXPECT_TRUE(scans.isEmpty());
    // The lottery ended later: the same button now starts the scanner.
    LotteryCenter::setGameStatus(false);
    tap(right);
    EXPECT_EQ(lotteries, 1);
    EXPECT_EQ(scans.size(), 1);
}

// A section cell bound from a cached block, offline so nothing else reaches it.
class SectionLayout : public HomeTest {
protected:
    // Writes a block with the given numbers of apps and pictures under the section's cache key,
    // goes offline, and binds a new cell from layout, so the cell can only read that cache. App
    // IDs start at 700 and picture IDs at 800. Picture 0 has Type 1 and the rest Type 2, which the
    // tap test relies on. The caller deletes the returned cell.
    RecommendListCell* cellWith(int type, int apps, int pictures, const QString& longName = QString()) {
        QJsonArray appList;
        for (int i = 0; i < apps; ++i) {
            appList.append(QJsonObject{{QStringLiteral("ID"), 700 + i},
                                       {QStringLiteral("Name"), i == 0 && !longName.isNull() ? longName : QStringLiteral("游戏%1").arg(i)},
                                       {QStringLiteral("Icon"), QStringLiteral("http://127.0.0.1:9/i%1.png").arg(i)},
                                       {QStringLiteral("Size"), 10.5}});
        }
        QJsonArray images;
        for (int i = 0; i < pictures; ++i) {
            images.append(QJsonObject{{QStringLiteral("ID"), 800 + i},
                                      {QStringLiteral("Url"), QStringLiteral("http://127.0.0.1:9/p%1.png").arg(i)},
                                      {QStringLiteral("Type"), i == 0 ? QStringLiteral("1") : QStringLiteral("2")}});
        }
        KVDataCacheManager::sharedManager().storeData(
            jsonOf(QJsonObject{{QStringLiteral("Apps"), appList}, {QStringLiteral("Images"), images}}),
            QStringLiteral("AdvertisingAppListViewCache%1").arg(type));
        setOnline(false);
        RecommendListCell* cell = RecommendListCell::loadFromLayout();
        cell->setCellType(type);
        cell->loadData();
        return cell;
    }
    // A grid row is as high as its tallest item. Indices past the item count are skipped, so a
    // short row measures only the items it has, and an empty range gives 0.
    static qreal rowHeight(RecommendListCell* cell, int first, int last) {
        qreal h = 0;
        const QList<ui::View*> items = cell->itemViews();
        for (int i = first; i <= last && i < items.size(); ++i) h = std::max(h, items[i]->frame().height());
        return h;
    }
};

TEST_F(SectionLayout, ElevenAppsAndThreePicturesShowEightItemsInTwoRowsAndTwoPictures) {
    RecommendListCell* cell = cellWith(1, 11, 3);
    const QList<ui::View*> items = cell->itemViews();
    ASSERT_EQ(items.size(), 8);
    // Four 65-wide items across 320 points with five equal gaps: (320 - 260) / 5 = 12.
    const qreal gap = (320 - 4 * 65) / 5.0;
    EXPECT_EQ(items[0]->frame().topLeft(), QPointF(gap, 0));
    // Item 3 starts after three items and four gaps: 195 + 48 = 243.
    EXPECT_EQ(items[3]->frame().topLeft(), QPointF(65 * 3 + gap * 4, 0));
    // Item 4 starts the second row, placed at the first row's height.
    EXPECT_EQ(items[4]->frame().topLeft(), QPointF(gap, rowHeight(cell, 0, 3)));
    const QList<ui::ImageView*> pictures = cell->pictureViews();
    ASSERT_EQ(pictures.size(), 2);
    // Only two picture views are made for three pictures; the second one sits at x 166, 142 by 65.
    EXPECT_EQ(pictures[1]->frame(), QRectF(166, 5, 142, 65));
    EXPECT_FALSE(cell->adContainer->isHidden());
    const qreal rows = rowHeight(cell, 0, 3) + rowHeight(cell, 4, 7);
    // The separator sits 14 below the rows, which start 30 from the top, and the ad container 12
    // below that. With 200 points of rows: separator at 244, container at 256, cell height 82 +
    // 200 + 56 = 338.
    EXPECT_EQ(cell->adContainersep->frame(), QRectF(0, 30 + rows + 14, 320, 0.5));
    EXPECT_EQ(cell->adContainer->frame().y(), 30 + rows + 14 + 12);
    EXPECT_EQ(cell->cellHeight(), 82 + rows + 30 + 26);
    delete cell;
}

TEST_F(SectionLayout, ThreeAppsWithoutPicturesMakeOneRowAndTheLastSectionIsTwentyHigher) {
    for (int type : {1, 3}) {
        RecommendListCell* cell = cellWith(type, 3, 0);
        ASSERT_EQ(cell->itemViews().size(), 3);
        EXPECT_TRUE(cell->adContainer->isHidden());
        const qreal row = rowHeight(cell, 0, 2);
        EXPECT_EQ(row, cell->itemViews()[0]->frame().height());
        // With no pictures the height is the row plus 56, and section 3 adds 20 more.
        EXPECT_EQ(cell->cellHeight(), row + 30 + 26 + (type == 3 ? 20 : 0)) << type;
        delete cell;
    }
}

TEST_F(SectionLayout, ALongNameIsCutToTwoLinesAndSizesAreCountedIn64Bits) {
    RecommendListCell* cell = cellWith(2, 1, 0, QStringLiteral("一个名字非常非常非常非常长的游戏名字要占三行以上才行"));
    auto* item = qobject_cast<RecommendListCellItem*>(cell->itemViews().value(0));
    ASSERT_TRUE(item);
    // A name too long for two lines is cut to a 30-high title. That gives a 119-high item with the
    // size label at y 108.
    EXPECT_EQ(item->titleView()->frame().height(), 30);
    EXPECT_EQ(item->itemHeight(), 119);
    EXPECT_EQ(item->sizeView()->frame().y(), 108);
    delete cell;

    const struct {
        double megabytes;
        const char* text;
    } sizes[] = {{10.5, "10.50 MB"}, {1000.0, "1000.00 MB"}, {2048.0, "2.00 GB"}, {5000.0, "4.88 GB"}, {-3, "0.00 KB"}};
    for (const auto& s : sizes)
        EXPECT_EQ(RecommendListCellItem::sizeText(s.megabytes), QString::fromLatin1(s.text)) << s.megabytes;
}

TEST_F(SectionLayout, PicturesOpenAppsOrAlbumsAndItemsOpenApps) {
    // Builds the tab window by hand instead of through openHome. The home's own section 1 is then
    // bound again from the block that cellWith writes (cellWith also turns the network off).
    master = new MasterViewController();
    window()->makeKeyAndVisible();
    window()->setRootViewController(master);
    settle();
    RecommendListCell* cell = section(1);
    ASSERT_TRUE(cell);
    RecommendListCell* bound = cellWith(1, 2, 2);
    // The home's own first section, bound from the same cached block.
    cell->loadData();
    ASSERT_EQ(cell->pictureViews().size(), 2);
    // Picture 0 (Type 1) opens app 800 directly. Picture 1 (Type 2) opens album 801 with origin
    // home and pushes an album screen onto the home navigation.
    cell->ItemTapped(cell->pictureViews()[0]);
    EXPECT_EQ(openedIds, QList<qint64>({800}));
    cell->ItemTapped(cell->pictureViews()[1]);
    settle();
    EXPECT_EQ(openedAlbums, QStringList({QStringLiteral("801")}));
    EXPECT_EQ(albumOrigins, QStringList({QStringLiteral("home")}));
    ASSERT_EQ(pushedAlbumScreens.size(), 1);
    EXPECT_EQ(homeNavigation()->topViewController(), pushedAlbumScreens[0].data());
    // Item 1 is the app with ID 701. An item tap passes the fixed title compared below, not a list
    // title.
    cell->ItemTapped(cell->itemViews()[1]);
    EXPECT_EQ(openedIds, QList<qint64>({800, 701}));
    EXPECT_EQ(openedTitles.last(), QStringLiteral("返回"));
    // bound only served to write the cache; cellWith hands the cell over, so the test deletes it.
    delete bound;
}

}  // namespace
