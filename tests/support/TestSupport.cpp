#include "TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>

#include "Platform/Core/Sandbox.h"
#include "Platform/Core/Scheduler.h"

namespace testsupport {

void SandboxTest::SetUp() {
    ASSERT_TRUE(home_.isValid());
    platform::sandbox::setHomePath(home_.path());
    platform::Scheduler::shared().reset();
}

void SandboxTest::TearDown() {
    platform::Scheduler::shared().reset();
    platform::Scheduler::shared().useManualClock(false);
}

void SandboxTest::useManualClock() { platform::Scheduler::shared().useManualClock(true); }

bool waitUntil(const std::function<bool()>& pred, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > timeoutMs) return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

void spinFor(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
}

QString outputDir(const QString& sub) {
    QString path = QStringLiteral(YOQUEL_TEST_OUTPUT_DIR);
    if (!sub.isEmpty()) path += QLatin1Char('/') + sub;
    QDir().mkpath(path);
    return path;
}

}  // namespace testsupport
