#include "RealWindow/support/RealWindowTest.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QOpenGLContext>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QWindow>

#include <map>

#include "Platform/Ui/Window.h"
#include "support/TestSupport.h"

namespace realwindow {

namespace {

using testsupport::waitUntil;

// Counts the input the X server has delivered to the application's windows: each X event becomes one
// event at a top-level QWindow before Qt hands it to widgets, so counting there counts each once.
class DeliveredInput : public QObject {
public:
    static DeliveredInput& shared() {
        static DeliveredInput* input = [] {
            auto* made = new DeliveredInput;
            QCoreApplication::instance()->installEventFilter(made);
            return made;
        }();
        return *input;
    }

    int presses = 0;
    int releases = 0;
    int moves = 0;
    int typed = 0;        // key presses that carry text
    int keyReleases = 0;  // of any key

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Input events only: the filter also sees events (ChildAdded) sent to objects still under
        // construction, which must not be touched.
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
        case QEvent::KeyPress:
        case QEvent::KeyRelease: break;
        default: return false;
        }
        if (!watched->isWindowType()) return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress: ++presses; break;
        case QEvent::MouseButtonRelease: ++releases; break;
        case QEvent::MouseMove: ++moves; break;
        case QEvent::KeyPress:
            if (!static_cast<QKeyEvent*>(event)->text().isEmpty()) ++typed;
            break;
        case QEvent::KeyRelease: ++keyReleases; break;
        default: break;
        }
        return false;
    }
};

// The X server answers an event within milliseconds; this bound only ends a test whose window lost its
// connection, on a machine loaded many times over.
constexpr int kDeliveryTimeoutMs = 10000;

QString keyName(Qt::Key key) {
    static const std::map<Qt::Key, QString> names = {
        {Qt::Key_Return, QStringLiteral("Return")},   {Qt::Key_Enter, QStringLiteral("KP_Enter")},
        {Qt::Key_Backspace, QStringLiteral("BackSpace")}, {Qt::Key_Escape, QStringLiteral("Escape")},
        {Qt::Key_Tab, QStringLiteral("Tab")},         {Qt::Key_Delete, QStringLiteral("Delete")},
        {Qt::Key_Left, QStringLiteral("Left")},       {Qt::Key_Right, QStringLiteral("Right")},
        {Qt::Key_Up, QStringLiteral("Up")},           {Qt::Key_Down, QStringLiteral("Down")},
        {Qt::Key_Home, QStringLiteral("Home")},       {Qt::Key_End, QStringLiteral("End")},
        {Qt::Key_Space, QStringLiteral("space")},
    };
    const auto found = names.find(key);
    return found == names.end() ? QString() : found->second;
}

}  // namespace

::testing::AssertionResult onARealDisplay() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return ::testing::AssertionFailure()
               << "this test runs in a real X window, not on " << qPrintable(QGuiApplication::platformName());
    if (!QOpenGLContext::globalShareContext()) return ::testing::AssertionFailure() << "the display offers no GL";
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        return ::testing::AssertionFailure() << "xdotool, which gives input through the X server, is missing";
    return ::testing::AssertionSuccess();
}

QImage grabDisplay(ui::Window* window, const QRectF& area) {
    QGraphicsView* view = window->graphicsView();
    const QRect inViewport = view->mapFromScene(area).boundingRect();
    const QPoint global = view->viewport()->mapToGlobal(inViewport.topLeft());
    QScreen* screen = view->screen();
    if (!screen) return {};
    return screen->grabWindow(0, global.x(), global.y(), inViewport.width(), inViewport.height()).toImage();
}

void RealWindowTest::SetUp() {
    ASSERT_TRUE(onARealDisplay());
    DeliveredInput::shared();
    journey::JourneyTest::SetUp();
}

QImage RealWindowTest::grabScreen() const {
    ui::Window* shown = window();
    return shown ? grabDisplay(shown, shown->bounds()) : QImage();
}

QString RealWindowTest::saveGrab(const QImage& image, const QString& name) const {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString path = QStringLiteral(YOQUEL_TEST_OUTPUT_DIR "/real-window/%1.%2/%3.png")
                             .arg(QString::fromUtf8(info->test_suite_name()), QString::fromUtf8(info->name()), name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    image.save(path);
    return path;
}

QPoint RealWindowTest::onScreen(const QPointF& point) const {
    QGraphicsView* view = window()->graphicsView();
    return view->viewport()->mapToGlobal(view->mapFromScene(point));
}

void RealWindowTest::xdotool(const QStringList& args) const {
    QProcess process;
    process.start(QStringLiteral("xdotool"), args);
    const bool ended = process.waitForFinished(kDeliveryTimeoutMs);
    EXPECT_TRUE(ended && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        << "xdotool " << args.join(QLatin1Char(' ')).toStdString() << ": "
        << process.readAllStandardError().toStdString();
}

void RealWindowTest::press(const QPointF& point) {
    auto& seen = DeliveredInput::shared();
    const int before = seen.presses;
    const QPoint at = onScreen(point);
    xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("mousedown"),
             QStringLiteral("1")});
    EXPECT_TRUE(waitUntil([&] { return seen.presses > before; }, kDeliveryTimeoutMs))
        << "the press at " << point.x() << "," << point.y() << " never reached the window";
}

void RealWindowTest::moveTo(const QPointF& point) {
    auto& seen = DeliveredInput::shared();
    const int before = seen.moves;
    const QPoint at = onScreen(point);
    QWindow* top = window()->graphicsView()->window()->windowHandle();
    if (top && QCursor::pos(top->screen()) == at) return;  // already there: the server sends no motion
    xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
    EXPECT_TRUE(waitUntil([&] { return seen.moves > before; }, kDeliveryTimeoutMs))
        << "the move to " << point.x() << "," << point.y() << " never reached the window";
}

void RealWindowTest::release(const QPointF& point) {
    moveTo(point);
    auto& seen = DeliveredInput::shared();
    const int before = seen.releases;
    xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    EXPECT_TRUE(waitUntil([&] { return seen.releases > before; }, kDeliveryTimeoutMs))
        << "the release at " << point.x() << "," << point.y() << " never reached the window";
}

void RealWindowTest::ensureKeyFocus() {
    // Keys go to the window holding the X input focus.
    QWindow* top = window()->graphicsView()->window()->windowHandle();
    if (!top || QGuiApplication::focusWindow() == top) return;
    top->requestActivate();
    EXPECT_TRUE(waitUntil([&] { return QGuiApplication::focusWindow() == top; }, kDeliveryTimeoutMs))
        << "the window never took the keyboard";
}

void RealWindowTest::typeText(const QString& text) {
    ensureKeyFocus();
    auto& seen = DeliveredInput::shared();
    const int before = seen.typed;
    const int releasedBefore = seen.keyReleases;
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral("--"), text});
    EXPECT_TRUE(waitUntil([&] { return seen.typed >= before + text.size(); }, kDeliveryTimeoutMs))
        << "of \"" << text.toStdString() << "\" the window received " << seen.typed - before << " keys";
    // Each key typed is also let go; the last release ends the typing.
    EXPECT_TRUE(
        waitUntil([&] { return seen.keyReleases >= releasedBefore + text.size(); }, kDeliveryTimeoutMs))
        << "of \"" << text.toStdString() << "\" the window saw " << seen.keyReleases - releasedBefore
        << " keys let go";
    waitForEventsPosted();
}

void RealWindowTest::pressKeys(const QString& combination) {
    ensureKeyFocus();
    auto& seen = DeliveredInput::shared();
    const int before = seen.keyReleases;
    xdotool({QStringLiteral("key"), combination});
    EXPECT_TRUE(waitUntil([&] { return seen.keyReleases > before; }, kDeliveryTimeoutMs))
        << "the keys " << combination.toStdString() << " never reached the window";
    waitForEventsPosted();
}

void RealWindowTest::pressKey(Qt::Key key) {
    const QString name = keyName(key);
    ASSERT_FALSE(name.isEmpty()) << "no X key name for Qt key " << key;
    pressKeys(name);
}

void RealWindowTest::waitForEventsPosted() {
    // A call posted now runs after every event already posted, those the input's handlers posted among them.
    bool reached = false;
    QObject guard;
    QMetaObject::invokeMethod(
        &guard, [&reached] { reached = true; }, Qt::QueuedConnection);
    EXPECT_TRUE(waitUntil([&] { return reached; }, kDeliveryTimeoutMs)) << "the event loop does not turn";
}

}  // namespace realwindow
