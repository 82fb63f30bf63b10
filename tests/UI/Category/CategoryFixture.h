/*
 * Supplies shared test fixtures for the category tab. CannedPortal is a local HTTP server: it
 * answers each request with whatever body and status its test supplies, records every request, and
 * can hold replies until the test releases them. CategoryTest resets process-wide singletons in
 * SetUp and undoes them in TearDown. It drives time only through the manual scheduler clock and
 * gestures only through the shared window, and it swaps the detail routes for recorders. The tab
 * accessors all go through CategoryViewController::sharedMe(), so they only give screens after
 * openCategoryTab() has run.
 */
#pragma once
// Shared pieces of the category tab's tests: a fresh process state per test (database, favourites, the
// application delegate with its widget hooks and routes, the key window), the manual clock, the whole tab
// window driven with one finger, and routes to the app detail that only record what they were asked.
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

#include "App/AppDelegate.h"
#include "App/ApplicationWindow.h"
#include "App/LeadingHelper.h"
#include "App/MasterViewController.h"
#include "Download/TDownloadQueue.h"
#include "Model/AppInfoLite.h"
#include "Model/AppSubjects.h"
#include "Model/Attention.h"
#include "Model/Category.h"
#include "Platform/Core/Scheduler.h"
#include "Platform/Net/Reachability.h"
#include "Platform/Ui/Animation.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Button.h"
#include "Platform/Ui/NavigationController.h"
#include "Service/AppGlobal.h"
#include "Service/HintBubble.h"
#include "Service/KVDataCacheManager.h"
#include "Service/NetworkState.h"
#include "UI/Category/Album/CategoryAlbumDetailVC.h"
#include "UI/Category/Album/CategoryAlbumVC.h"
#include "UI/Category/Album/UIAlbumTableView.h"
#include "UI/Category/Attention/AttentionCell.h"
#include "UI/Category/Attention/AttentionScreens.h"
#include "UI/Category/CategoryAppDetailVC.h"
#include "UI/Category/CategoryAppVC.h"
#include "UI/Category/CategoryFavorite.h"
#include "UI/Category/CategoryViewController.h"
#include "UI/List/AppListCell.h"
#include "UI/List/UIAppListView.h"
#include "UI/Widgets/ScreenRoutes.h"
#include "support/PortalSim.h"
#include "support/ScreenCheck.h"
#include "support/TestSupport.h"

namespace categorytest {

// A portal that answers every request with the body its test gives for the endpoint (status 200, JSON),
// for replies the stand-in portal never gives (a TotalCount that lies). Points the client at itself
// while it lives.
class CannedPortal {
public:
    // The destructor restores the saved host variable. While this object lives, clients reach this
    // server.
    CannedPortal() {
        server_.listen(QHostAddress::LocalHost, 0);
        saved_ = qgetenv("YOQUEL_API_HOST");
        qputenv("YOQUEL_API_HOST", "127.0.0.1:" + QByteArray::number(server_.serverPort()));
        // Each new connection gets a readyRead handler; the socket is the handler's context, so
        // the handler goes away with the socket.
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { read(s); });
            }
        });
    }
    ~CannedPortal() { qputenv("YOQUEL_API_HOST", saved_); }

    // The body answered for an endpoint (the last part of the path).
    std::function<QByteArray(const QString& endpoint, const QByteArray& form)> answer;
    // The status answered for an endpoint; 200 when not set.
    std::function<int(const QString& endpoint)> status;
    // Endpoint and form body of each request, in order.
    QList<QPair<QString, QByteArray>> requests;
    // While held, requests are recorded and answered only by releaseHeld().
    bool hold = false;
    // std::exchange empties held_ before replying. Sockets already destroyed show as null
    // QPointers and are skipped.
    void releaseHeld() {
        const auto held = std::exchange(held_, {});
        for (const Held& h : held) {
            if (h.socket)
                respond(h.socket, h.endpoint, h.form);
        }
    }
    int heldCount() const { return int(held_.size()); }

private:
    // Collects bytes per socket until the header block and Content-Length bytes of body have
    // arrived. Until then it returns and waits for the next readyRead. For example, with the blank
    // line at index 100 and a length of 12, it needs 116 bytes.
    void read(QTcpSocket* s) {
        QByteArray& buffer = buffers_[s];
        buffer += s->readAll();
        const int headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        const QByteArray head = buffer.left(headerEnd);
        int length = 0;
        for (const QByteArray& line : head.split('\n')) {
            // "content-length:" is 15 characters, so mid(15) is the value. The match ignores case,
            // and with no such header the body length is 0.
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toInt();
        }
        if (buffer.size() < headerEnd + 4 + length)
            return;
        const QByteArray form = buffer.mid(headerEnd + 4, length);
        // The request line splits on spaces into method, path and version. The endpoint is the
        // path after its last slash.
        const QByteArray path = head.split(' ').value(1);
        const QString endpoint = QString::fromLatin1(path.mid(path.lastIndexOf('/') + 1));
        // The buffer is dropped once a full request is taken; each reply closes its connection.
        buffers_.remove(s);
        requests.append({endpoint, form});
        if (hold) {
            held_.append({s, endpoint, form});
            return;
        }
        respond(s, endpoint, form);
    }

    void respond(QTcpSocket* s, const QString& endpoint, const QByteArray& form) {
        // With no answer or status set, the reply is "[]" with status 200.
        const QByteArray body = answer ? answer(endpoint, form) : QByteArray("[]");
        const int code = status ? status(endpoint) : 200;
        // The reason text is "OK" only for 200, otherwise "Error". Content-Length is the exact
        // body size, and the socket is closed after writing.
        s->write("HTTP/1.1 " + QByteArray::number(code) + (code == 200 ? " OK" : " Error") +
                 "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
                 "\r\nConnection: close\r\n\r\n" + body);
        s->disconnectFromHost();
    }

    struct Held {
        QPointer<QTcpSocket> socket;
        QString endpoint;
        QByteArray form;
    };
    QList<Held> held_;
    QTcpServer server_;
    QByteArray saved_;
    // Keyed by socket pointer; an entry lives only until its request is complete.
    QHash<QTcpSocket*, QByteArray> buffers_;
};

// A screen the detail route hands out in place of the app detail.
class FakeDetail : public ui::ViewController {
public:
    // Keeps the record so a test can check which app the route was asked to open.
    explicit FakeDetail(std::shared_ptr<AppInfoLite> a) : app(std::move(a)) {}
    std::shared_ptr<AppInfoLite> app;
};

class CategoryTest : public testsupport::SandboxTest {
protected:
    // Each test starts on the manual clock with the application state reset and the network forced
    // to Wi-Fi. It also starts with the memory cache empty, a new delegate set on the download
    // queue, and every leading type marked as shown.
    void SetUp() override {
        SandboxTest::SetUp();
        useManualClock();
        ui::Application::shared().reset();
        ui::Application::shared().setQuitOnTerminate(false);
        platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);
        NetworkState::sharedState().startDeamon();
        AppGlobal::initAppEnvironment();
        KVDataCacheManager::sharedManager().clearMemory();
        delegate = std::make_unique<AppDelegate>();
        TDownloadQueue::sharedQueue().setDelegate(delegate.get());
        for (int type = 0; type < LeadingHelper::kLeadingCount; ++type)
            LeadingHelper::sharedHelper().saveLeadingShowed(type);
        ScreenRoutes& routes = screenRoutes();
        // Both routes only record their calls. Both append to shownTitles, so titles appear in
        // call order across the two routes.
        routes.showAppDetailWithApp = [this](const std::shared_ptr<AppInfoLite>& app, const QString& title) {
            shownApps.append(app);
            shownTitles.append(title);
        };
        routes.showAppDetailWithId = [this](qint64 id, const QString& title) {
            shownIds.append(id);
            shownTitles.append(title);
        };
        routes.makeAppDetail = [](const std::shared_ptr<AppInfoLite>& app) -> ui::ViewController* {
            return new FakeDetail(app);
        };
    }

    // The window and download queue are discarded before the delegate they were handed is
    // released. Routes, application state, reachability and the memory cache are then reset for
    // the next test.
    void TearDown() override {
        ApplicationWindow::discardSharedWindow();
        TDownloadQueue::discardSharedQueue();
        delegate.reset();
        screenRoutes() = ScreenRoutes();
        ui::Application::shared().reset();
        platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);
        KVDataCacheManager::sharedManager().clearMemory();
        SandboxTest::TearDown();
    }

    static void advance(std::int64_t ms) { platform::Scheduler::shared().advance(ms); }
    // Advances in frame-sized steps so per-frame work runs each frame. For example, 600 ms takes
    // as many steps as 600 / kFrameMs, rounded up.
    static void settle(std::int64_t ms = 600) {
        for (std::int64_t t = 0; t < ms; t += ui::detail::kFrameMs) advance(ui::detail::kFrameMs);
    }
    static ApplicationWindow* window() { return ApplicationWindow::sharedWindow(); }
    static void offline() { platform::Reachability::shared().setOverride(platform::NetworkStatus::NotReachable); }

    // The tab window as root of the key window, on the category tab.
    CategoryViewController* openCategoryTab() {
        master = new MasterViewController();
        window()->makeKeyAndVisible();
        window()->setRootViewController(master);
        master->setSelectedIndex(MasterViewController::kCategoryTab);
        settle();
        return root();
    }
    // root() is not null-checked, so these accessors need the tab to be open; the others return
    // null when there are no pages.
    static CategoryViewController* root() { return CategoryViewController::sharedMe(); }
    static CategoryView_iPhone* pages() { return root()->categoryView(); }
    static CategoryAppVC* allApps() { return pages() ? pages()->categoryApp() : nullptr; }
    static CategoryFavorite* favourites() { return pages() ? pages()->categoryFavorite() : nullptr; }
    static CategoryAlbum* albums() { return pages() ? pages()->categoryAlbum()->albumView() : nullptr; }
    static ui::NavigationController* tabNavigation() { return root()->navigationController(); }
    template <class T>
    static T* top() {
        // Returns null when there is no navigation stack or when the top screen is not a T.
        return tabNavigation() ? dynamic_cast<T*>(tabNavigation()->topViewController()) : nullptr;
    }

    // One finger.
    static QPointF centreOf(const ui::View* view) { return view->convertPointToView(view->bounds().center(), nullptr); }
    static void tap(const ui::View* view) {
        window()->tap(centreOf(view));
        settle();
    }
    static void tapAt(QPointF windowPoint) {
        window()->tap(windowPoint);
        settle();
    }
    // A quick swipe of `dx` points across a window point.
    static void swipe(QPointF from, qreal dx) {
        window()->touchDown(from);
        for (int step = 1; step <= 5; ++step) {
            advance(ui::detail::kFrameMs);
            window()->touchMove(from + QPointF(dx * step / 5, 0));
        }
        window()->touchUp(from + QPointF(dx, 0));
        settle();
    }
    // Holds the touch for 350 ms of manual clock before lifting.
    static void longPress(QPointF at) {
        window()->touchDown(at);
        advance(350);
        window()->touchUp(at);
        settle();
    }
    // The bar button's own button.
    static ui::Button* barButton(ui::BarButtonItem* item) {
        return item ? qobject_cast<ui::Button*>(item->customView()) : nullptr;
    }
    static QString barTitle(ui::BarButtonItem* item) {
        ui::Button* b = barButton(item);
        return b ? b->titleForState(ui::ControlStateNormal) : QStringLiteral("<none>");
    }

    // Several passes so that events posted while handling earlier ones also run.
    static void flushPosted() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }

    std::unique_ptr<AppDelegate> delegate;
    // Becomes null if the window deletes the tab window.
    QPointer<MasterViewController> master;
    QList<std::shared_ptr<AppInfoLite>> shownApps;
    QList<qint64> shownIds;
    QStringList shownTitles;
};

// An album or topic record as a list reply would give it.
inline std::shared_ptr<AppSubjects> albumRecord(const QString& id, const QString& name, int apps = 3) {
    // Built through the model's own dictionary parser from the keys a list reply uses; the app
    // count defaults to 3.
    return AppSubjects::AppSubjectsFromDictionary(QJsonObject{
        {QStringLiteral("ID"), id}, {QStringLiteral("Name"), name}, {QStringLiteral("AppCount"), apps},
        {QStringLiteral("Content"), QStringLiteral("合辑介绍")}});
}
inline std::shared_ptr<Attention> topicRecord(const QString& id, const QString& name) {
    // Authorised count fixed at 12, with no newly added apps.
    return Attention::attentionWithDictionary(QJsonObject{
        {QStringLiteral("ID"), id}, {QStringLiteral("Name"), name}, {QStringLiteral("AppAuthorisedCount"), 12},
        {QStringLiteral("AddAppAuthorisedCount"), 0}, {QStringLiteral("Recommend"), QStringLiteral("推荐语")}});
}

}  // namespace categorytest
