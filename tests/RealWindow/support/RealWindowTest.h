#pragma once
// Journeys in a real window: the client on an X display with the GL the user gets, its input given by
// the X server (XTEST, through xdotool) as a user's mouse and keyboard give it, and what the display
// shows read back from the server. Every journey helper (taps, drags, typing) goes this way here, so what
// the offscreen suite cannot see (the window system's event order, focus, GL composition) is in play.
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include "support/JourneyFixture.h"

namespace ui {
class Window;
class View;
}  // namespace ui

namespace realwindow {

// Passes on an X display (the xcb platform) that offers GL; says what is missing otherwise.
::testing::AssertionResult onARealDisplay();

// What the display shows in an area of a window (window points): the X server's pixels, not the
// widgets' own drawing.
QImage grabDisplay(ui::Window* window, const QRectF& area);

class RealWindowTest : public journey::JourneyTest {
protected:
    void SetUp() override;

    // The whole phone screen as the display shows it.
    QImage grabScreen() const;
    // Saves a grab as test-output/real-window/<Suite>.<Test>/<name>.png and returns the path.
    QString saveGrab(const QImage& image, const QString& name) const;

    void press(const QPointF& point) override;
    void moveTo(const QPointF& point) override;
    void release(const QPointF& point) override;
    void typeText(const QString& text) override;
    void pressKey(Qt::Key key) override;
    // Returns once the event loop has handled every event posted so far (what the input's handlers posted
    // included).
    void waitForEventsPosted();
    // A key combination in xdotool's names ("ctrl+2": the window menu's 网络：2G/3G), through the X server.
    void pressKeys(const QString& combination);

private:
    // Where a window point lies on the X screen.
    QPoint onScreen(const QPointF& point) const;
    void ensureKeyFocus();
    // Runs xdotool with `args`; fails the test when it cannot.
    void xdotool(const QStringList& args) const;
};

}  // namespace realwindow
