#pragma once
// Shared pieces of the shell's tests: a fresh process state per test (application object, key window,
// queue, saver), records that stay paused or keep downloading, and the finger.
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include <memory>

#include "App/ApplicationWindow.h"
#include "App/ScreenProtectView.h"
#include "Download/LocalAppInfo.h"
#include "Download/TDownloadQueue.h"
#include "Download/TLocalAppManager.h"
#include "Lottery/LotteryCenter.h"
#include "Platform/Net/Reachability.h"
#include "Platform/Services/InstallationService.h"
#include "Platform/Services/Ui/OverTheAirInstaller.h"
#include "Platform/Ui/AlertView.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Button.h"
#include "Service/AppGlobal.h"
#include "Service/AppSetting.h"
#include "Service/HintBubble.h"
#include "Service/NetworkState.h"
#include "Service/SharedFunctions.h"
#include "support/TestSupport.h"

namespace shelltest {

// A package server that accepts and never answers: a transfer to it stays "downloading".
class SilentServer {
public:
    SilentServer() {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) held_.append(s);
        });
    }
    QString url(int id) const { return QStringLiteral("http://127.0.0.1:%1/packages/%2.ipa").arg(server_.serverPort()).arg(id); }

private:
    QTcpServer server_;
    QList<QPointer<QTcpSocket>> held_;
};

inline std::shared_ptr<LocalAppInfo> app(int id, const QString& ipaUrl) {
    auto a = LocalAppInfo::init();
    a->ID = id;
    a->bundleID = QStringLiteral("com.example.app%1").arg(id);
    a->version = QStringLiteral("1.0");
    a->name = QStringLiteral("游戏%1").arg(id);
    a->englishName = QStringLiteral("Game %1").arg(id);
    a->ipaUrl = ipaUrl;
    a->size = 1024;
    return a;
}

// After the row writes queued so far.
inline int rowCount(const char* table, const QString& bundleId) {
    LocalAppInfo::waitForRowWrites();
    SQLite::Database db(appDatabasePath().toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement q(db, std::string("select count(*) from ") + table + " where bundleID = ?");
    q.bind(1, bundleId.toStdString());
    q.executeStep();
    return q.getColumn(0).getInt();
}

inline void execute(const std::string& sql) {
    SQLite::Database db(appDatabasePath().toStdString(), SQLite::OPEN_READWRITE);
    db.exec(sql);
}

inline bool toastShown(const QString& text) {
    for (const auto& toast : HintBubble::queue()) {
        if (toast && toast->text() == text) return true;
    }
    return false;
}

class ShellTest : public testsupport::SandboxTest {
protected:
    void SetUp() override {
        SandboxTest::SetUp();
        platform::services::standin_control::reset();
        ui::Application::shared().reset();
        ui::Application::shared().setQuitOnTerminate(false);
        platform::services::OverTheAirInstaller::shared().reset();
        platform::services::OverTheAirInstaller::shared().attach();
        platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);
        NetworkState::sharedState().startDeamon();
    }
    void TearDown() override {
        TDownloadQueue::sharedQueue().cancelAll();
        auto& store = TLocalAppManager::sharedManager();
        EXPECT_TRUE(testsupport::waitUntil([&] { return store.installQueue().operationCount() == 0; }, 30000));
        platform::services::OverTheAirInstaller::shared().reset();
        ApplicationWindow::discardSharedWindow();
        TDownloadQueue::discardSharedQueue();
        LotteryCenter::setLotteryScreens({}, {});
        ui::Application::shared().reset();
        platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);
        platform::services::standin_control::reset();
        SandboxTest::TearDown();
    }

    // The database of this version, as the launch leaves it.
    static void prepareDatabase() { AppGlobal::initAppEnvironment(); }
    static ApplicationWindow* shownWindow() {
        ApplicationWindow* w = ApplicationWindow::sharedWindow();
        w->makeKeyAndVisible();
        return w;
    }
    // Mobile data with the Wi-Fi-only setting on: additions stay paused.
    static void holdDownloads() {
        AppSetting::sharedSetting().setOnlyWifi(true);
        platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWWAN);
        NetworkState::sharedState().startDeamon();
    }
    static void advance(std::int64_t ms) { platform::Scheduler::shared().advance(ms); }

    bool tapAlertButton(ui::AlertView* alert, int index) {
        ui::Button* button = alert ? alert->buttonAtIndex(index) : nullptr;
        if (!button) return false;
        ApplicationWindow::sharedWindow()->tap(button->convertPointToView(button->bounds().center(), nullptr));
        return true;
    }
    static ui::AlertView* topAlert() {
        const QList<ui::AlertView*> alerts = ui::AlertView::visibleAlerts();
        return alerts.isEmpty() ? nullptr : alerts.last();
    }
};

}  // namespace shelltest
