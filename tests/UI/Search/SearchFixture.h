/*
 * Gives each search test fresh shared state: the application, the over-the-air installer,
 * reachability and the download queue are reset, time runs on a manual clock, and openings of the
 * detail screen are recorded in opened instead of being shown. Tests call openSearch first; the
 * helpers then drive the tab through window taps, input-method commits and key clicks, each
 * followed by settle so that timers and animations run on that clock. TearDown undoes SetUp in
 * dependency order: landing pages and the window go first, then the queue before the delegate it
 * points to, and deferred deletions run before the application is reset.
 */
#pragma once
// Shared pieces of the search tab's tests: a fresh process state per test with the stand-in portal, the
// whole tab window on the search tab, typing into the keyword field, the finger, the QR scanner fed with
// pictures, and a recording route for the detail screen.
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <memory>

#include "App/AppDelegate.h"
#include "App/ApplicationWindow.h"
#include "App/MasterViewController.h"
#include "Download/TApplicationManager.h"
#include "Download/TDownloadQueue.h"
#include "Model/AppInfoLite.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/Scheduler.h"
#include "Platform/Net/Reachability.h"
#include "Platform/Services/Ui/OverTheAirInstaller.h"
#include "Platform/Ui/AlertView.h"
#include "Platform/Ui/Animation.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Button.h"
#include "Platform/Ui/NavigationController.h"
#include "Service/AppGlobal.h"
#include "Service/HintBubble.h"
#include "Service/NetworkState.h"
#include "Service/SharedFunctions.h"
#include "UI/Search/QRCodeScanner.h"
#include "UI/Search/SearchViewController.h"
#include "UI/Search/UiSearchTableviewcellCell.h"
#include "UI/Widgets/ScreenRoutes.h"
#include "support/ListGestures.h"
#include "support/PortalSim.h"
#include "support/TestSupport.h"

namespace searchtest {

using testsupport::PortalSim;
using testsupport::waitUntil;

class SearchTest : public testsupport::SandboxTest {
protected:
    void SetUp() override {
        SandboxTest::SetUp();
        // Fails the test at once if the PortalSim server did not start.
        ASSERT_TRUE(sim.isRunning());
        useManualClock();
        qputenv("YOQUEL_CAMERA", "none");
        ui::Application::shared().reset();
        ui::Application::shared().setQuitOnTerminate(false);
        platform::services::OverTheAirInstaller::shared().reset();
        platform::services::OverTheAirInstaller::shared().attach();
        // Forces Wi-Fi reachability; TearDown sets the same override again so a test that changes
        // it does not leak into the next one.
        platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);
        NetworkState::sharedState().startDeamon();
        AppGlobal::initAppEnvironment();
        delegate = std::make_unique<AppDelegate>();
        // The queue gets a raw pointer to the fixture-owned delegate, which is why TearDown
        // discards the queue before resetting the delegate.
        TDownloadQueue::sharedQueue().setDelegate(delegate.get());
        savedRoutes = screenRoutes();
        // The replaced route captures this fixture; the saved routes come back in TearDown, before
        // the fixture goes away.
        screenRoutes().showAppDetailWithApp = [this](const std::shared_ptr<AppInfoLite>& app,
                                                     const QString& title) {
            opened.append({app, title});
        };
    }

    void TearDown() override {
        QRLandingPage::stopAll();
        platform::services::OverTheAirInstaller::shared().reset();
        ApplicationWindow::discardSharedWindow();
        TDownloadQueue::discardSharedQueue();
        screenRoutes() = savedRoutes;
        delegate.reset();
        // Pages still loading and scanners still showing go with the window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ui::Application::shared().reset();
        platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);
        qunsetenv("YOQUEL_CAMERA");
        SandboxTest::TearDown();
    }

    static void advance(std::int64_t ms) { platform::Scheduler::shared().advance(ms); }
    // Moves the manual clock one frame at a time so each frame's timers fire in order; a time that
    // is not a multiple of kFrameMs rounds up to a whole frame.
    static void settle(std::int64_t ms = 600) {
        for (std::int64_t t = 0; t < ms; t += ui::detail::kFrameMs) advance(ui::detail::kFrameMs);
    }
    static ApplicationWindow* window() { return ApplicationWindow::sharedWindow(); }

    // The tab window on the search tab, with the first hot words in.
    SearchViewController* openSearch(bool waitForHotWords = true) {
        master = new MasterViewController();
        window()->makeKeyAndVisible();
        window()->setRootViewController(master);
        settle();
        master->setSelectedIndex(MasterViewController::kSearchTab);
        settle();
        SearchViewController* s = search();
        EXPECT_TRUE(s);
        if (s && waitForHotWords) {
            EXPECT_TRUE(waitUntil(
                [s] { return !s->searchTags()->hotwordsDataTable()->arrayData().isEmpty(); }, 15000));
            settle();
        }
        return s;
    }
    // Returns null when there is no master, when the selected tab is not a navigation controller,
    // or when its root is not the search screen; value(0) gives null on an empty stack.
    SearchViewController* search() const {
        auto* nav =
            master ? dynamic_cast<ui::NavigationController*>(master->selectedViewController()) : nullptr;
        return nav ? dynamic_cast<SearchViewController*>(nav->viewControllers().value(0)) : nullptr;
    }

    // Typing: the field takes the focus (begin editing), then the text comes as an input method commits it.
    void type(const QString& text) {
        CustomTextField* field = search()->keyword();
        // Focus is taken only when the field is not already editing, so typing twice does not
        // begin editing twice.
        if (!field->isEditing()) field->becomeFirstResponder();
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QCoreApplication::sendEvent(field->editor(), &commit);
        settle(300);
    }
    void clearField() {
        // Deletes through the editor's own key handling, so the field sees an ordinary edit.
        CustomTextField* field = search()->keyword();
        field->editor()->selectAll();
        QTest::keyClick(field->editor(), Qt::Key_Backspace);
        settle(300);
    }
    void pressReturn() {
        QTest::keyClick(search()->keyword()->editor(), Qt::Key_Return);
        settle(300);
    }
    // Types a text and searches it with the return key, then waits for the results.
    void searchFor(const QString& text) {
        type(text);
        pressReturn();
        waitForResults();
    }
    bool waitForResults(int timeoutMs = 15000) {
        UITAppLiteListView* list = search()->dataView();
        // Returns whether loading ended in time, and settles either way so the rows are laid out
        // before the test reads them.
        const bool done = waitUntil([list] { return !list->dataIsLoading(); }, timeoutMs);
        settle(300);
        return done;
    }

    static QPointF centreOf(const ui::View* view) {
        return view->convertPointToView(view->bounds().center(), nullptr);
    }
    static void tap(const ui::View* view) {
        window()->tap(centreOf(view));
        settle();
    }
    // The row text of a search list's row in sight.
    static UiSearchTableviewcellCell* rowOf(ui::TableView* table, int row) {
        return qobject_cast<UiSearchTableviewcellCell*>(table->cellForRowAtIndexPath(ui::IndexPath(0, row)));
    }
    // Covers section 0 only; a row out of sight gives a marker text instead of failing.
    static QStringList rowTexts(ui::TableView* table) {
        QStringList out;
        for (int r = 0; r < table->numberOfRowsInSection(0); ++r) {
            UiSearchTableviewcellCell* cell = rowOf(table, r);
            out << (cell ? cell->strName->text() : QStringLiteral("<not in sight>"));
        }
        return out;
    }
    static QStringList historyNames() {
        QStringList out;
        for (const QVariantMap& e : TApplicationManager::searchArray())
            out << e.value(QStringLiteral("name")).toString();
        return out;
    }
    static ui::AlertView* topAlert() {
        const QList<ui::AlertView*> alerts = ui::AlertView::visibleAlerts();
        // The last visible alert counts as the top one; the result is null when none is showing.
        return alerts.isEmpty() ? nullptr : alerts.last();
    }
    static bool toastShown(const QString& text) {
        // Entries in the queue may be null and are skipped.
        for (const auto& toast : HintBubble::queue()) {
            if (toast && toast->text() == text) return true;
        }
        return false;
    }

    // The sim's log of app-list requests, for checking what a search asked for.
    QJsonArray listRequests() const { return sim.requestsTo(QStringLiteral("applistbyjson.ashx")); }
    static QString field(const QJsonValue& entry, const char* name) {
        return PortalSim::fieldValue(entry.toObject(), QString::fromLatin1(name));
    }

    PortalSim sim;
    std::unique_ptr<AppDelegate> delegate;
    QPointer<MasterViewController> master;
    ScreenRoutes savedRoutes;
    QList<QPair<std::shared_ptr<AppInfoLite>, QString>> opened;
};

}  // namespace searchtest
