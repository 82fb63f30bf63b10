#pragma once
// Shared pieces of the detail screen's tests: a fresh process state with the application delegate (which
// installs the routes and the shell's hooks), the tab window as root of the key window, the stand-in
// portal, and helpers that open the detail and drive it with one finger.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "App/AppDelegate.h"
#include "App/ApplicationWindow.h"
#include "App/LeadingHelper.h"
#include "App/MasterViewController.h"
#include "Download/LocalAppInfo.h"
#include "Download/TDownloadQueue.h"
#include "Download/TDownloadQueueItem.h"
#include "Download/TLocalAppManager.h"
#include "Platform/Core/Scheduler.h"
#include "Platform/Net/HttpRequest.h"
#include "Platform/Net/Reachability.h"
#include "Platform/Services/InstallationService.h"
#include "Platform/Services/Ui/ShareClient.h"
#include "Platform/Ui/AlertView.h"
#include "Platform/Ui/Animation.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Button.h"
#include "Platform/Ui/NavigationController.h"
#include "Platform/Ui/PopupMenu.h"
#include "Service/ApiRequests.h"
#include "Service/AppGlobal.h"
#include "Service/AppSetting.h"
#include "Service/HintBubble.h"
#include "Service/NetworkState.h"
#include "UI/Detail/AppDetailViewController.h"
#include "UI/Widgets/ScreenRoutes.h"
#include "support/PortalSim.h"
#include "support/TestSupport.h"

namespace detailtest {

using testsupport::PortalSim;
using testsupport::waitUntil;

// What the portal answers a form POST, asked directly; empty when the request fails.
inline QByteArray portalReply(const QUrl& url, const QList<QPair<QString, QString>>& fields) {
    auto request = platform::HttpRequest::formPost(url);
    for (const auto& [name, value] : fields) request->addPostValue(name, value);
    QByteArray body;
    bool done = false;
    request->setCompletionBlock([&](platform::HttpRequest& r) {
        body = r.responseData();
        done = true;
    });
    request->setFailedBlock([&](platform::HttpRequest&) { done = true; });
    request->startAsynchronous();
    EXPECT_TRUE(waitUntil([&] { return done; }));
    return body;
}

// The portal's detail record of an app, asked directly.
inline QJsonObject detailJson(int id) {
    return QJsonDocument::fromJson(portalReply(apiUrlForName(QStringLiteral("AppInfoByJson.ashx")),
                                               {{QStringLiteral("id"), QString::number(id)}}))
        .object();
}

// The first catalogue app from 1001 on whose detail passes the test; 0 when none of the first 120 does.
inline int findApp(const std::function<bool(const QJsonObject&)>& pred) {
    for (int id = 1001; id < 1121; ++id) {
        if (pred(detailJson(id))) return id;
    }
    return 0;
}

class DetailTest : public testsupport::SandboxTest {
protected:
    void SetUp() override {
        SandboxTest::SetUp();
        useManualClock();
        platform::services::standin_control::reset();
        ui::Application::shared().reset();
        ui::Application::shared().setQuitOnTerminate(false);
        // Queued downloads wait (Wi-Fi only, on the mobile network): the tests look at what is queued.
        platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWWAN);
        NetworkState::sharedState().startDeamon();
        AppGlobal::initAppEnvironment();
        AppSetting::sharedSetting().setOnlyWifi(true);
        delegate = std::make_unique<AppDelegate>();
        TDownloadQueue::sharedQueue().setDelegate(delegate.get());
        LeadingHelper::sharedHelper().saveLeadingShowed(LeadingHelper::LeadingAppDetail);
        master = new MasterViewController();
        window()->makeKeyAndVisible();
        window()->setRootViewController(master);
        settle();
        ASSERT_TRUE(sim.isRunning());
        qputenv("YOQUEL_VIDEO_HOST", sim.host().toUtf8());
        sim.clearLog();
        clearToasts();
    }

    void TearDown() override {
        qunsetenv("YOQUEL_VIDEO_HOST");
        ui::PopupMenu::dismissMenu();
        platform::services::ShareClient::shared().cancelAuthorize(platform::services::ShareClient::SinaWeibo);
        platform::services::ShareClient::shared().cancelAuthorize(platform::services::ShareClient::TencentWeibo);
        platform::services::ShareClient::shared().reset();
        TDownloadQueue::sharedQueue().cancelAll();
        clearToasts();
        ApplicationWindow::discardSharedWindow();
        TDownloadQueue::discardSharedQueue();
        delegate.reset();
        ui::Application::shared().reset();
        platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);
        platform::services::standin_control::reset();
        SandboxTest::TearDown();
    }

    static void advance(std::int64_t ms) { platform::Scheduler::shared().advance(ms); }
    static void settle(std::int64_t ms = 600) {
        for (std::int64_t t = 0; t < ms; t += ui::detail::kFrameMs) advance(ui::detail::kFrameMs);
        // Controllers that left their stack go in a later turn.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static ApplicationWindow* window() { return ApplicationWindow::sharedWindow(); }
    static QPointF centreOf(const ui::View* view) { return view->convertPointToView(view->bounds().center(), nullptr); }
    static void tap(const ui::View* view) {
        window()->tap(centreOf(view));
        settle();
    }

    static void clearToasts() {
        while (!HintBubble::queue().isEmpty()) HintBubble::queue().first()->removeToast();
    }
    static QStringList toasts() {
        QStringList out;
        for (const auto& t : HintBubble::queue()) out << t->text();
        return out;
    }

    // The detail presented over the tab window, once its detail reply and address list arrived.
    AppDetailViewController* openDetail(int id, bool waitForAddresses = true) {
        screenRoutes().showAppDetailWithId(id, QString());
        settle();
        AppDetailViewController* d = detail();
        if (!d) return nullptr;
        if (!waitUntil([&] { return d->bindApp() != nullptr || (d->loadingMask() && d->loadingMask()->showFailed()); }, 8000))
            return d;
        if (waitForAddresses) waitUntil([&] { return d->addressDownloaded(); }, 8000);
        settle();
        return d;
    }
    // The detail on top of the presented stack.
    AppDetailViewController* detail() const {
        auto* nav = master ? qobject_cast<ui::NavigationController*>(master->presentedViewController()) : nullptr;
        return nav ? qobject_cast<AppDetailViewController*>(nav->topViewController()) : nullptr;
    }

    // What the queue holds, as records.
    static QList<std::shared_ptr<LocalAppInfo>> queued() {
        QList<std::shared_ptr<LocalAppInfo>> out;
        for (const auto& item : TDownloadQueue::sharedQueue().queueItems())
            if (auto app = std::dynamic_pointer_cast<LocalAppInfo>(item->targetDownloadItem())) out << app;
        return out;
    }

    static QStringList menuTitles() {
        QStringList out;
        if (ui::PopupMenu* menu = ui::PopupMenu::currentMenu())
            for (const auto& item : menu->items()) out << item.title;
        return out;
    }

    // Authorises a sharing service through its consent panel.
    void authorise(int service) {
        auto& client = platform::services::ShareClient::shared();
        client.registerApp(QStringLiteral("key"));
        client.connectSinaWeibo(QStringLiteral("sina-key"), QStringLiteral("s"), QStringLiteral("http://h/s"));
        client.connectTencentWeibo(QStringLiteral("qq-key"), QStringLiteral("s"), QStringLiteral("http://h/t"));
        std::optional<int> state;
        client.authorize(service, [&](int s) { state = s; });
        settle();
        ui::AlertView* panel = client.consentPanel();
        ASSERT_TRUE(panel);
        ASSERT_TRUE(panel->buttonAtIndex(1));
        tap(panel->buttonAtIndex(1));
        ASSERT_TRUE(waitUntil([&] { return state.has_value(); }));
        ASSERT_EQ(*state, platform::services::ShareClient::AuthorizeSuccess);
        settle();
    }

    PortalSim sim;
    std::unique_ptr<AppDelegate> delegate;
    QPointer<MasterViewController> master;
};

}  // namespace detailtest
