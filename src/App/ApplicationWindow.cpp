#include "App/ApplicationWindow.h"

#include "App/ScreenProtectView.h"
#include "Platform/Media/MoviePlayer.h"
#include "Platform/Ui/Animation.h"
#include "Platform/Ui/ViewController.h"

namespace {

ApplicationWindow*& sharedSlot() {
    static ApplicationWindow* window = nullptr;
    return window;
}

void runAnimated(double duration, const std::function<void()>& animation, std::function<void()> done) {
    if (animation && duration > 0) {
        ui::animate(duration, animation, [done = std::move(done)](bool) {
            if (done) done();
        });
        return;
    }
    if (animation) animation();
    if (done) done();
}

}  // namespace

ApplicationWindow::ApplicationWindow() : ui::Window(ui::Window::mainScreenSize().height() > ui::kScreenHeight) {}

ApplicationWindow::~ApplicationWindow() {
    for (const QPointer<ui::ViewController>& controller : controllers_) delete controller.data();
    if (sharedSlot() == this) sharedSlot() = nullptr;
}

ApplicationWindow* ApplicationWindow::sharedWindow() {
    if (!sharedSlot()) sharedSlot() = new ApplicationWindow();
    return sharedSlot();
}

void ApplicationWindow::discardSharedWindow() {
    // The saver may stand in the window; it must not go down with it while the process still uses it.
    ScreenProtectView::discardSharedProtectView();
    delete sharedSlot();
    sharedSlot() = nullptr;
}

void ApplicationWindow::sendEvent(ui::Event* event) {
    ScreenProtectView::sharedProtectView()->resetProtect();
    ui::Window::sendEvent(event);
}

void ApplicationWindow::pushView(ui::View* view, std::function<void()> animation, std::function<void()> complete,
                                 ui::View* toLayer, double duration) {
    if (!view) return;
    (toLayer ? toLayer : this)->addSubview(view);
    children_.append(view);
    runAnimated(duration, animation, std::move(complete));
}

void ApplicationWindow::pushController(ui::ViewController* controller, std::function<void()> animation,
                                       std::function<void()> complete, ui::View* toLayer, double duration) {
    if (!controller) return;
    controllers_.append(controller);
    pushView(controller->view(), std::move(animation), std::move(complete), toLayer, duration);
}

void ApplicationWindow::removeView(ui::View* view, std::function<void()> animation, double duration) {
    if (!view) return;
    QPointer<ui::View> target(view);
    QPointer<ApplicationWindow> self(this);
    runAnimated(duration, animation, [target, self] {
        if (self) self->children_.removeAll(target);
        if (target) {
            target->removeFromSuperview();
            delete target.data();
        }
    });
}

void ApplicationWindow::removeController(ui::ViewController* controller, std::function<void()> animation,
                                         double duration) {
    if (!controller) return;
    QPointer<ui::ViewController> target(controller);
    QPointer<ApplicationWindow> self(this);
    ui::View* view = controller->isViewLoaded() ? controller->view() : nullptr;
    runAnimated(duration, animation, [target, self, view = QPointer<ui::View>(view)] {
        if (self) {
            self->children_.removeAll(view);
            self->controllers_.removeAll(target);
        }
        if (view) view->removeFromSuperview();
        delete target.data();
    });
}

QList<ui::View*> ApplicationWindow::pushedViews() const {
    QList<ui::View*> out;
    for (const QPointer<ui::View>& v : children_) {
        if (v) out.append(v.data());
    }
    return out;
}

void ApplicationWindow::playVideo(const QString& address) {
    if (address.isEmpty()) return;
    if (media::MoviePlayerController* old = moviePlayer_.data()) {
        moviePlayerObserver_.reset();
        old->stop();
        if (ui::View* v = old->view()) v->removeFromSuperview();
        old->deleteLater();
    }
    auto* player = new media::MoviePlayerController(QUrl(address), this);
    moviePlayer_ = player;
    player->view()->setFrame(bounds());
    player->setControlStyle(media::MovieControlStyle::Fullscreen);
    player->setInitialPlaybackTime(0);
    addSubview(player->view());
    moviePlayerObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(media::MoviePlayerController::kPlaybackDidFinishNotification),
        [this](const platform::Notification& n) { shouldRemoveMoviePlayerNotification(n); });
    player->play();
}

void ApplicationWindow::shouldRemoveMoviePlayerNotification(const platform::Notification& notification) {
    const auto* finished = notification.objectAs<media::MoviePlaybackFinished>();
    if (!finished || !finished->player || finished->player != moviePlayer_) return;
    media::MoviePlayerController* player = moviePlayer_.data();
    moviePlayer_.clear();
    moviePlayerObserver_.reset();
    if (ui::View* v = player->view()) v->removeFromSuperview();
    // The player is still posting this notification; it goes once the post has returned.
    player->deleteLater();
}
