// The activity centre against the stand-in portal: the start-up fetch fills the list, an activity's page
// is fetched by its id and shown, and the page keeps its place: its link goes to the browser and no other
// host is asked for anything.
#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "ActivityFixture.h"
#include "Model/AppInfoParser.h"
#include "Platform/Ui/NavigationController.h"
#include "Service/ApiRequests.h"
#include "Service/HintBubble.h"
#include "UI/Activity/AdvertActivityController.h"
#include "UI/Activity/AdvertActivityDetailController.h"
#include "support/PortalSim.h"
#include "support/ScreenCheck.h"
#include "support/WindowMouse.h"

namespace {

class ActivityPortalTest : public activitytest::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        sim = std::make_unique<testsupport::PortalSim>();
        ASSERT_TRUE(sim->isRunning());
    }
    void TearDown() override {
        sim.reset();
        ScreenTest::TearDown();
    }
    // The list after the start-up fetch has stored the portal's activities.
    AdvertActivityController* fetchAndShowList() {
        AppGlobal::getActivities();
        EXPECT_TRUE(waitFor([&] { return !sim->requestsTo(QStringLiteral("Activity.ashx")).isEmpty(); }));
        auto* list = new AdvertActivityController();
        // The rows land once the reply is stored; a fresh list reads them.
        EXPECT_TRUE(waitFor([&] {
            AdvertActivityController probe;
            probe.readAllActivities();
            return !probe.data().at(0).isEmpty() || !probe.data().at(1).isEmpty();
        }));
        nav = new ui::NavigationController(list);
        window->setRootViewController(nav);
        settle();
        return list;
    }

    // Keeps in `opened` what the application hands to the browser.
    void catchBrowser() {
        for (const QString& scheme : {QStringLiteral("http"), QStringLiteral("https")}) {
            ui::Application::shared().setUrlHandler(scheme, [this](const QUrl& url) {
                opened << url;
                return true;
            });
        }
    }
    // The detail of activity 1 as the root screen, once its fetch has ended.
    AdvertActivityDetailController* showDetail() {
        auto* detail = new AdvertActivityDetailController();
        detail->setActivityID(1);
        nav = new ui::NavigationController(detail);
        window->setRootViewController(nav);
        EXPECT_TRUE(waitFor([&] { return detail->loadingMask()->isHidden(); }));
        return detail;
    }

    std::unique_ptr<testsupport::PortalSim> sim;
    ui::NavigationController* nav = nullptr;
    QList<QUrl> opened;
};

TEST_F(ActivityPortalTest, OpensTheFetchedActivityPage) {
    AdvertActivityController* list = fetchAndShowList();
    const int section = list->data().at(0).isEmpty() ? 1 : 0;
    const std::shared_ptr<AdvertActivity> chosen = list->data().at(section).first();
    sim->clearLog();

    tapView(list->table()->cellForRowAtIndexPath(ui::IndexPath(section, 0)));
    auto* detail = qobject_cast<AdvertActivityDetailController*>(nav->topViewController());
    ASSERT_NE(detail, nullptr);
    ASSERT_TRUE(waitFor([&] { return detail->loadingMask()->isHidden(); }));

    const QJsonArray asked = sim->requestsTo(QStringLiteral("ActivityDetail.ashx"));
    ASSERT_EQ(asked.size(), 1);
    const QJsonObject entry = asked.first().toObject();
    EXPECT_EQ(entry.value(QStringLiteral("method")).toString(), QStringLiteral("GET"));
    EXPECT_EQ(entry.value(QStringLiteral("target")).toString(),
              QStringLiteral("/api/ActivityDetail.ashx?imei=%1&id=%2").arg(deviceUniqueIdentifier()).arg(chosen->ID));

    ui::WebView* web = detail->webView();
    ASSERT_NE(web, nullptr);
    std::optional<QString> text;
    ASSERT_TRUE(waitFor([&] {
        text = web->evaluateJavaScriptAndWait(QStringLiteral("document.body ? document.body.innerText : ''"), 500);
        return text && text->contains(chosen->title);
    }, 15000));
    EXPECT_TRUE(testsupport::screenIsLegible(&*window, QStringLiteral("activity"), QStringLiteral("activity-detail")));
}

TEST_F(ActivityPortalTest, ThePageStaysItsLinkGoesToTheBrowserAndNoOtherHostIsAsked) {
    activitytest::OtherHost other;
    catchBrowser();
    AdvertActivityDetailController* detail = showDetail();
    ui::WebView* web = detail->webView();
    // Plain and secure links alike leave for the browser.
    for (const char* scheme : {"http", "https"}) {
        SCOPED_TRACE(scheme);
        auto activity = std::make_shared<AdvertActivity>();
        activity->title = QStringLiteral("活动%1").arg(QLatin1String(scheme));
        activity->thumb = other.url("/thumb.png");
        activity->url = other.url("/activity", scheme);
        detail->showActivity(activity);
        ASSERT_TRUE(waitFor([&] {
            return web->evaluateJavaScriptAndWait(QStringLiteral("document.body ? document.body.innerText : ''"), 500)
                .value_or(QString())
                .contains(activity->title);
        }, 15000));
        opened.clear();
        web->evaluateJavaScriptAndWait(QStringLiteral("document.querySelector('a').click()"));
        ASSERT_TRUE(waitFor([&] { return !opened.isEmpty(); }, 15000));
        testsupport::spinFor(300);
        EXPECT_EQ(opened, QList<QUrl>{QUrl(activity->url)});
        EXPECT_TRUE(web->evaluateJavaScriptAndWait(QStringLiteral("document.body.innerText"))
                        .value_or(QString())
                        .contains(activity->title))
            << "the page stays";
    }
    EXPECT_EQ(other.connections(), 0);
}

TEST_F(ActivityPortalTest, AFingerDragsALongPageAlongAndATapOnItsLinkGoesToTheBrowser) {
    catchBrowser();
    AdvertActivityDetailController* detail = showDetail();
    ui::WebView* web = detail->webView();
    auto activity = std::make_shared<AdvertActivity>();
    activity->title = QStringLiteral("连续登录送好礼");
    activity->description =
        QStringLiteral("活动规则：每天登录即可领取奖励，连续登录七天可再得一份大礼。").repeated(80);
    activity->url = QStringLiteral("http://127.0.0.1:9/activity");
    detail->showActivity(activity);
    ASSERT_TRUE(waitFor(
        [&] {
            return pageScript(web, QStringLiteral("document.body ? document.body.innerText : ''"))
                       .contains(activity->title) &&
                   pageDrawn(web);
        },
        15000));

    // The finger rests before it lifts, so the page does not fling on under the tap that follows.
    const QPointF middle = centreOf(web);
    testsupport::mouseDrag(window->graphicsView(), middle + QPointF(0, 100), middle - QPointF(0, 100), 12, 16,
                           150);
    ASSERT_TRUE(waitFor([&] { return pageScrollY(web) >= 100; }, 15000)) << pageScrollY(web);
    EXPECT_EQ(pageSelection(web), QString());
    EXPECT_TRUE(opened.isEmpty());

    // The link at the page's end, brought into view and tapped.
    pageScript(web, QStringLiteral("window.scrollTo(0, document.documentElement.scrollHeight)"));
    ASSERT_TRUE(waitFor(
        [&] {
            const std::optional<QPointF> link = pageElementCentre(web, QStringLiteral("a"));
            return link && web->convertRectToView(web->bounds(), nullptr).contains(*link);
        },
        15000));
    testsupport::mouseTap(window->graphicsView(), *pageElementCentre(web, QStringLiteral("a")));
    ASSERT_TRUE(waitFor([&] { return !opened.isEmpty(); }, 15000));
    EXPECT_EQ(opened, QList<QUrl>{QUrl(activity->url)});
    EXPECT_TRUE(pageScript(web, QStringLiteral("document.body.innerText")).contains(activity->title))
        << "the page stays";
}

// A fetch that fails, or brings no activity, ends the loading look and says so, instead of a mask that
// spins for ever.
TEST_F(ActivityPortalTest, FailedOrEmptyDetailEndsTheLoadingLookAndSaysSo) {
    for (const QJsonObject& fault : {QJsonObject{{QStringLiteral("path"), QStringLiteral("ActivityDetail.ashx")},
                                                 {QStringLiteral("errorStatus"), 500}},
                                     QJsonObject{}}) {
        sim->clearFaults();
        if (!fault.isEmpty()) sim->setFault(fault);
        sim->clearLog();
        auto* detail = new AdvertActivityDetailController();
        detail->setActivityID(fault.isEmpty() ? 999999 : 1);  // an unknown id: a reply without an activity
        nav = new ui::NavigationController(detail);
        window->setRootViewController(nav);
        ASSERT_TRUE(waitFor([&] { return !sim->requestsTo(QStringLiteral("ActivityDetail.ashx")).isEmpty(); }));
        ASSERT_TRUE(waitFor([&] { return detail->loadingMask()->isHidden(); }));
        bool told = false;
        for (const auto& toast : HintBubble::queue()) told = told || (toast && toast->text() == QString::fromUtf8(AdvertActivityDetailController::kFailedText));
        EXPECT_TRUE(told);
    }
}

// The detail reply describes one activity; reading it leaves the start-up fetch's "new activity" flag as
// it was, whatever that activity's end time.
TEST_F(ActivityPortalTest, OpeningAnActivityLeavesTheNewActivityFlag) {
    AdvertActivityController* list = fetchAndShowList();
    for (const QString& flag : {QStringLiteral("YES"), QStringLiteral("NO")}) {
        SCOPED_TRACE(flag.toStdString());
        AppGlobal::updateSettingValueWithKey(flag, AppInfoParser::kHasNewsActivityKey);
        const int section = list->data().at(0).isEmpty() ? 1 : 0;
        tapView(list->table()->cellForRowAtIndexPath(ui::IndexPath(section, 0)));
        auto* detail = qobject_cast<AdvertActivityDetailController*>(nav->topViewController());
        ASSERT_NE(detail, nullptr);
        ASSERT_TRUE(waitFor([&] { return detail->loadingMask()->isHidden(); }));
        EXPECT_EQ(AppGlobal::settingValueWithKey(AppInfoParser::kHasNewsActivityKey), flag);
        nav->popViewController(false);
        settle();
    }
}

}  // namespace
