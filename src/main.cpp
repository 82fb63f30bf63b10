// The process entry: the application object, the system's installer, the application delegate, then the
// event loop until the window closes, the user quits or SIGTERM, SIGINT or SIGHUP arrives (each ends in the
// delegate's willTerminate, which saves the download lists and waits for their queued row writes).
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QGraphicsView>
#include <QPointer>
#include <QTimer>

#include <malloc.h>

#include <cstdio>
#include <ctime>
#include <functional>
#include <utility>
#include <memory>

#include "App/AppDelegate.h"
#include "App/ApplicationWindow.h"
#include "App/ScreenshotRecorder.h"
#include "App/WindowMenu.h"
#include "Download/LocalAppInfo.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Core/Scheduler.h"
#include "Platform/Services/Ui/OverTheAirInstaller.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/GlComposition.h"
#include "Platform/Ui/ImageView.h"
#include "Platform/Ui/LaunchPrefetch.h"
#include "Platform/Ui/StatusStripFont.h"
#include "Platform/Ui/WebSchemes.h"
#include "Platform/Ui/Window.h"
#include "UI/Widgets/PackageImages.h"

namespace {

// Prints "first-frame <ns>" once the window's view has painted, then stops listening.
void reportFirstFrame(ApplicationWindow* window) {
    class Probe : public QObject {
    public:
        using QObject::QObject;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Paint) {
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        timespec now{};
                        ::clock_gettime(CLOCK_MONOTONIC, &now);
                        std::printf("first-frame %lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
                        std::fflush(stdout);
                        deleteLater();
                    },
                    Qt::QueuedConnection);
                watched->removeEventFilter(this);
            }
            return false;
        }
    };
    QWidget* viewport = window->graphicsView()->viewport();
    viewport->installEventFilter(new Probe(viewport));
}

// Runs work once, in the turn after the window's view first paints (or after a short while, should a
// window that is never exposed not paint at all).
constexpr int kLongestWaitForPaintMs = 500;

void afterFirstPaint(ApplicationWindow* window, std::function<void()> work) {
    class Watch : public QObject {
    public:
        Watch(QObject* parent, std::function<void()> work) : QObject(parent), work_(std::move(work)) {
            QTimer::singleShot(kLongestWaitForPaintMs, this, [this] { run(); });
        }
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Paint) {
                watched->removeEventFilter(this);
                QMetaObject::invokeMethod(this, [this] { run(); }, Qt::QueuedConnection);
            }
            return false;
        }

    private:
        void run() {
            if (!work_) return;
            std::exchange(work_, nullptr)();
            deleteLater();
        }
        std::function<void()> work_;
    };
    QWidget* viewport = window->graphicsView()->viewport();
    viewport->installEventFilter(new Watch(viewport, std::move(work)));
}

// The launch picture as the prefetch decoded it, or read here when it could not be. Nothing else holds
// it: it goes with the launch image view.
ui::Image launchPicture(ui::LaunchPrefetch& prefetch, const QString& name) {
    ui::Image decoded = prefetch.takeLaunchImage();
    return decoded.isNull() ? packageImage(name) : decoded;
}

constexpr std::int64_t kLaunchSettledMs = 5000;

}  // namespace

int main(int argc, char** argv) {
    // Before the first thread: the prefetch below reads the environment on its workers.
    ui::glcomposition::decideBeforeAnyThread(argc, argv);
    // The launch picture and the fonts' configuration are read on worker threads while Qt and the window
    // come up, instead of one after the other before the first frame.
    const bool tall = ui::Window::mainScreenSize().height() > ui::kScreenHeight;
    const QString launchImageName = tall ? QStringLiteral("Default-568h") : QStringLiteral("Default");
    ui::LaunchPrefetch prefetch(packageImageFile(launchImageName));
    // The web engine loads with the first web view; what it needs of the application object is set now.
    ui::prepareWebEngine();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Yoquel"));
    platform::sandbox::ensureFolders();

    ui::Application& application = ui::Application::shared();
    application.attachToSystem();
    platform::services::OverTheAirInstaller::shared().attach();

    ApplicationWindow* window = ApplicationWindow::sharedWindow();
    installWindowMenu(window);

    // As on the phone, the launch image shows at once and the delegate's launch work runs behind it, in
    // the next turn of the event loop; the launch screen it puts up shows the same image.
    auto* launchImage = new ui::ImageView(QRectF(QPointF(0, 0), ui::Window::mainScreenSize()));
    launchImage->setContentMode(ui::ContentMode::Bottom);
    window->addSubview(launchImage);

    auto delegate = std::make_unique<AppDelegate>();
    application.setDelegate(delegate.get());
    QPointer<ui::ImageView> shownImage(launchImage);
    afterFirstPaint(window, [&application, shownImage] {
        application.launch();
        delete shownImage.data();
        // The launch's burst (pictures decoded, the first replies parsed) leaves freed memory in the
        // allocator's arenas that an idle client would keep for good; it goes back once the launch settled.
        platform::Scheduler::shared().schedule(kLaunchSettledMs, [] { ::malloc_trim(0); });
    });
    // For the start-up benchmark: the moment the window first shows a frame, on the monotonic clock. Installed
    // after the launch's watch, so it hears the paint first and reports before the launch work runs.
    if (qEnvironmentVariableIsSet("YOQUEL_FIRST_FRAME_PROBE")) reportFirstFrame(window);
    window->makeKeyAndVisible();
    // Nothing has painted yet. The status strip's font is resolved while the picture may still be
    // decoding, then the picture is taken: the first frame does neither.
    prefetch.waitForFonts();
    ui::prepareStatusStripFont(window->graphicsView()->viewport()->font());
    launchImage->setImage(launchPicture(prefetch, launchImageName));

    std::unique_ptr<ScreenshotRecorder> recorder;
    const QString shots = qEnvironmentVariable("YOQUEL_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        recorder = std::make_unique<ScreenshotRecorder>(window, QDir(shots).absolutePath());
        recorder->start();
    }

    const int result = app.exec();
    // What the last turns of the loop queued after the delegate's save.
    LocalAppInfo::waitForRowWrites();
    recorder.reset();
    application.setDelegate(nullptr);
    ApplicationWindow::discardSharedWindow();
    return result;
}
