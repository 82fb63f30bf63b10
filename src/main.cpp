// The process entry: the application object, the system's installer, the application delegate, then the
// event loop until the window closes, the user quits or SIGTERM arrives (each ends in the delegate's
// willTerminate, which saves the download lists).
#include <QApplication>
#include <QDir>

#include <memory>

#include "App/AppDelegate.h"
#include "App/ApplicationWindow.h"
#include "App/ScreenshotRecorder.h"
#include "App/WindowMenu.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Services/Ui/OverTheAirInstaller.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/WebSchemes.h"

int main(int argc, char** argv) {
    // Install links from web pages must reach the page's policy: the scheme is known before the
    // application object exists.
    ui::registerWebSchemes();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Yoquel"));
    platform::sandbox::ensureFolders();

    ui::Application& application = ui::Application::shared();
    application.attachToSystem();
    platform::services::OverTheAirInstaller::shared().attach();

    auto delegate = std::make_unique<AppDelegate>();
    application.setDelegate(delegate.get());
    application.launch();

    ApplicationWindow* window = ApplicationWindow::sharedWindow();
    installWindowMenu(window);

    std::unique_ptr<ScreenshotRecorder> recorder;
    const QString shots = qEnvironmentVariable("YOQUEL_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        recorder = std::make_unique<ScreenshotRecorder>(window, QDir(shots).absolutePath());
        recorder->start();
    }

    const int result = app.exec();
    recorder.reset();
    application.setDelegate(nullptr);
    ApplicationWindow::discardSharedWindow();
    return result;
}
