#pragma once

#include <QList>
#include <QPointer>

#include <functional>

#include "Platform/Core/NotificationCenter.h"
#include "Platform/Ui/Window.h"

namespace media {
class MoviePlayerController;
}

// The key window. Every touch passes through it, so the screen saver hears of the user before the touch
// is dispatched. One window for the process, made on first use with the main screen's size.
class ApplicationWindow : public ui::Window {
    Q_OBJECT

public:
    static ApplicationWindow* sharedWindow();
    // Deletes the shared window (tests, and the process entry before the application object goes).
    static void discardSharedWindow();

    // Restarts the saver's idle count, then dispatches.
    void sendEvent(ui::Event* event) override;

    // Views and controllers laid over the window's content, kept in its list of children. `animation`
    // runs as a block animation of `duration` seconds (nothing when empty), then `complete`. A null
    // layer means the window itself.
    void pushView(ui::View* view, std::function<void()> animation, std::function<void()> complete,
                  ui::View* toLayer, double duration);
    void pushController(ui::ViewController* controller, std::function<void()> animation,
                        std::function<void()> complete, ui::View* toLayer, double duration);
    // Takes them out again (after the animation when one is given) and deletes them.
    void removeView(ui::View* view, std::function<void()> animation, double duration);
    void removeController(ui::ViewController* controller, std::function<void()> animation, double duration);
    void removeController(ui::ViewController* controller) { removeController(controller, {}, 0); }

    QList<ui::View*> pushedViews() const;

    // Plays the film at address over the window's bounds with the full-screen controls, from the start.
    // A null or empty address does nothing. One film at a time: a new one replaces the one showing.
    void playVideo(const QString& address);
    // Observer of the player's did-finish notification: takes the player's view out of the window.
    void shouldRemoveMoviePlayerNotification(const platform::Notification& notification);

private:
    ApplicationWindow();
    ~ApplicationWindow() override;

    QList<QPointer<ui::View>> children_;
    QList<QPointer<ui::ViewController>> controllers_;
    QPointer<media::MoviePlayerController> moviePlayer_;
    platform::NotificationObserver moviePlayerObserver_;
};
