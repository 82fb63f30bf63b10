#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include "Platform/Ui/WeakDelegate.h"

#include <functional>
#include <memory>

class QSocketNotifier;

namespace platform {
class NotificationObserver;
}

namespace ui {

class Window;

enum class StatusBarStyle { Default, BlackTranslucent, BlackOpaque };
enum class ApplicationState { Active, Inactive, Background };

// The application's delegate: the life-cycle calls. All optional.
class ApplicationDelegate : public DelegateTarget {
public:
    ~ApplicationDelegate() override = default;
    virtual bool didFinishLaunching(const QVariantMap& launchOptions) { Q_UNUSED(launchOptions); return true; }
    virtual void willResignActive() {}
    virtual void didEnterBackground() {}
    virtual void willEnterForeground() {}
    virtual void didBecomeActive() {}
    virtual void willTerminate() {}
    virtual void didReceiveMemoryWarning() {}
    // A URL handed to the application by the system (our own schemes); answer whether it was handled.
    virtual bool handleOpenURL(const QUrl& url) { Q_UNUSED(url); return false; }
};

// The process's application object: status bar, icon badge, idle timer and network indicator state (drawn
// by the window's status strip, read by tests), and the life cycle. Main thread only.
//
// Life cycle: launch() -> didFinishLaunching, didBecomeActive. Qt's application state maps in: Active ->
// (willEnterForeground when coming back from the background) didBecomeActive; Inactive -> willResignActive;
// Hidden/Suspended and a minimised window -> didEnterBackground. aboutToQuit, SIGTERM, SIGINT and SIGHUP ->
// willTerminate.
// Tests call the same entry points. Each step also posts the platform's notification of that name
// (e.g. "UIApplicationDidEnterBackgroundNotification") through the default centre.
class Application : public QObject {
    Q_OBJECT

public:
    static Application& shared();

    ApplicationDelegate* delegate() const { return delegate_.get(); }
    void setDelegate(ApplicationDelegate* delegate) { delegate_ = delegate; }   // not owned

    // The key window (the last one made key and visible); absent before.
    Window* keyWindow() const;
    void setKeyWindow(Window* window);

    // Badge, network indicator, idle timer and status-bar visibility live in platform::ApplicationState
    // (lower layers set them too); these forward to it and the signals follow its changes.
    bool isStatusBarHidden() const;
    void setStatusBarHidden(bool hidden, bool animated = false);
    StatusBarStyle statusBarStyle() const { return statusBarStyle_; }
    void setStatusBarStyle(StatusBarStyle style, bool animated = false);
    // The strip's frame in window coordinates; empty while hidden.
    QRectF statusBarFrame() const;

    int applicationIconBadgeNumber() const;
    void setApplicationIconBadgeNumber(int number);
    bool isIdleTimerDisabled() const;
    void setIdleTimerDisabled(bool disabled);
    bool isNetworkActivityIndicatorVisible() const;
    void setNetworkActivityIndicatorVisible(bool visible);

    ApplicationState applicationState() const { return state_; }

    // openURL: a handler registered for the URL's scheme takes it; http(s) goes to the desktop browser
    // unless a handler is registered for it. Answers whether someone took it.
    using UrlHandler = std::function<bool(const QUrl&)>;
    void setUrlHandler(const QString& scheme, UrlHandler handler);
    bool canOpenURL(const QUrl& url) const;
    bool openURL(const QUrl& url);

    // Life-cycle entry points.
    void launch(const QVariantMap& launchOptions = {});
    void resignActive();
    void enterBackground();
    void enterForeground();
    void becomeActive();
    // willTerminate once, then quits the event loop when quitOnTerminate (default on; tests turn it off).
    void terminate();
    void receiveMemoryWarning();
    void setQuitOnTerminate(bool quit) { quitOnTerminate_ = quit; }
    bool hasTerminated() const { return terminated_; }

    // Follows Qt's application state and aboutToQuit, and turns SIGTERM, SIGINT and SIGHUP into terminate()
    // (through a self-pipe read on the main loop; an interrupt or hangup ignored at start stays ignored).
    // Idempotent.
    void attachToSystem();

    // Back to the state of a fresh process (tests).
    void reset();

signals:
    void statusBarChanged();
    void badgeChanged(int number);
    void idleTimerChanged(bool disabled);
    void networkActivityChanged(bool visible);
    void stateChanged(ui::ApplicationState state);

private:
    Application();
    ~Application() override;
    void post(const char* name);
    void onQtStateChanged(int state);
    void onSignalPipe();
    void onStateChanged();

    WeakDelegate<ApplicationDelegate> delegate_;
    QPointer<Window> keyWindow_;
    StatusBarStyle statusBarStyle_ = StatusBarStyle::Default;
    // Last seen values of the shared state, to signal only real changes.
    bool statusBarHidden_ = false;
    int badge_ = 0;
    bool idleTimerDisabled_ = false;
    bool networkActivity_ = false;
    std::unique_ptr<platform::NotificationObserver> stateObserver_;
    ApplicationState state_ = ApplicationState::Inactive;
    bool launched_ = false;
    bool terminated_ = false;
    bool quitOnTerminate_ = true;
    bool attached_ = false;
    QHash<QString, UrlHandler> urlHandlers_;
    QSocketNotifier* signalNotifier_ = nullptr;
};

}  // namespace ui
