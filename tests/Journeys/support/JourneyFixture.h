#pragma once
// Journeys: the whole client as a user walks it. A test starts the client as main() does (the application
// delegate, the launch screen, the tab window) against portal-sim, gives it only input a user could give
// (mouse presses and drags entering at the window as the window system's do, so a web page's widget over the
// phone screen takes them where it lies; keys to the focused text field or the window's graphics view),
// and after each step checks what shows, what the portal received, and writes a picture of the step.
#include <QJsonArray>
#include <QJsonObject>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "App/ShellTestSupport.h"
#include "support/PortalSim.h"

class AppDelegate;
class ApplicationWindow;
namespace ui {
class Button;
class NavigationController;
class ViewController;
class View;
}

namespace journey {

// A text as the user sees it: the view drawing it and where it stands on the screen (window points).
struct SeenText {
    ui::View* view = nullptr;
    QString text;
    QRectF rect;
};

enum class Match { Exact, Contains };

// How long a journey waits for a state before it fails: it only bounds a failure, since a machine loaded
// many times over answers in seconds, not in frames.
inline constexpr int kLongWaitMs = 60000;

class JourneyTest : public shelltest::ShellTest {
protected:
    JourneyTest();
    ~JourneyTest() override;
    void SetUp() override;
    void TearDown() override;

    // Starts the client as the process entry does and waits until the launch is over (the tab window
    // stands). The home and the stand-in device stay as an earlier run of this test left them.
    ::testing::AssertionResult startClient(int timeoutMs = kLongWaitMs);
    // Ends the client as quitting does (the delegate saves the download lists; downloads stop where they
    // stand, rows and files kept) and drops its window and process-wide state, keeping the home:
    // startClient() then is a second start on the same phone.
    void quitClient();
    AppDelegate* delegate() const { return delegate_.get(); }
    ApplicationWindow* window() const;

    // ---- what shows
    // Every text on screen: labels (button titles included) and what navigation bars draw themselves (the
    // title, the back button and bar buttons with a title), not hidden, not faded out and not clipped
    // away, front-most last.
    QList<SeenText> visibleTexts() const;
    QStringList visibleTextList() const;
    // The front-most visible text matching; absent when none shows.
    std::optional<SeenText> findText(const QString& text, Match match = Match::Exact) const;
    bool waitForText(const QString& text, Match match = Match::Exact, int timeoutMs = kLongWaitMs);
    bool waitForTextGone(const QString& text, Match match = Match::Exact, int timeoutMs = kLongWaitMs);
    // The navigation stack presented over the tab window (the lottery's); absent when none is.
    ui::NavigationController* presentedStack() const;
    // The screen on top of that stack when it is a T; absent otherwise.
    template <class T>
    T* presentedScreen() const {
        ui::NavigationController* stack = presentedStack();
        return stack ? qobject_cast<T*>(topOf(stack)) : nullptr;
    }
    // Every view on screen (not hidden, not faded out, not clipped away), back to front.
    QList<ui::View*> visibleViews() const;
    // The front-most visible view of a kind, e.g. the text field to type into; absent when none shows.
    template <class T>
    T* findVisible() const {
        const QList<ui::View*> views = visibleViews();
        for (auto it = views.rbegin(); it != views.rend(); ++it) {
            if (auto* found = qobject_cast<T*>(*it)) return found;
        }
        return nullptr;
    }
    // The front-most button whose centre lies in an area of the screen (window points): for picture
    // buttons that carry no text.
    ui::Button* buttonIn(const QRectF& area) const;
    // Texts for a failure message.
    QString describeScreen() const;

    // ---- input, through the window as the mouse gives it (window points)
    // The four below are the one way input enters; every helper here is built on them, so a fixture
    // that sends them another way (through the X server, say) takes all the helpers along.
    virtual void press(const QPointF& point);
    virtual void moveTo(const QPointF& point);
    virtual void release(const QPointF& point);
    // A tap, once the window takes touches: a user taps what stands still, and the window takes none
    // while a screen slides in or out.
    void tapAt(const QPointF& point);
    // Taps the centre of a visible text; fails when nothing matches or something else lies on top of it.
    ::testing::AssertionResult tapText(const QString& text, Match match = Match::Exact);
    // Taps the centre of a view on screen; fails when it is not reachable there.
    ::testing::AssertionResult tapView(ui::View* view);
    // Taps the tab bar's item at index (MasterViewController::kHomeTab ...): its pictures carry no text.
    ::testing::AssertionResult tapTab(int index);
    // A finger moving from one point to another in steps, as a swipe or a scroll, once the window takes
    // touches; it rests restMs where it ends before it lifts (a finger that rests flings nothing on).
    void drag(const QPointF& from, const QPointF& to, int steps = 12, int msPerStep = 16, int restMs = 0);
    // Waits until no screen slides, so the window takes touches; fails the test after the long wait.
    void waitForTouches();
    // Waits until the screens have stopped sliding (a push, a pop, a modal screen coming or going) and the
    // scrolled lists on screen have come to rest, so a tap selects instead of stopping one. Fails the test
    // when that does not happen within the long wait.
    void waitForStill();
    // Waits for a first-use guide over the screen to come to rest and taps it away.
    ::testing::AssertionResult closeGuide();
    // A text that shows whole between the navigation bar and the tab bar.
    bool isWhollyShown(const QString& text) const;
    // Moves the list in front up by short drags until text shows whole with the list at rest. Its rows may
    // still be on their way (a busy machine answers late), so it goes on until the deadline, not for a
    // number of drags.
    bool dragUntilWhollyShown(const QString& text, int timeoutMs = kLongWaitMs);
    // The same, then a tap on it (beforeTap runs just before each tap). Rows arriving late can push it away
    // between the look and the tap: then it is looked for again.
    ::testing::AssertionResult dragUntilWhollyShownAndTap(const QString& text,
                                                          const std::function<void()>& beforeTap = {},
                                                          int timeoutMs = kLongWaitMs);
    // Keys to the focused text field (tap it first). Any text, Chinese included.
    virtual void typeText(const QString& text);
    virtual void pressKey(Qt::Key key);

    // ---- steps
    // Writes test-output/journeys/<Suite>.<Test>/<NN>-<name>.png and checks its labels are legible.
    ::testing::AssertionResult seeStep(const QString& name);
    // Lets the event loop run: animations end, queued replies land.
    static void settle(int ms = 400);

    // ---- the portal's side
    int requestCount(const QString& endpoint) const;
    bool waitForRequests(const QString& endpoint, int atLeast = 1, int timeoutMs = kLongWaitMs) const;
    // The newest logged request to an endpoint; empty when there is none.
    QJsonObject lastRequest(const QString& endpoint) const;

    testsupport::PortalSim sim;

private:
    static ui::ViewController* topOf(ui::NavigationController* stack);
    // Paints the web pages on screen into a step's picture.
    void addWebPages(const QString& picturePath) const;

    std::unique_ptr<AppDelegate> delegate_;
    int step_ = 0;
};

}  // namespace journey
