#pragma once

// Shared fixture of the view kit's core tests: a fresh sandbox, the manual clock, a shown window, and
// helpers that drive one finger through the window as the mouse would.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

#include "Platform/Core/Scheduler.h"
#include "Platform/Ui/Animation.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Window.h"
#include "support/TestSupport.h"

// Readable failures for Qt values.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QPointF& p, std::ostream* os) { *os << '(' << p.x() << ", " << p.y() << ')'; }
inline void PrintTo(const QRectF& r, std::ostream* os) {
    *os << '(' << r.x() << ", " << r.y() << ' ' << r.width() << 'x' << r.height() << ')';
}
inline void PrintTo(const QSizeF& s, std::ostream* os) { *os << s.width() << 'x' << s.height(); }
namespace ui {
inline void PrintTo(const IndexPath& p, std::ostream* os) { *os << '[' << p.section << ',' << p.row << ']'; }
}  // namespace ui

namespace uitest {

class UiCoreTest : public testsupport::SandboxTest {
protected:
    void SetUp() override {
        SandboxTest::SetUp();
        useManualClock();
        ui::Application::shared().reset();
        ui::Application::shared().setQuitOnTerminate(false);
        window = std::make_unique<ui::Window>();
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        window.reset();
        ui::Application::shared().reset();
        SandboxTest::TearDown();
    }

    static void advance(std::int64_t ms) { platform::Scheduler::shared().advance(ms); }

    // A finger moving from `from` to `to` (window points) in `steps` moves of `msPerStep` each; lifts
    // when `lift` (after `holdMs` of rest).
    void drag(QPointF from, QPointF to, int steps = 10, int msPerStep = 16, bool lift = true, int holdMs = 0) {
        window->touchDown(from);
        for (int i = 1; i <= steps; ++i) {
            advance(msPerStep);
            window->touchMove(from + (to - from) * (qreal(i) / steps));
        }
        if (holdMs > 0)
            advance(holdMs);
        if (lift)
            window->touchUp(to);
    }

    // Runs the clock until pred() holds or limitMs pass, one frame at a time.
    bool runUntil(const std::function<bool()>& pred, int limitMs = 5000) {
        for (int t = 0; t < limitMs && !pred(); t += ui::detail::kFrameMs)
            advance(ui::detail::kFrameMs);
        return pred();
    }

    std::unique_ptr<ui::Window> window;
};

}  // namespace uitest
