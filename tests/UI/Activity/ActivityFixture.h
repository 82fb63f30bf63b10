#pragma once

// Shared pieces of the activity and settings screens' tests: a fresh sandbox with the manual clock and
// Wi-Fi, a shown key window, frames run until a condition holds, taps through the window, alerts
// answered by their button, activity rows written straight into the database, a host on loopback
// that counts who tries to reach it, and web pages read and touched where they show.
#include <QCoreApplication>
#include <QDateTime>
#include <QImage>
#include <QPixmap>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWidget>
#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <functional>
#include <memory>
#include <optional>

#include "Platform/Core/Scheduler.h"
#include "Platform/Net/Reachability.h"
#include "Platform/Ui/AlertView.h"
#include "Platform/Ui/Animation.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Button.h"
#include "Platform/Ui/WebView.h"
#include "Platform/Ui/Window.h"
#include "Service/AppDatabase.h"
#include "Service/AppGlobal.h"
#include "support/TestSupport.h"

namespace activitytest {

struct StoredActivity {
    int id = 0;
    QString title;
    QString shortDesc;
    QString thumb;
    QDateTime endTime;  // invalid: no end time stored
};

// A host other than the portal's, on loopback: it counts every connection and answers none.
class OtherHost {
public:
    OtherHost() {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                ++connections_;
                s->deleteLater();
            }
        });
    }
    QString url(const char* path, const char* scheme = "http") const {
        return QStringLiteral("%1://127.0.0.1:%2%3")
            .arg(QLatin1String(scheme))
            .arg(server_.serverPort())
            .arg(QLatin1String(path));
    }
    int connections() const { return connections_; }

private:
    QTcpServer server_;
    int connections_ = 0;
};

class ScreenTest : public testsupport::SandboxTest {
protected:
    void SetUp() override {
        SandboxTest::SetUp();
        useManualClock();
        platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);
        ui::Application::shared().reset();
        ui::Application::shared().setQuitOnTerminate(false);
        AppGlobal::initAppEnvironment();
        window = std::make_unique<ui::Window>();
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        for (ui::AlertView* alert : ui::AlertView::visibleAlerts()) alert->dismissWithClickedButtonIndex(0, false);
        window.reset();
        ui::Application::shared().reset();
        platform::Reachability::shared().setOverride(std::nullopt);
        SandboxTest::TearDown();
    }

    static void advance(std::int64_t ms) { platform::Scheduler::shared().advance(ms); }

    // Runs frames (and the event loop, for network replies) until pred() holds or limitMs of clock pass.
    static bool runUntil(const std::function<bool()>& pred, int limitMs = 5000) {
        for (int t = 0; t < limitMs && !pred(); t += ui::detail::kFrameMs) {
            QCoreApplication::processEvents();
            // Dismissed alerts delete themselves later; outside a running loop that needs asking.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            advance(ui::detail::kFrameMs);
        }
        return pred();
    }
    // Waits in real time for network replies, running frames meanwhile.
    static bool waitFor(const std::function<bool()>& pred, int timeoutMs = 8000) {
        return testsupport::waitUntil([&] {
            advance(ui::detail::kFrameMs);
            return pred();
        }, timeoutMs);
    }
    // Lets animations (pushes, alerts) finish.
    static void settle() { runUntil([] { return false; }, 600); }

    void tapView(ui::View* view) {
        ASSERT_NE(view, nullptr);
        window->tap(view->convertPointToView(view->bounds().center(), nullptr));
        settle();
    }

    static ui::AlertView* onlyAlert() {
        const auto alerts = ui::AlertView::visibleAlerts();
        return alerts.size() == 1 ? alerts.first() : nullptr;
    }
    // Taps the button of the one alert on screen whose title is `title`.
    bool answerAlert(const QString& title) {
        ui::AlertView* alert = onlyAlert();
        if (!alert) return false;
        for (int i = 0; i < alert->numberOfButtons(); ++i) {
            if (alert->buttonTitleAtIndex(i) == title) {
                window->tap(alert->buttonAtIndex(i)->convertPointToView(alert->buttonAtIndex(i)->bounds().center(),
                                                                         nullptr));
                settle();
                return true;
            }
        }
        return false;
    }

    // A script's result in a web view's page ("<none>" without an answer).
    static QString pageScript(ui::WebView* web, const QString& script) {
        return web->evaluateJavaScriptAndWait(script).value_or(QStringLiteral("<none>"));
    }
    static qreal pageScrollY(ui::WebView* web) {
        return pageScript(web, QStringLiteral("String(window.scrollY)")).toDouble();
    }
    static QString pageSelection(ui::WebView* web) {
        return pageScript(web, QStringLiteral("window.getSelection().toString()"));
    }
    // The centre of the first element matching `selector` in the page, in window points; absent when none.
    std::optional<QPointF> pageElementCentre(ui::WebView* web, const QString& selector) const {
        const QStringList xy =
            pageScript(web, QStringLiteral("(function(){var e=document.querySelector('%1');if(!e)return '';"
                                           "var r=e.getBoundingClientRect();"
                                           "return (r.left+r.width/2)+','+(r.top+r.height/2);})()")
                                .arg(selector))
                .split(QLatin1Char(','));
        if (xy.size() != 2) return std::nullopt;
        // CSS pixels to points: the page's zoom holds the window's scale.
        const qreal points = web->pageZoomFactor() / window->screenScale();
        return web->convertPointToView(QPointF(xy[0].toDouble(), xy[1].toDouble()) * points, nullptr);
    }
    // Whether the page's widget shows it (more than one colour): the engine drops input that comes
    // before the page's first picture has reached the window.
    static bool pageDrawn(ui::WebView* web) {
        if (!web->isOverlayShown()) return false;
        const QImage shown = web->overlayWidget()->grab().toImage();
        for (int y = 0; y < shown.height(); y += 2) {
            for (int x = 0; x < shown.width(); x += 2) {
                if (shown.pixel(x, y) != shown.pixel(0, 0)) return true;
            }
        }
        return false;
    }
    // The middle of a view, in window points.
    static QPointF centreOf(ui::View* view) {
        return view->convertPointToView(view->bounds().center(), nullptr);
    }

    static void storeActivities(const QList<StoredActivity>& rows) {
        auto db = AppDatabase::open();
        ASSERT_TRUE(db);
        db->exec("DELETE FROM AdvertActivity");
        SQLite::Statement insert(*db,
                                 "insert into AdvertActivity(ID,title,shortDesc,thumb,endTime,status) "
                                 "values (?,?,?,?,?,1)");
        for (const StoredActivity& row : rows) {
            insert.bind(1, row.id);
            insert.bind(2, row.title.toStdString());
            insert.bind(3, row.shortDesc.toStdString());
            insert.bind(4, row.thumb.toStdString());
            if (row.endTime.isValid()) {
                insert.bind(5, static_cast<double>(row.endTime.toMSecsSinceEpoch()) / 1000.0);
            } else {
                insert.bind(5);
            }
            insert.exec();
            insert.reset();
            insert.clearBindings();
        }
    }

    std::unique_ptr<ui::Window> window;
};

}  // namespace activitytest
