// The banner carousel: its 3.5-s steps on the manual clock, the restart after a swipe, binding from the
// cached copy and from replies (a shorter one leaves no stale page, a bad one changes nothing), and taps.
#include <gtest/gtest.h>

#include "ListFixture.h"
#include "Platform/Ui/NavigationController.h"
#include "UI/List/scorllAdvertisingView.h"

namespace {

using namespace listtest;

// Builds an "Images" reply with one entry per type, in order: {1, 2, 3} gives IDs 500, 501 and 502
// with types 1, 2 and 3, so a page's tag is 500 plus its index.
QJsonObject bannerReply(const QList<int>& types) {
    QJsonArray images;
    for (int i = 0; i < types.size(); ++i) {
        images.append(QJsonObject{{QStringLiteral("ID"), 500 + i},
                                  {QStringLiteral("Url"), QStringLiteral("http://127.0.0.1:9/banner/%1.png").arg(i)},
                                  {QStringLiteral("Type"), types[i]}});
    }
    return QJsonObject{{QStringLiteral("Images"), images}};
}

class BannerTest : public ListTest {
protected:
    // The bare root sits inside a navigation controller that becomes the window's root, so the
    // album screen a banner tap pushes has a stack to land on.
    void SetUp() override {
        ListTest::SetUp();
        root = new ui::ViewController();
        navigation = new ui::NavigationController(root);
        window()->makeKeyAndVisible();
        window()->setRootViewController(navigation);
        settle();
    }
    // A banner bound from its cached copy; its own request goes to `server`.
    scorllAdvertisingView* bannerFromCache(const QList<int>& types, FixedReplyServer& server) {
        KVDataCacheManager::sharedManager().storeData(jsonOf(bannerReply(types)),
                                                      QString::fromLatin1(scorllAdvertisingView::kHomeCacheKey));
        ApiHostOverride host(server.host());
        auto* banner = new scorllAdvertisingView(QRectF(0, 0, 320, scorllAdvertisingView::kHeight));
        root->view()->addSubview(banner);
        banner->loadRemoteData();
        return banner;
    }
    // Pages are 320 wide, so an offset of 640 reads as page 2; a fraction means a step is still
    // animating.
    static qreal pageShown(scorllAdvertisingView* banner) { return banner->scroll()->contentOffset().x() / 320; }

    ui::ViewController* root = nullptr;
    ui::NavigationController* navigation = nullptr;
};

TEST_F(BannerTest, ThreePicturesStepEveryThreeAndAHalfSecondsAndWrapWithoutAnimation) {
    FixedReplyServer silent(500, "x");
    scorllAdvertisingView* banner = bannerFromCache({1, 1, 1}, silent);
    ASSERT_EQ(banner->PAGENUM(), 3);
    ASSERT_EQ(banner->pages().size(), 3);
    // Three pages of 320 give a 960-wide strip, and page 1 starts at x 320.
    EXPECT_EQ(banner->scroll()->contentSize(), QSizeF(960, 143));
    EXPECT_EQ(banner->pages()[1]->frame(), QRectF(320, 0, 320, 143));
    EXPECT_EQ(banner->pages()[1]->idyype(), QStringLiteral("1"));
    EXPECT_EQ(banner->pages()[1]->tag(), 501);

    // The timer fires at exactly 3500 ms: one millisecond short leaves the count at 0.
    advance(3499);
    EXPECT_EQ(banner->timeCount(), 0);
    advance(1);
    EXPECT_EQ(banner->timeCount(), 1);
    EXPECT_LT(pageShown(banner), 1) << "the step is animated";
    settle(600);
    EXPECT_EQ(pageShown(banner), 1);
    // The arithmetic counts settle(600) as 608 ms, so the clock stands at 4108, the second step
    // fires at 7000, and the clock stands at 7608 once that step settles.
    advance(3500 - 608);
    settle(600);
    EXPECT_EQ(banner->timeCount(), 2);
    EXPECT_EQ(pageShown(banner), 2);
    // The fourth step jumps back at once.
    advance(10500 - 7608 - 1);
    EXPECT_EQ(banner->timeCount(), 2);
    advance(1);
    // The page is checked at once with no settle, so the wrap to page 0 must be immediate rather
    // than animated.
    EXPECT_EQ(banner->timeCount(), 0);
    EXPECT_EQ(pageShown(banner), 0);
}

// With a single page the timer keeps running, but every tick leaves both the count and the offset
// at 0.
TEST_F(BannerTest, OnePictureStaysOnItsPage) {
    FixedReplyServer silent(500, "x");
    scorllAdvertisingView* banner = bannerFromCache({1}, silent);
    for (int step = 0; step < 3; ++step) {
        advance(3500);
        settle(300);
        EXPECT_EQ(banner->timeCount(), 0);
        EXPECT_EQ(pageShown(banner), 0);
    }
    EXPECT_TRUE(banner->timerRunning());
}

TEST_F(BannerTest, ASwipeRestartsTheTimerFromThePageItLeft) {
    FixedReplyServer silent(500, "x");
    scorllAdvertisingView* banner = bannerFromCache({1, 1, 1}, silent);
    advance(2000);
    // A quick swipe to the left moves one page on.
    const QPointF start(280, 70 + banner->convertPointToView(QPointF(0, 0), nullptr).y());
    window()->touchDown(start);
    // Six moves of 30 px, one frame apart, make a quick 180 px swipe that carries the strip one
    // page on.
    for (int step = 1; step <= 6; ++step) {
        advance(ui::detail::kFrameMs);
        window()->touchMove(start - QPointF(step * 30, 0));
    }
    window()->touchUp(start - QPointF(180, 0));
    settle(1000);
    ASSERT_EQ(pageShown(banner), 1);
    // After a swipe the count follows the page the strip came to rest on.
    EXPECT_EQ(banner->timeCount(), 1);
    // 3.5 s after the bind nothing moves; 3.5 s after the swipe ended the strip goes on from page 1.
    advance(2500);
    EXPECT_EQ(banner->timeCount(), 1);
    advance(1000);
    settle(600);
    EXPECT_EQ(banner->timeCount(), 2);
    EXPECT_EQ(pageShown(banner), 2);
}

TEST_F(BannerTest, AShorterReplyLeavesNoStalePageAndABadOneChangesNothing) {
    // The cache holds three pictures, but the server replies with one.
    FixedReplyServer shorter(200, jsonOf(bannerReply({2})));
    scorllAdvertisingView* banner = bannerFromCache({1, 1, 1}, shorter);
    // The strip is moved to page 1 first, so rebinding with the shorter reply must also bring it
    // back to 0.
    advance(3500);
    settle(600);
    ASSERT_EQ(banner->timeCount(), 1);
    ASSERT_TRUE(testsupport::waitUntil([&] { return banner->PAGENUM() == 1; }));
    int pages = 0;
    // Counts the ADiconUIView pages actually left in the scroll view, so a page from the old
    // binding that is still attached would show up here.
    for (ui::View* v : banner->scroll()->subviews()) pages += qobject_cast<ADiconUIView*>(v) != nullptr;
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(banner->scroll()->contentSize().width(), 320);
    EXPECT_EQ(banner->timeCount(), 0);
    EXPECT_EQ(pageShown(banner), 0);
    // Pending writes are flushed before the cache is read, so the comparison sees the stored
    // reply.
    KVDataCacheManager::sharedManager().flushPendingWrites();
    EXPECT_EQ(QJsonDocument::fromJson(KVDataCacheManager::sharedManager().dataFromKey(
                  QString::fromLatin1(scorllAdvertisingView::kHomeCacheKey))).object(),
              bannerReply({2}));

    // Sends markup, an empty Images array and an empty body in turn. The page count, the timer and
    // the cached copy must stay as the good one-picture reply left them.
    for (const QByteArray& bad : {QByteArray("<html>oops</html>"), QByteArray("{\"Images\":[]}"), QByteArray()}) {
        FixedReplyServer server(200, bad);
        ApiHostOverride host(server.host());
        banner->loadRemoteData();
        // Waits until the request reaches the server, then spins 100 ms so the reply has been
        // handled before anything is checked.
        ASSERT_TRUE(testsupport::waitUntil([&] { return server.requests() == 1; })) << bad.constData();
        testsupport::spinFor(100);
        EXPECT_EQ(banner->PAGENUM(), 1) << bad.constData();
        EXPECT_EQ(banner->pages().size(), 1) << bad.constData();
        EXPECT_TRUE(banner->timerRunning());
        EXPECT_EQ(QJsonDocument::fromJson(KVDataCacheManager::sharedManager().dataFromKey(
                      QString::fromLatin1(scorllAdvertisingView::kHomeCacheKey))).object(),
                  bannerReply({2}));
    }
}

// Types decide the action: type 1 opens the app with the picture's ID, type 2 pushes an album
// named by its tag, and type 3 opens neither, as the unchanged counts show.
TEST_F(BannerTest, APictureOpensItsAppOrAlbumByType) {
    FixedReplyServer silent(500, "x");
    scorllAdvertisingView* banner = bannerFromCache({1, 2, 3}, silent);
    tap(banner);   // page 0 shows
    EXPECT_EQ(openedIds, QList<qint64>({500}));
    EXPECT_EQ(openedTitles, QStringList({QStringLiteral("返回")}));
    banner->clickAdsNavitigation(banner->pages()[1]);
    settle();
    EXPECT_EQ(openedAlbums, QStringList({QStringLiteral("501")}));
    EXPECT_EQ(albumOrigins, QStringList({QStringLiteral("home")}));
    ASSERT_EQ(pushedAlbumScreens.size(), 1);
    EXPECT_EQ(navigation->topViewController(), pushedAlbumScreens[0].data());
    banner->clickAdsNavitigation(banner->pages()[2]);
    EXPECT_EQ(openedIds.size(), 1);
    EXPECT_EQ(openedAlbums.size(), 1);
}

// The view is never added to a window, so the test deletes it itself. setB_isBT switches both the
// cache key and the advert name.
TEST_F(BannerTest, TheBTBannerAsksWithItsOwnNameAndKey) {
    auto* banner = new scorllAdvertisingView(QRectF(0, 0, 320, 143));
    EXPECT_EQ(banner->cacheKey(), QStringLiteral("scorlladvertising"));
    EXPECT_EQ(banner->adName(), QStringLiteral("首页顶部图片"));
    banner->setB_isBT(true);
    EXPECT_EQ(banner->cacheKey(), QStringLiteral("btscorlladvertising"));
    EXPECT_EQ(banner->adName(), QStringLiteral("IOS客户端BT应用推荐2.1"));
    delete banner;
}

}  // namespace
