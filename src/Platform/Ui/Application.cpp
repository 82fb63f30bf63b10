#include "Platform/Ui/Application.h"

#include "Platform/Core/ApplicationState.h"
#include "Platform/Core/MainThread.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Ui/Geometry.h"
#include "Platform/Ui/GlComposition.h"
#include "Platform/Ui/Window.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QProcess>
#include <QSocketNotifier>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace ui {

namespace {

int g_signalFds[2] = {-1, -1};

// The signals that end the client the way quitting does: SIGTERM, Ctrl+C in the terminal and the terminal
// going away.
constexpr int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};

void onQuitSignal(int) {
    const int savedErrno = errno;  // the interrupted code may be about to read it
    const char byte = 1;
    // Only async-signal-safe work here: the main loop reads the pipe.
    [[maybe_unused]] ssize_t n = ::write(g_signalFds[0], &byte, 1);
    errno = savedErrno;
}

}  // namespace

Application& Application::shared() {
    // Lives for the process (never destroyed, so no teardown ordering against QApplication).
    static Application* app = new Application;
    return *app;
}

Application::Application() {
    stateObserver_ = std::make_unique<platform::NotificationObserver>(platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(platform::ApplicationState::kChangedNotification), [this](const platform::Notification&) {
            onStateChanged();
        }));
    onStateChanged();
}
Application::~Application() = default;

Window* Application::keyWindow() const { return keyWindow_.data(); }
void Application::setKeyWindow(Window* window) {
    YOQUEL_ASSERT_MAIN_THREAD();
    keyWindow_ = window;
}

bool Application::isStatusBarHidden() const { return platform::ApplicationState::shared().isStatusBarHidden(); }

void Application::setStatusBarHidden(bool hidden, bool) {
    YOQUEL_ASSERT_MAIN_THREAD();
    platform::ApplicationState::shared().setStatusBarHidden(hidden);
}

void Application::setStatusBarStyle(StatusBarStyle style, bool) {
    YOQUEL_ASSERT_MAIN_THREAD();
    if (statusBarStyle_ == style)
        return;
    statusBarStyle_ = style;
    emit statusBarChanged();
}

QRectF Application::statusBarFrame() const {
    if (isStatusBarHidden())
        return {};
    return QRectF(0, 0, kScreenWidth, kStatusBarHeight);
}

int Application::applicationIconBadgeNumber() const {
    return platform::ApplicationState::shared().applicationIconBadgeNumber();
}

void Application::setApplicationIconBadgeNumber(int number) {
    YOQUEL_ASSERT_MAIN_THREAD();
    platform::ApplicationState::shared().setApplicationIconBadgeNumber(number);
}

bool Application::isIdleTimerDisabled() const { return platform::ApplicationState::shared().isIdleTimerDisabled(); }

void Application::setIdleTimerDisabled(bool disabled) {
    YOQUEL_ASSERT_MAIN_THREAD();
    platform::ApplicationState::shared().setIdleTimerDisabled(disabled);
}

bool Application::isNetworkActivityIndicatorVisible() const {
    return platform::ApplicationState::shared().isNetworkActivityIndicatorVisible();
}

void Application::setNetworkActivityIndicatorVisible(bool visible) {
    YOQUEL_ASSERT_MAIN_THREAD();
    platform::ApplicationState::shared().setNetworkActivityIndicatorVisible(visible);
}

void Application::onStateChanged() {
    const auto& st = platform::ApplicationState::shared();
    bool bar = false;
    if (st.isStatusBarHidden() != statusBarHidden_) {
        statusBarHidden_ = st.isStatusBarHidden();
        bar = true;
    }
    if (st.applicationIconBadgeNumber() != badge_) {
        badge_ = st.applicationIconBadgeNumber();
        emit badgeChanged(badge_);
    }
    if (st.isIdleTimerDisabled() != idleTimerDisabled_) {
        idleTimerDisabled_ = st.isIdleTimerDisabled();
        emit idleTimerChanged(idleTimerDisabled_);
    }
    if (st.isNetworkActivityIndicatorVisible() != networkActivity_) {
        networkActivity_ = st.isNetworkActivityIndicatorVisible();
        emit networkActivityChanged(networkActivity_);
        bar = true;
    }
    if (bar)
        emit statusBarChanged();
}

void Application::setUrlHandler(const QString& scheme, UrlHandler handler) {
    YOQUEL_ASSERT_MAIN_THREAD();
    if (handler)
        urlHandlers_.insert(scheme.toLower(), std::move(handler));
    else
        urlHandlers_.remove(scheme.toLower());
}

bool Application::canOpenURL(const QUrl& url) const {
    YOQUEL_ASSERT_MAIN_THREAD();
    if (!url.isValid() || url.scheme().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return urlHandlers_.contains(scheme) || scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

namespace {

bool openInDesktopBrowser(const QUrl& url) {
    // Qt's own opener hands the browser this process's environment, with the switches the client set for
    // itself alone. The desktop's opener, which Qt takes first too, gets the environment without them.
    if (glcomposition::isSetByClient()) {
        const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
        if (!opener.isEmpty()) {
            QProcess process;
            process.setProgram(opener);
            process.setArguments({url.toString(QUrl::FullyEncoded)});
            process.setProcessEnvironment(glcomposition::environmentForPrograms());
            return process.startDetached();
        }
    }
    return QDesktopServices::openUrl(url);
}

}  // namespace

bool Application::openURL(const QUrl& url) {
    YOQUEL_ASSERT_MAIN_THREAD();
    if (!url.isValid() || url.scheme().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (auto it = urlHandlers_.constFind(scheme); it != urlHandlers_.constEnd())
        return (*it)(url);
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) return openInDesktopBrowser(url);
    return false;
}

void Application::post(const char* name) {
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(name));
}

void Application::launch(const QVariantMap& launchOptions) {
    YOQUEL_ASSERT_MAIN_THREAD();
    if (launched_)
        return;
    launched_ = true;
    if (delegate_)
        delegate_->didFinishLaunching(launchOptions);
    post("UIApplicationDidFinishLaunchingNotification");
    becomeActive();
}

void Application::resignActive() {
    YOQUEL_ASSERT_MAIN_THREAD();
    if (state_ != ApplicationState::Active)
        return;
    state_ = ApplicationState::Inactive;
    if (delegate_)
        delegate_->willResignActive();
    post("UIApplicationWillResignActiveNotification");
    emit stateChanged(state_);
}

void Application::enterBackground() {
    YOQUEL_ASSERT_MAIN_THREAD();
    if (state_ == ApplicationState::Background || terminated_)
        return;
    resignActive();
    state_ = ApplicationState::Background;
    if (delegate_)
        delegate_->didEnterBackground();
    post("UIApplicationDidEnterBackgroundNotification");
    emit stateChanged(state_);
}

void Application::enterForeground() {
    YOQUEL_ASSERT_MAIN_THREAD();
    if (state_ != ApplicationState::Background)
        return;
    state_ = ApplicationState::Inactive;
    if (delegate_)
        delegate_->willEnterForeground();
    post("UIApplicationWillEnterForegroundNotification");
    emit stateChanged(state_);
}

void Application::becomeActive() {
    YOQUEL_ASSERT_MAIN_THREAD();
    if (state_ == ApplicationState::Active || terminated_)
        return;
    enterForeground();
    state_ = ApplicationState::Active;
    if (delegate_)
        delegate_->didBecomeActive();
    post("UIApplicationDidBecomeActiveNotification");
    emit stateChanged(state_);
}

void Application::terminate() {
    YOQUEL_ASSERT_MAIN_THREAD();
    if (terminated_)
        return;
    terminated_ = true;
    if (delegate_)
        delegate_->willTerminate();
    post("UIApplicationWillTerminateNotification");
    if (quitOnTerminate_)
        QCoreApplication::quit();
}

void Application::receiveMemoryWarning() {
    YOQUEL_ASSERT_MAIN_THREAD();
    if (delegate_)
        delegate_->didReceiveMemoryWarning();
    post("UIApplicationDidReceiveMemoryWarningNotification");
}

void Application::onQtStateChanged(int state) {
    switch (Qt::ApplicationState(state)) {
    case Qt::ApplicationActive:
        becomeActive();
        break;
    case Qt::ApplicationInactive:
        resignActive();
        break;
    case Qt::ApplicationHidden:
    case Qt::ApplicationSuspended:
        enterBackground();
        break;
    }
}

void Application::onSignalPipe() {
    char buf[16];
    [[maybe_unused]] ssize_t n = ::read(g_signalFds[1], buf, sizeof buf);
    terminate();
}

void Application::attachToSystem() {
    YOQUEL_ASSERT_MAIN_THREAD();
    if (attached_)
        return;
    attached_ = true;
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(gui, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState s) { onQtStateChanged(int(s)); });
    }
    if (auto* core = QCoreApplication::instance()) {
        connect(core, &QCoreApplication::aboutToQuit, this, [this] {
            const bool quit = quitOnTerminate_;
            quitOnTerminate_ = false;   // already quitting
            terminate();
            quitOnTerminate_ = quit;
        });
    }
    if (g_signalFds[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalFds) == 0) {
        signalNotifier_ = new QSocketNotifier(g_signalFds[1], QSocketNotifier::Read, this);
        connect(signalNotifier_, &QSocketNotifier::activated, this, [this] { onSignalPipe(); });
        struct sigaction sa = {};
        sa.sa_handler = onQuitSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        for (const int number : kQuitSignals) {
            // A hangup or interrupt the starter chose to ignore (nohup, a background job of a script) stays
            // ignored.
            struct sigaction current = {};
            if (number != SIGTERM && ::sigaction(number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
                continue;
            ::sigaction(number, &sa, nullptr);
        }
    }
}

void Application::reset() {
    YOQUEL_ASSERT_MAIN_THREAD();
    delegate_ = nullptr;
    keyWindow_.clear();
    statusBarStyle_ = StatusBarStyle::Default;
    platform::ApplicationState::shared().reset();
    state_ = ApplicationState::Inactive;
    launched_ = false;
    terminated_ = false;
    quitOnTerminate_ = true;
    urlHandlers_.clear();
    emit statusBarChanged();
}

}  // namespace ui
