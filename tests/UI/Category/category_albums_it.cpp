// Albums against the stand-in portal: the filter and its requests with a cached page per filter, the
// pager by the reply's length, keeping from a card, bad replies, and the album detail from each origin.
#include <QUrlQuery>
#include <gtest/gtest.h>

#include "CategoryFixture.h"

namespace {

using namespace categorytest;
using testsupport::PortalSim;
using testsupport::waitUntil;

// Decodes a URL-encoded form body as UTF-8 and reads one field from it. A missing field gives an
// empty string, which the canned answer below treats as "not page 1".
QString formValue(const QByteArray& form, const QString& name) {
    return QUrlQuery(QString::fromUtf8(form)).queryItemValue(name);
}

// Opens the category tab and waits for the first album list. It then taps segment 1 and clears the
// portal log, so each test's request checks see only the requests that test causes.
class AlbumsIt : public CategoryTest {
protected:
    void SetUp() override {
        CategoryTest::SetUp();
        ASSERT_TRUE(sim.isRunning());
        openCategoryTab();
        // Both conditions are needed because a non-empty list can be the cached page while its
        // request is still running, as the first test shows.
        ASSERT_TRUE(waitUntil([&] { return !albums()->listData().isEmpty() && !albums()->isRequesting(); }, 10000));
        tap(pages()->segmentedBar()->segmentButton(1));
        // Clearing here drops the setup's own requests, so albumRequests() starts empty in every
        // test.
        sim.clearLog();
    }
    // The filter label at an index of the open menu.
    void chooseFilter(int index) {
        // A tap on the first label is what opens a closed menu, as in the first test. It is tapped
        // only when the menu is closed, and the assert below makes sure the menu is open before
        // the pick.
        AlbumHeaderView* header = albums()->headerView();
        if (!header->unfold())
            tap(header->arrLabels().first());
        ASSERT_TRUE(header->unfold());
        tap(header->arrLabels().value(index));
    }
    // Turns each logged Subjectbyjson.ashx request into "category/type/currentPage", in log order.
    // For example, the first page of filter 4 reads "2/0/1".
    QStringList albumRequests() const {
        QStringList out;
        for (const QJsonValue& v : sim.requestsTo(QStringLiteral("Subjectbyjson.ashx")))
            out.append(PortalSim::fieldValue(v.toObject(), QStringLiteral("category")) + QLatin1Char('/') +
                       PortalSim::fieldValue(v.toObject(), QStringLiteral("type")) + QLatin1Char('/') +
                       PortalSim::fieldValue(v.toObject(), QStringLiteral("currentPage")));
        return out;
    }
    // Names of the albums in the list, in order. Comparing two snapshots tells which page is
    // showing.
    static QStringList names() {
        QStringList out;
        for (const auto& a : albums()->listData()) out.append(a->Name);
        return out;
    }

    // Every request of these tests goes to this simulator. Its request log and its faults are what
    // the tests read and set.
    PortalSim sim;
};

TEST_F(AlbumsIt, TheFilterAsksItsPairAndKeepsAPageOfItsOwn) {
    // The unfiltered names and cached page are kept so the test can check that a filter change
    // leaves both as they were.
    const QStringList all = names();
    const QByteArray allPage = KVDataCacheManager::sharedManager().dataFromKey(QStringLiteral("category_Album"));
    ASSERT_FALSE(allPage.isEmpty());
    // Closed, only the chosen title shows; open, all five, the chosen one blue.
    AlbumHeaderView* header = albums()->headerView();
    tap(header->arrLabels().first());
    ASSERT_TRUE(header->unfold());
    EXPECT_EQ(header->arrLabels().value(4)->text(), QStringLiteral("软件合辑"));
    // The chosen label is blue (0x00c0ff) and the others are gray (0x848484).
    EXPECT_EQ(header->arrLabels().value(0)->textColor(), QColor(0x00, 0xc0, 0xff));
    EXPECT_EQ(header->arrLabels().value(1)->textColor(), QColor(0x84, 0x84, 0x84));

    // Picking a label folds the menu and moves its title into the first label, the only one shown
    // while closed.
    tap(header->arrLabels().value(4));
    EXPECT_FALSE(header->unfold());
    EXPECT_EQ(header->arrLabels().first()->text(), QStringLiteral("软件合辑"));
    // The cards of the first filter go at once.
    EXPECT_TRUE(albums()->listData().isEmpty());
    // The list empties at once on a change, so the end of the request is what marks the new page's
    // arrival.
    ASSERT_TRUE(waitUntil([&] { return !albums()->isRequesting(); }, 10000));
    EXPECT_EQ(albumRequests(), QStringList{QStringLiteral("2/0/1")});
    EXPECT_NE(names(), all);
    EXPECT_EQ(albums()->tableView()->numberOfRowsInSection(0), albums()->listData().size());
    // The unfiltered page keeps its key. The filtered page goes under its own key, with category 2
    // and type 0 appended.
    EXPECT_EQ(KVDataCacheManager::sharedManager().dataFromKey(QStringLiteral("category_Album")), allPage);
    EXPECT_FALSE(KVDataCacheManager::sharedManager().dataFromKey(QStringLiteral("category_Album_2_0")).isEmpty());

    // The same filter again sends nothing.
    chooseFilter(4);
    // spinFor leaves time for a request to go out, since the check is that none does.
    testsupport::spinFor(200);
    EXPECT_EQ(albumRequests().size(), 1);

    // Back to the first filter: its own cached page shows until its reply.
    sim.setFault({{"path", "Subjectbyjson.ashx"}, {"delayMs", 500}, {"count", 1}});
    // The 500 ms delay applies to one request only. It holds back the reply, so the names checked
    // next come from the default filter's cached page.
    chooseFilter(0);
    EXPECT_EQ(names(), all);
    ASSERT_TRUE(waitUntil([&] { return !albums()->isRequesting(); }, 10000));
    // The log now holds filter 4's page, then the default filter's first page, "1/0/1".
    EXPECT_EQ(albumRequests(), (QStringList{QStringLiteral("2/0/1"), QStringLiteral("1/0/1")}));
    EXPECT_EQ(names(), all);
}

TEST_F(AlbumsIt, StartingADragClosesTheMenuWithoutChangingTheFilter) {
    AlbumHeaderView* header = albums()->headerView();
    tap(header->arrLabels().first());
    ASSERT_TRUE(header->unfold());
    // The table's drag callback is called directly, as a real drag would trigger it, while the
    // menu is open.
    albums()->scrollViewWillBeginDragging(albums()->tableView());
    settle();
    EXPECT_FALSE(header->unfold());
    // The title stays "全部合辑", the default filter, and no request follows.
    EXPECT_EQ(header->arrLabels().first()->text(), QStringLiteral("全部合辑"));
    testsupport::spinFor(200);
    EXPECT_TRUE(albumRequests().isEmpty());
}

TEST_F(AlbumsIt, KeepingFromACardReachesTheFavouritesAndKeptElsewhereShowsOnTheCard) {
    AlbumCell* card = albums()->tableView()->views().first();
    const std::shared_ptr<AppSubjects> album = card->album();
    ASSERT_TRUE(album);
    EXPECT_EQ(card->btnKeep->imageForState(ui::ControlStateNormal), ui::Image::named(QStringLiteral("category_album_keep")));
    // Tapping the keep button keeps the album, switches the icon to the "_ed" image and adds one
    // favourite with the same ID. No detail screen is pushed.
    tap(card->btnKeep);
    EXPECT_TRUE(album->isKeeped);
    EXPECT_EQ(card->btnKeep->imageForState(ui::ControlStateNormal), ui::Image::named(QStringLiteral("category_album_keep_ed")));
    ASSERT_EQ(favourites()->albums().size(), 1);
    EXPECT_EQ(favourites()->albums().first()->ID, album->ID);
    EXPECT_EQ(top<CategoryAlbumDetailVC>(), nullptr);

    // Another record of the second album, kept elsewhere, marks its card through the notification.
    const std::shared_ptr<AppSubjects> second = albums()->listData().value(1);
    ASSERT_TRUE(second);
    // albumRecord builds a separate record with the same ID and name. The card's own record
    // turning kept shows the change arrives through the notification, not through shared state.
    AppGlobal::addAlbum(albumRecord(second->ID, second->Name));
    EXPECT_TRUE(second->isKeeped);
    EXPECT_EQ(albums()->tableView()->views().value(1)->btnKeep->imageForState(ui::ControlStateNormal),
              ui::Image::named(QStringLiteral("category_album_keep_ed")));

    // A tap elsewhere on the card opens the album from "album".
    tapAt(card->convertPointToView(QPointF(100, 120), nullptr));
    // The tap at (100,120) in the card's coordinates misses the keep button and opens the detail.
    // Because the album is now kept, the detail's bar reads "已收藏".
    auto* detail = top<CategoryAlbumDetailVC>();
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->album(), album);
    EXPECT_EQ(detail->from(), QStringLiteral("album"));
    EXPECT_EQ(barTitle(detail->btnKeep()), QStringLiteral("已收藏"));
}

// One bad-reply case: a test name and the fault fields. The test adds the path itself, so each
// fault hits only the album endpoint.
struct BadAlbums {
    const char* name;
    QJsonObject fault;
};

class AlbumsBadReplyIt : public AlbumsIt, public ::testing::WithParamInterface<BadAlbums> {};

TEST_P(AlbumsBadReplyIt, ARefreshThatFailsKeepsTheCardsAndTheCachedPage) {
    const QStringList before = names();
    const QByteArray page = KVDataCacheManager::sharedManager().dataFromKey(QStringLiteral("category_Album"));
    QJsonObject fault = GetParam().fault;
    fault.insert(QStringLiteral("path"), QStringLiteral("Subjectbyjson.ashx"));
    sim.setFault(fault);
    // The refresh is started through the table's delegate call, as a pull would start it.
    albums()->extendedTableDidTriggerRefresh(albums()->tableView());
    ASSERT_TRUE(waitUntil([&] { return !albums()->isRequesting(); }, 10000));
    EXPECT_EQ(names(), before);
    EXPECT_EQ(KVDataCacheManager::sharedManager().dataFromKey(QStringLiteral("category_Album")), page);
    // currentPage stays 1, so the failed refresh neither moved nor reset the page count.
    EXPECT_EQ(albums()->currentPage(), 1);
    // The cards are still page 1, so the next page asked afterwards is page 2 of the good list.
    sim.clearFaults();
    albums()->extendedTableDidTriggerLoadNextPage(albums()->tableView());
    ASSERT_TRUE(waitUntil([&] { return !albums()->isRequesting(); }, 10000));
    // "1/0/2" is category 1, type 0, page 2: the second page of the default filter.
    EXPECT_EQ(albumRequests().last(), QStringLiteral("1/0/2"));
}

// The lambda gives each instance its case's name field, such as ServerError or Malformed.
INSTANTIATE_TEST_SUITE_P(Faults, AlbumsBadReplyIt,
                         ::testing::Values(BadAlbums{"ServerError", {{"errorStatus", 503}}},
                                           BadAlbums{"Malformed", {{"malformedBody", true}}}),
                         [](const ::testing::TestParamInfo<BadAlbums>& info) { return std::string(info.param.name); });

// Album detail from each origin: back title, keep button, and what a row opens.
struct Origin {
    // Test name suffix for this case.
    const char* name;
    // The origin string passed to makeAlbumDetail. It is unused when fromAppDetail is set.
    const char* from;
    // Chooses makeAlbumDetailFromAppDetail, which takes no origin string.
    bool fromAppDetail;
    // Expected left bar title. An empty string means no left button at all.
    const char* back;
    // Whether a right keep button is expected.
    bool keep;
};

class AlbumDetailOriginIt : public AlbumsIt, public ::testing::WithParamInterface<Origin> {};

TEST_P(AlbumDetailOriginIt, BackTitleKeepButtonAndRows) {
    const Origin& o = GetParam();
    const std::shared_ptr<AppSubjects> listed = albums()->listData().first();
    // The home tab knows only the album's ID.
    std::shared_ptr<AppSubjects> album = listed;
    // From "home", a fresh record holding only the ID is used. The name and description must then
    // come from the reply.
    if (QString::fromLatin1(o.from) == QLatin1String("home")) {
        album = std::make_shared<AppSubjects>();
        album->ID = listed->ID;
    }
    ui::ViewController* screen = o.fromAppDetail ? screenRoutes().makeAlbumDetailFromAppDetail(album)
                                                 : screenRoutes().makeAlbumDetail(album, QString::fromLatin1(o.from));
    tabNavigation()->pushViewController(screen, false);
    settle();
    auto* detail = top<CategoryAlbumDetailVC>();
    ASSERT_TRUE(detail);
    ui::BarButtonItem* left = detail->navigationItem()->leftBarButtonItem();
    if (*o.back)
        EXPECT_EQ(barTitle(left), QString::fromUtf8(o.back));
    else
        EXPECT_EQ(left, nullptr);
    EXPECT_EQ(detail->navigationItem()->rightBarButtonItem() != nullptr, o.keep);
    ASSERT_TRUE(waitUntil([&] { return !detail->listData().isEmpty() && !detail->isRequesting(); }, 10000));
    // Exactly one detail request is sent, and its SubjectId is the listed album's ID whichever
    // record was passed in.
    const QJsonArray asked = sim.requestsTo(QStringLiteral("SubjectDetailbyjson.ashx"));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(PortalSim::fieldValue(asked[0].toObject(), QStringLiteral("SubjectId")), listed->ID);
    // The header and the title are complete, from the record or from the reply.
    EXPECT_EQ(detail->titleView()->text(), listed->Name);
    EXPECT_FALSE(detail->headerView()->description->text().isEmpty());

    // From the app detail, a tap on row 0 pushes a FakeDetail with that app. From every other
    // origin, the app goes to shownApps under the title "合辑", whatever the origin.
    tap(detail->listTable()->cellForRowAtIndexPath(ui::IndexPath(0, 0)));
    if (o.fromAppDetail) {
        auto* pushed = top<FakeDetail>();
        ASSERT_TRUE(pushed);
        EXPECT_EQ(pushed->app, detail->listData().first());
        EXPECT_TRUE(shownApps.isEmpty());
    } else {
        ASSERT_EQ(shownApps.size(), 1);
        EXPECT_EQ(shownApps.first(), detail->listData().first());
        EXPECT_EQ(shownTitles.first(), QStringLiteral("合辑"));
    }
}

// "home" and the app detail give no keep button. The unknown origin "elsewhere" gives no back
// button but keeps the keep button.
INSTANTIATE_TEST_SUITE_P(Origins, AlbumDetailOriginIt,
                         ::testing::Values(Origin{"Card", "album", false, "合辑", true},
                                           Origin{"Favourites", "favorite", false, "收藏", true},
                                           Origin{"Home", "home", false, "精选", false},
                                           Origin{"AppDetail", "", true, "详情", false},
                                           Origin{"Unknown", "elsewhere", false, "", true}),
                         [](const ::testing::TestParamInfo<Origin>& info) { return std::string(info.param.name); });

// Keeping twice from the detail's bar button toggles the title 收藏 → 已收藏 → 收藏 and the favourites
// count 1 → 0. The first card's album, the record handed to the detail, ends unkept.
TEST_F(AlbumsIt, KeepThenUnkeepFromTheDetail) {
    const std::shared_ptr<AppSubjects> album = albums()->listData().first();
    tabNavigation()->pushViewController(new CategoryAlbumDetailVC(album, QStringLiteral("album")), false);
    settle();
    auto* detail = top<CategoryAlbumDetailVC>();
    ASSERT_TRUE(detail);
    EXPECT_EQ(barTitle(detail->btnKeep()), QStringLiteral("收藏"));
    tap(barButton(detail->btnKeep()));
    EXPECT_EQ(barTitle(detail->btnKeep()), QStringLiteral("已收藏"));
    ASSERT_EQ(favourites()->albums().size(), 1);
    tap(barButton(detail->btnKeep()));
    EXPECT_EQ(barTitle(detail->btnKeep()), QStringLiteral("收藏"));
    EXPECT_TRUE(favourites()->albums().isEmpty());
    EXPECT_FALSE(albums()->tableView()->views().first()->album()->isKeeped);
}

TEST_F(AlbumsIt, AnAlbumDetailGoneWithItsRequestRunningHearsNothing) {
    // The 800 ms delay keeps the detail request running while the screen is popped.
    sim.setFault({{"path", "SubjectDetailbyjson.ashx"}, {"delayMs", 800}});
    tabNavigation()->pushViewController(
        new CategoryAlbumDetailVC(albumRecord(QStringLiteral("201"), QStringLiteral("一个名字很长很长很长很长很长很长很长的合辑")),
                                  QStringLiteral("album")),
        false);
    settle();
    QPointer<CategoryAlbumDetailVC> detail = top<CategoryAlbumDetailVC>();
    ASSERT_TRUE(detail);
    ASSERT_TRUE(detail->isRequesting());
    // The long name runs from right to left: as wide as its text, moving towards minus its width.
    const QRectF running = detail->titleView()->frame();
    // The frame already holds the scroll's end point: a label as wide as the long name, more than
    // 195, placed one full width left of x = 0.
    EXPECT_GT(running.width(), 195);
    EXPECT_EQ(running.x(), -running.width());
    EXPECT_TRUE(ui::isAnimating(detail->titleView()));
    // QPointer turns null when its object is destroyed. This shows that the title label goes away
    // together with the screen.
    QPointer<ui::Label> title = detail->titleView();
    tabNavigation()->popViewController(false);
    settle();
    ASSERT_TRUE(waitUntil([&] { return detail.isNull(); }, 3000));
    EXPECT_TRUE(title.isNull());
    // 1200 ms outlasts the 800 ms delay, so the late reply arrives after both the screen and its
    // label are gone.
    testsupport::spinFor(1200);
    settle(200);
    // Reaching this line without a crash is the whole check.
    SUCCEED();
}

// Exact album pages the stand-in portal does not give: the pager follows the reply's length.
class AlbumPagesCannedIt : public CategoryTest {};

// Builds count albums with IDs from 300 upward. The first withoutApps of them have AppCount 0 and
// the rest 5, so albumsJson(10, 1) gives ten albums with ID 300 empty.
QByteArray albumsJson(int count, int withoutApps) {
    QJsonArray out;
    for (int i = 0; i < count; ++i)
        out.append(QJsonObject{{QStringLiteral("ID"), QString::number(300 + i)}, {QStringLiteral("Name"), QStringLiteral("合辑%1").arg(i)},
                               {QStringLiteral("AppCount"), i < withoutApps ? 0 : 5}});
    return QJsonDocument(out).toJson(QJsonDocument::Compact);
}

// Page 1 holds 10 albums and later pages hold 9, each with one empty album. The list shows 9, then
// 17 (8 more), so empty albums are dropped. The pager follows the reply's length: 10 keeps it on,
// 9 turns it off.
TEST_F(AlbumPagesCannedIt, TenAlbumsWithOneEmptyShowNineCardsAndKeepThePagerNineTurnItOff) {
    CannedPortal portal;
    portal.answer = [](const QString& endpoint, const QByteArray& form) -> QByteArray {
        if (endpoint == QLatin1String("Subjectbyjson.ashx"))
            return albumsJson(formValue(form, QStringLiteral("currentPage")) == QLatin1String("1") ? 10 : 9, 1);
        if (endpoint == QLatin1String("SubjectDetailbyjson.ashx")) {
            QJsonArray apps;
            // The detail's pageindex "1" gets 10 apps and any other page gets 9, which makes 19
            // after two pages.
            const int n = formValue(form, QStringLiteral("pageindex")) == QLatin1String("1") ? 10 : 9;
            for (int i = 0; i < n; ++i) apps.append(QJsonObject{{QStringLiteral("ID"), 700 + i}});
            return QJsonDocument(QJsonObject{{QStringLiteral("AppItems"), apps}, {QStringLiteral("Name"), QStringLiteral("来自回复")},
                                             {QStringLiteral("Description"), QStringLiteral("回复里的介绍")}})
                .toJson(QJsonDocument::Compact);
        }
        // Any other endpoint is answered with an empty JSON array.
        return "[]";
    };
    openCategoryTab();
    ASSERT_TRUE(waitUntil([&] { return !albums()->listData().isEmpty() && !albums()->isRequesting(); }, 10000));
    EXPECT_EQ(albums()->listData().size(), 9);
    EXPECT_TRUE(albums()->tableView()->supportPager());
    albums()->extendedTableDidTriggerLoadNextPage(albums()->tableView());
    ASSERT_TRUE(waitUntil([&] { return albums()->listData().size() == 17 && !albums()->isRequesting(); }, 10000));
    EXPECT_FALSE(albums()->tableView()->supportPager());
    EXPECT_EQ(albums()->tableView()->cells().size(), 17);

    // The album detail: 10 apps keep the pager, 9 turn it off; an album known by ID only takes its name.
    auto album = std::make_shared<AppSubjects>();
    album->ID = QStringLiteral("300");
    tabNavigation()->pushViewController(new CategoryAlbumDetailVC(album, QStringLiteral("home")), false);
    settle();
    auto* detail = top<CategoryAlbumDetailVC>();
    ASSERT_TRUE(detail);
    // A record known only by ID starts with an empty title. It takes "来自回复" from the reply's Name.
    EXPECT_TRUE(detail->titleView()->text().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return detail->listData().size() == 10 && !detail->isRequesting(); }, 10000));
    EXPECT_TRUE(detail->listTable()->supportPager());
    EXPECT_EQ(detail->titleView()->text(), QStringLiteral("来自回复"));
    EXPECT_EQ(detail->headerView()->description->text(), QStringLiteral("回复里的介绍"));
    // The second detail page brings 9 apps, 19 in all, and because it is short it turns the pager
    // off.
    detail->extendedTableDidTriggerLoadNextPage(detail->listTable());
    ASSERT_TRUE(waitUntil([&] { return detail->listData().size() == 19 && !detail->isRequesting(); }, 10000));
    EXPECT_FALSE(detail->listTable()->supportPager());
}

}  // namespace
