#pragma once
// Shared pieces of the catalogue list tests: a fresh process state per test (database, queue with the
// application delegate, key window), the manual clock, routes that record what the lists open, a finger,
// and a small HTTP server for replies the stand-in portal does not give (an empty body).
#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

#include "App/AppDelegate.h"
#include "App/ApplicationWindow.h"
#include "App/MasterViewController.h"
#include "Download/TDownloadQueue.h"
#include "Model/AppInfoLite.h"
#include "Model/AppSubjects.h"
#include "Platform/Core/Scheduler.h"
#include "Platform/Net/Reachability.h"
#include "Platform/Ui/Animation.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/ViewController.h"
#include "Service/AppGlobal.h"
#include "Service/AppSetting.h"
#include "Service/HintBubble.h"
#include "Service/KVDataCacheManager.h"
#include "Service/NetworkState.h"
#include "UI/Widgets/ScreenRoutes.h"
#include "UI/Widgets/UIExtendedTableView.h"
#include "UI/Widgets/WidgetHooks.h"
#include "support/ListGestures.h"
#include "support/TestSupport.h"

namespace listtest {

inline const QString kNoNetwork = QStringLiteral("当前没有可用的网络");

// Answers every request with one status and body (Content-Length always given), and counts requests.
// The reply can change between requests (setReply, or a responder that sees the request), and held
// replies wait until release(), so a test can close a screen while its request is on its way.
class FixedReplyServer {
public:
    using Responder = std::function<std::pair<int, QByteArray>(const QByteArray& request)>;

    FixedReplyServer(int status, QByteArray body) {
        setReply(status, std::move(body));
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    QByteArray& received = received_[s];
                    received += s->readAll();
                    if (!received.contains("\r\n\r\n")) return;
                    const int headerEnd = int(received.indexOf("\r\n\r\n")) + 4;
                    const int lengthAt = int(received.toLower().indexOf("content-length:"));
                    const int length = lengthAt < 0 ? 0 : received.mid(lengthAt + 15, received.indexOf("\r\n", lengthAt) - lengthAt - 15).trimmed().toInt();
                    if (received.size() < headerEnd + length) return;
                    const QByteArray request = received;
                    received_.remove(s);
                    ++requests_;
                    if (held_) {
                        waiting_.append({QPointer<QTcpSocket>(s), request});
                        return;
                    }
                    answer(s, request);
                });
            }
        });
    }
    QByteArray host() const { return "127.0.0.1:" + QByteArray::number(server_.serverPort()); }
    int requests() const { return requests_; }
    void setReply(int status, QByteArray body) {
        responder_ = [status, body](const QByteArray&) { return std::make_pair(status, body); };
    }
    void setResponder(Responder responder) { responder_ = std::move(responder); }
    // While held, requests are counted but wait for release().
    void setHeld(bool held) { held_ = held; }
    int waiting() const { return int(waiting_.size()); }
    void release() {
        held_ = false;
        const auto waiting = waiting_;
        waiting_.clear();
        for (const auto& [socket, request] : waiting) {
            if (socket) answer(socket.data(), request);
        }
    }

private:
    void answer(QTcpSocket* s, const QByteArray& request) {
        const auto [status, body] = responder_(request);
        s->write("HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: application/json\r\nContent-Length: " +
                 QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        s->disconnectFromHost();
    }

    QTcpServer server_;
    Responder responder_;
    QHash<QTcpSocket*, QByteArray> received_;
    QList<std::pair<QPointer<QTcpSocket>, QByteArray>> waiting_;
    bool held_ = false;
    int requests_ = 0;
};

// Points the client's API host somewhere else for the life of the object.
class ApiHostOverride {
public:
    explicit ApiHostOverride(const QByteArray& host) : saved_(qgetenv("YOQUEL_API_HOST")), had_(qEnvironmentVariableIsSet("YOQUEL_API_HOST")) {
        qputenv("YOQUEL_API_HOST", host);
    }
    ~ApiHostOverride() {
        if (had_) {
            qputenv("YOQUEL_API_HOST", saved_);
        } else {
            qunsetenv("YOQUEL_API_HOST");
        }
    }

private:
    QByteArray saved_;
    bool had_;
};

class ListTest : public testsupport::SandboxTest {
protected:
    void SetUp() override {
        SandboxTest::SetUp();
        useManualClock();
        ui::Application::shared().reset();
        ui::Application::shared().setQuitOnTerminate(false);
        platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);
        NetworkState::sharedState().startDeamon();
        AppGlobal::initAppEnvironment();
        delegate = std::make_unique<AppDelegate>();
        TDownloadQueue::sharedQueue().setDelegate(delegate.get());
        savedRoutes = screenRoutes();
        savedHooks = widgetHooks();
        screenRoutes().showAppDetailWithApp = [this](const std::shared_ptr<AppInfoLite>& app, const QString& title) {
            openedApps.append(app);
            openedTitles.append(title);
        };
        screenRoutes().showAppDetailWithId = [this](qint64 id, const QString& title) {
            openedIds.append(id);
            openedTitles.append(title);
        };
        screenRoutes().makeAlbumDetail = [this](const std::shared_ptr<AppSubjects>& album, const QString& from) {
            openedAlbums.append(album ? album->ID : QString());
            albumOrigins.append(from);
            auto* screen = new ui::ViewController();
            pushedAlbumScreens.append(screen);
            return screen;
        };
    }

    void TearDown() override {
        settle(4000);   // toasts end, so none carries over to the next test
        TDownloadQueue::sharedQueue().cancelAll();
        ApplicationWindow::discardSharedWindow();
        TDownloadQueue::discardSharedQueue();
        delegate.reset();
        screenRoutes() = savedRoutes;
        widgetHooks() = savedHooks;
        ui::Application::shared().reset();
        platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);
        SandboxTest::TearDown();
    }

    static void advance(std::int64_t ms) { platform::Scheduler::shared().advance(ms); }
    // Lets running animations (and the toasts' one-shot timers) end.
    static void settle(std::int64_t ms = 600) {
        for (std::int64_t t = 0; t < ms; t += ui::detail::kFrameMs) advance(ui::detail::kFrameMs);
    }
    static ApplicationWindow* window() { return ApplicationWindow::sharedWindow(); }
    static void setOnline(bool online) {
        platform::Reachability::shared().setOverride(online ? platform::NetworkStatus::ReachableViaWiFi
                                                            : platform::NetworkStatus::NotReachable);
    }
    static bool toastShown(const QString& text) {
        for (const auto& toast : HintBubble::queue()) {
            if (toast && toast->text() == text) return true;
        }
        return false;
    }

    // One finger.
    static QPointF centreOf(const ui::View* view) { return view->convertPointToView(view->bounds().center(), nullptr); }
    static void tap(const ui::View* view) {
        window()->tap(centreOf(view));
        settle();
    }
    // A slow vertical drag from a point by dy (negative: towards the end of a list), released after a pause.
    static void drag(QPointF at, qreal dy) {
        window()->touchDown(at);
        const qreal step = dy < 0 ? -4 : 4;
        for (qreal moved = 0; std::abs(moved) < std::abs(dy); moved += step) {
            advance(ui::detail::kFrameMs);
            at += QPointF(0, step);
            window()->touchMove(at);
        }
        advance(300);
        window()->touchUp(at);
        settle(1500);
    }

    // The next page and the refresh as the user asks them (support/ListGestures.h).
    static void dragPastEnd(UIExtendedTableView* table, qreal past = 40) { testsupport::dragPastEnd(window(), table, past); }
    static void pullToRefresh(UIExtendedTableView* table) { testsupport::pullToRefresh(window(), table); }

    static QByteArray jsonOf(const QJsonValue& v) {
        return v.isArray() ? QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)
                           : QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
    }
    // A catalogue app as a list reply gives it.
    static QJsonObject appJson(int id, const QString& name, const QString& icon = QString()) {
        return QJsonObject{{QStringLiteral("ID"), id},
                           {QStringLiteral("Name"), name},
                           {QStringLiteral("EnglishName"), QStringLiteral("App %1").arg(id)},
                           {QStringLiteral("IconUrl"), icon},
                           {QStringLiteral("BundleID"), QStringLiteral("com.example.app%1").arg(id)},
                           {QStringLiteral("Version"), QStringLiteral("1.0")},
                           {QStringLiteral("Size"), 12},
                           {QStringLiteral("DownloadCount"), 100 + id},
                           {QStringLiteral("AppStar"), 4}};
    }

    std::unique_ptr<AppDelegate> delegate;
    ScreenRoutes savedRoutes;
    WidgetHooks savedHooks;
    QList<std::shared_ptr<AppInfoLite>> openedApps;
    QList<qint64> openedIds;
    QStringList openedTitles;
    QStringList openedAlbums;
    QStringList albumOrigins;
    QList<QPointer<ui::ViewController>> pushedAlbumScreens;
};

}  // namespace listtest
