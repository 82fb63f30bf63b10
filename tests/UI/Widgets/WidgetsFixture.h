#pragma once

// Shared fixture of the widget tests: a fresh sandbox, the manual clock, Wi-Fi, a shown key window, and
// one finger driven through the window as the mouse would.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QColor>
#include <QImage>

#include <functional>
#include <memory>

#include "Platform/Core/Scheduler.h"
#include "Platform/Net/Reachability.h"
#include "Platform/Ui/Animation.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Window.h"
#include "support/TestSupport.h"

namespace widgetstest {

class WidgetsTest : public testsupport::SandboxTest {
protected:
    void SetUp() override {
        SandboxTest::SetUp();
        useManualClock();
        platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);
        ui::Application::shared().reset();
        ui::Application::shared().setQuitOnTerminate(false);
        window = std::make_unique<ui::Window>();
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        window.reset();
        ui::Application::shared().reset();
        platform::Reachability::shared().setOverride(std::nullopt);
        SandboxTest::TearDown();
    }

    static void advance(std::int64_t ms) { platform::Scheduler::shared().advance(ms); }
    // A picture of one colour, as the portal would send it (format "PNG", "JPG" ...).
    static QByteArray encoded(const QColor& color, const QSize& size, const char* format) {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(color);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, format, 90);
        return bytes;
    }
    static void setNetwork(platform::NetworkStatus status) { platform::Reachability::shared().setOverride(status); }

    // Runs the clock frame by frame until pred() holds or limitMs pass.
    static bool runUntil(const std::function<bool()>& pred, int limitMs = 5000) {
        for (int t = 0; t < limitMs && !pred(); t += ui::detail::kFrameMs)
            advance(ui::detail::kFrameMs);
        return pred();
    }

    // Finger down at `at`, then moved in `step`-point moves (one frame each) until done() holds or the
    // finger has travelled `limit` points. The finger stays down.
    void dragUntil(QPointF at, QPointF direction, const std::function<bool()>& done, qreal limit = 440,
                   qreal step = 2) {
        window->touchDown(at);
        finger = at;
        for (qreal travelled = 0; travelled < limit && !done(); travelled += step) {
            advance(ui::detail::kFrameMs);
            finger += direction * step;
            window->touchMove(finger);
        }
    }
    // Holds the finger still long enough that lifting does not fling, then lifts it.
    void lift() {
        advance(300);
        window->touchUp(finger);
    }

    std::unique_ptr<ui::Window> window;
    QPointF finger;
};

}  // namespace widgetstest
