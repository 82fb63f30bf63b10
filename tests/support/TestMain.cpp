// Test entry: an offscreen QApplication, a throwaway sandbox home for the whole process (fixtures give
// each test its own), then GoogleTest.
#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "Platform/Core/Sandbox.h"
#ifdef YOQUEL_TEST_MAIN_UI
#include "Platform/Ui/GlComposition.h"
#endif

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                     : qgetenv("QT_QPA_PLATFORM"));
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("YOQUEL_NETWORK", qgetenv("YOQUEL_NETWORK").isEmpty() ? QByteArray("wifi") : qgetenv("YOQUEL_NETWORK"));
#ifdef YOQUEL_TEST_MAIN_UI
    // On a real display the windows compose as the client's do; decided before any thread starts.
    ui::glcomposition::decideBeforeAnyThread(argc, argv);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    // What the web engine needs of the application object, set before it exists (the engine itself loads
    // with the first web view).
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QTemporaryDir home;
    platform::sandbox::setHomePath(home.path());
    return RUN_ALL_TESTS();
}
