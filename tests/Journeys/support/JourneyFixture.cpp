#include "support/JourneyFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextEdit>

#include <algorithm>
#include <functional>

#include "App/AppDelegate.h"
#include "App/ApplicationWindow.h"
#include "App/MasterViewController.h"
#include "Platform/Services/Ui/ShareClient.h"
#include "Platform/Ui/Animation.h"
#include "Platform/Ui/Button.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/NavigationController.h"
#include "Platform/Ui/ScrollView.h"
#include "Platform/Ui/TabBarController.h"
#include "Platform/Ui/WebView.h"
#include "UI/Widgets/HUDView.h"
#include "support/ScreenCheck.h"
#include "support/WindowMouse.h"

namespace journey {

namespace {

// Walks views back to front, keeping what a user could see of each: the part of it inside every clipping
// ancestor and the screen, at an alpha that still shows.
void collectViews(ui::View* view, const QRectF& clip, const std::function<void(ui::View*, const QRectF&)>& visit) {
    if (!view || view->isHidden() || view->presentationAlpha() < 0.01) return;
    const QRectF rect = view->convertRectToView(view->bounds(), nullptr);
    QRectF inner = clip;
    if (view->clipsToBounds()) inner = inner.intersected(rect);
    if (inner.isEmpty()) return;
    const QRectF shown = rect.intersected(inner);
    if (!shown.isEmpty()) visit(view, shown);
    for (ui::View* sub : view->subviews()) collectViews(sub, inner, visit);
}

// A navigation bar draws its title and the titles of its own buttons itself, without labels.
void collectBarTexts(ui::NavigationBar* bar, const QRectF& screen, QList<SeenText>& out) {
    ui::NavigationItem* top = bar->topItem();
    if (!top) return;
    const auto add = [&](ui::View* view, const QString& text) {
        if (!view || view->isHidden() || text.trimmed().isEmpty() || view->property("yoquelItemView").toBool()) return;
        const QRectF shown = view->convertRectToView(view->bounds(), nullptr).intersected(screen);
        if (!shown.isEmpty()) out.append({view, text, shown});
    };
    add(bar->titleArea(), top->title());
    if (ui::BarButtonItem* left = top->leftBarButtonItem()) {
        add(bar->leftButtonView(), left->title());
    } else if (bar->backItem() && !top->hidesBackButton()) {
        add(bar->leftButtonView(), bar->backButtonTitle());
    }
    if (ui::BarButtonItem* right = top->rightBarButtonItem()) add(bar->rightButtonView(), right->title());
}

void collectTexts(ui::View* root, const QRectF& screen, QList<SeenText>& out) {
    collectViews(root, screen, [&](ui::View* view, const QRectF& shown) {
        if (auto* bar = qobject_cast<ui::NavigationBar*>(view)) collectBarTexts(bar, shown, out);
        auto* label = qobject_cast<ui::Label*>(view);
        if (label && !label->text().trimmed().isEmpty()) out.append({label, label->text(), shown});
    });
}

bool matches(const QString& seen, const QString& wanted, Match match) {
    return match == Match::Exact ? seen.trimmed() == wanted : seen.contains(wanted);
}

QString pictureName(const QString& name) {
    QString safe = name;
    safe.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]+")), QStringLiteral("-"));
    return safe;
}

}  // namespace

JourneyTest::JourneyTest() = default;
JourneyTest::~JourneyTest() = default;

void JourneyTest::SetUp() {
    ShellTest::SetUp();
    ASSERT_TRUE(sim.isRunning());
    platform::services::ShareClient::shared().reset();
}

void JourneyTest::TearDown() {
    ui::Application::shared().setDelegate(nullptr);
    ShellTest::TearDown();
    delegate_.reset();
}

::testing::AssertionResult JourneyTest::startClient(int timeoutMs) {
    if (delegate_) return ::testing::AssertionFailure() << "the client is already running";
    // A process starts without knowing the network: the launch reads it, after the downloads are restored.
    NetworkState::discardSharedState();
    ui::Application::shared().reset();
    ui::Application::shared().setQuitOnTerminate(false);
    platform::services::OverTheAirInstaller::shared().attach();
    delegate_ = std::make_unique<AppDelegate>();
    ui::Application::shared().setDelegate(delegate_.get());
    ui::Application::shared().launch();
    AppDelegate* d = delegate_.get();
    const bool loaded = testsupport::waitUntil(
        [d] {
            return d->hasSystemLoaded() && d->viewController() &&
                   ApplicationWindow::sharedWindow()->rootViewController() == d->viewController();
        },
        timeoutMs);
    if (!loaded) return ::testing::AssertionFailure() << "the launch did not end in the tab window";
    settle();
    return ::testing::AssertionSuccess();
}

void JourneyTest::quitClient() {
    if (!delegate_) return;
    ui::Application::shared().terminate();
    ui::Application::shared().setDelegate(nullptr);
    auto& store = TLocalAppManager::sharedManager();
    testsupport::waitUntil([&] { return store.installQueue().operationCount() == 0; }, 30000);
    ApplicationWindow::discardSharedWindow();
    // The downloads stop where they stand, their rows and files kept (the delegate saved the rows), so
    // the next start restores them as a process started anew does.
    TDownloadQueue::discardSharedQueue();
    TDownloadQueueItem::waitForStatusFiles();
    LotteryCenter::setLotteryScreens({}, {});
    delegate_.reset();
    ui::Application::shared().reset();
    ui::Application::shared().setQuitOnTerminate(false);
}

ApplicationWindow* JourneyTest::window() const { return ApplicationWindow::sharedWindow(); }

QList<SeenText> JourneyTest::visibleTexts() const {
    QList<SeenText> out;
    ApplicationWindow* w = window();
    const QRectF screen = w->bounds();
    collectTexts(w, screen, out);
    collectTexts(w->overlayLevel(), screen, out);
    return out;
}

QList<ui::View*> JourneyTest::visibleViews() const {
    QList<ui::View*> out;
    ApplicationWindow* w = window();
    const auto visit = [&](ui::View* view, const QRectF&) { out.append(view); };
    collectViews(w, w->bounds(), visit);
    collectViews(w->overlayLevel(), w->bounds(), visit);
    return out;
}

QStringList JourneyTest::visibleTextList() const {
    QStringList texts;
    for (const SeenText& t : visibleTexts()) texts << t.text;
    return texts;
}

std::optional<SeenText> JourneyTest::findText(const QString& text, Match match) const {
    const QList<SeenText> texts = visibleTexts();
    for (auto it = texts.rbegin(); it != texts.rend(); ++it) {
        if (matches(it->text, text, match)) return *it;
    }
    return std::nullopt;
}

bool JourneyTest::waitForText(const QString& text, Match match, int timeoutMs) {
    return testsupport::waitUntil([&] { return findText(text, match).has_value(); }, timeoutMs);
}

bool JourneyTest::waitForTextGone(const QString& text, Match match, int timeoutMs) {
    return testsupport::waitUntil([&] { return !findText(text, match).has_value(); }, timeoutMs);
}

namespace {

bool slides(ui::ViewController* controller) {
    if (!controller) return false;
    if (controller->isBeingPresented() || controller->isBeingDismissed()) return true;
    if (auto* stack = qobject_cast<ui::NavigationController*>(controller); stack && stack->isTransitioning())
        return true;
    if (auto* tabs = qobject_cast<ui::TabBarController*>(controller); tabs && slides(tabs->selectedViewController()))
        return true;
    return slides(controller->presentedViewController());
}

}  // namespace

void JourneyTest::waitForStill() {
    const auto offsets = [&] {
        QList<QPointF> out;
        for (ui::View* v : visibleViews()) {
            if (auto* s = qobject_cast<ui::ScrollView*>(v)) out << s->contentOffset();
        }
        return out;
    };
    bool sliding = false;
    const bool still = testsupport::waitUntil([&] {
        sliding = slides(window()->rootViewController());
        const QList<QPointF> seen = offsets();
        settle(150);
        return !sliding && !slides(window()->rootViewController()) && seen == offsets();
    }, kLongWaitMs);
    if (!still) {
        ADD_FAILURE() << (sliding ? "a screen is still sliding" : "a list on screen is still moving") << " after "
                      << kLongWaitMs << " ms; " << describeScreen().toStdString();
    }
}

::testing::AssertionResult JourneyTest::closeGuide() {
    QPointer<HUDView> guide;
    if (!testsupport::waitUntil([&] { return (guide = findVisible<HUDView>()) && !ui::isAnimating(guide, true); },
                                kLongWaitMs))
        return ::testing::AssertionFailure() << "no guide shows: " << describeScreen().toStdString();
    if (::testing::AssertionResult tapped = tapView(guide); !tapped) return tapped;
    if (!testsupport::waitUntil([&] { return !guide || !guide->window(); }, kLongWaitMs))
        return ::testing::AssertionFailure() << "the guide stays after a tap";
    return ::testing::AssertionSuccess();
}

bool JourneyTest::isWhollyShown(const QString& text) const {
    const auto seen = findText(text);
    return seen && seen->rect.top() >= 64 && seen->rect.bottom() <= window()->bounds().height() - 60 &&
           seen->rect.height() >= seen->view->bounds().height() - 0.5;
}

bool JourneyTest::dragUntilWhollyShown(const QString& text, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        // Judged at rest: a list pulled past its end springs back.
        waitForStill();
        if (isWhollyShown(text)) return true;
        if (clock.elapsed() > timeoutMs) return false;
        // The finger rests before it lifts: a fling would carry the text on past where it was seen.
        drag(QPointF(160, 400), QPointF(160, 250), 10, 16, 150);
    }
}

::testing::AssertionResult JourneyTest::dragUntilWhollyShownAndTap(const QString& text,
                                                                   const std::function<void()>& beforeTap,
                                                                   int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const int left = std::max<int>(0, timeoutMs - int(clock.elapsed()));
        if (!dragUntilWhollyShown(text, left)) {
            return ::testing::AssertionFailure() << "\"" << text.toStdString() << "\" never showed whole";
        }
        if (beforeTap) beforeTap();
        if (::testing::AssertionResult tapped = tapText(text); tapped || clock.elapsed() > timeoutMs) return tapped;
    }
}

ui::Button* JourneyTest::buttonIn(const QRectF& area) const {
    const QList<ui::View*> views = visibleViews();
    for (auto it = views.rbegin(); it != views.rend(); ++it) {
        auto* button = qobject_cast<ui::Button*>(*it);
        if (button && area.contains(button->convertRectToView(button->bounds(), nullptr).center())) return button;
    }
    return nullptr;
}

QString JourneyTest::describeScreen() const {
    return QStringLiteral("on screen: [") + visibleTextList().join(QStringLiteral("] [")) + QStringLiteral("]");
}

ui::NavigationController* JourneyTest::presentedStack() const {
    MasterViewController* master = delegate_ ? delegate_->viewController() : nullptr;
    return master ? qobject_cast<ui::NavigationController*>(master->presentedViewController()) : nullptr;
}

ui::ViewController* JourneyTest::topOf(ui::NavigationController* stack) {
    return stack ? stack->topViewController() : nullptr;
}

void JourneyTest::press(const QPointF& point) {
    testsupport::mousePress(window()->graphicsView(), point);
}

void JourneyTest::moveTo(const QPointF& point) {
    testsupport::mouseMoveTo(window()->graphicsView(), point);
}

void JourneyTest::release(const QPointF& point) {
    testsupport::mouseRelease(window()->graphicsView(), point);
}

void JourneyTest::waitForTouches() {
    if (!testsupport::waitUntil([&] { return !window()->isIgnoringInteraction(); }, kLongWaitMs))
        ADD_FAILURE() << "the window takes no touch: a screen slides for " << kLongWaitMs << " ms";
}

void JourneyTest::tapAt(const QPointF& point) {
    waitForTouches();
    press(point);
    testsupport::spinFor(30);
    release(point);
    settle();
}

::testing::AssertionResult JourneyTest::tapText(const QString& text, Match match) {
    const std::optional<SeenText> seen = findText(text, match);
    if (!seen) return ::testing::AssertionFailure() << "no \"" << text.toStdString() << "\" " << describeScreen().toStdString();
    const QPointF centre = seen->rect.center();
    ui::View* hit = window()->hitTest(centre);
    if (!hit) hit = window()->overlayLevel()->hitTest(window()->overlayLevel()->convertPointFromView(centre, nullptr));
    if (!hit || !(seen->view->isDescendantOfView(hit) || hit->isDescendantOfView(seen->view))) {
        return ::testing::AssertionFailure() << "\"" << text.toStdString() << "\" is covered by "
                                             << (hit ? hit->metaObject()->className() : "nothing that takes touches");
    }
    tapAt(centre);
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult JourneyTest::tapView(ui::View* view) {
    if (!view || !view->window()) return ::testing::AssertionFailure() << "the view is not on screen";
    const QRectF rect = view->convertRectToView(view->bounds(), nullptr).intersected(window()->bounds());
    if (rect.isEmpty()) return ::testing::AssertionFailure() << "the view lies off screen";
    ui::View* hit = window()->hitTest(rect.center());
    if (!hit || !(hit->isDescendantOfView(view) || view->isDescendantOfView(hit))) {
        return ::testing::AssertionFailure() << view->metaObject()->className() << " is covered by "
                                             << (hit ? hit->metaObject()->className() : "nothing that takes touches");
    }
    tapAt(rect.center());
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult JourneyTest::tapTab(int index) {
    MasterViewController* master = delegate_ ? delegate_->viewController() : nullptr;
    ui::TabBar* bar = nullptr;
    if (master && master->isViewLoaded()) {
        for (ui::View* sub : master->view()->subviews()) {
            if (auto* found = qobject_cast<ui::TabBar*>(sub)) bar = found;
        }
    }
    if (!bar || bar->isHidden()) return ::testing::AssertionFailure() << "no tab bar shows";
    const QRectF rect = bar->convertRectToView(bar->bounds(), nullptr);
    const qreal width = rect.width() / (MasterViewController::kManagementTab + 1);
    tapAt(QPointF(rect.left() + width * (index + 0.5), rect.center().y()));
    return ::testing::AssertionSuccess();
}

void JourneyTest::drag(const QPointF& from, const QPointF& to, int steps, int msPerStep, int restMs) {
    waitForTouches();
    press(from);
    for (int i = 1; i <= steps; ++i) {
        testsupport::spinFor(msPerStep);
        moveTo(from + (to - from) * (qreal(i) / steps));
    }
    if (restMs > 0) testsupport::spinFor(restMs);
    release(to);
    settle();
}

namespace {

// Where a key goes: the text field being edited when the scene routes keys to it, else the window's view.
QWidget* keyTarget(QGraphicsView* view) {
    QGraphicsItem* focus = view->scene() ? view->scene()->focusItem() : nullptr;
    if (focus && focus->isWidget()) {
        if (auto* proxy = dynamic_cast<QGraphicsProxyWidget*>(static_cast<QGraphicsWidget*>(focus))) {
            if (QWidget* inner = proxy->widget()) {
                QWidget* editor = inner->focusWidget() ? inner->focusWidget() : inner;
                // An inactive scene delivers no keys to its focus item: hand them to the editor itself.
                if (!view->scene()->isActive()) return editor;
            }
        }
    }
    return view;
}

}  // namespace

void JourneyTest::typeText(const QString& text) {
    QGraphicsView* view = window()->graphicsView();
    for (const QChar c : text) {
        QWidget* target = keyTarget(view);
        QKeyEvent down(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(target, &down);
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(target, &up);
        testsupport::spinFor(10);
    }
    settle(200);
}

void JourneyTest::pressKey(Qt::Key key) {
    QGraphicsView* view = window()->graphicsView();
    QWidget* target = keyTarget(view);
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &up);
    settle();
}

::testing::AssertionResult JourneyTest::seeStep(const QString& name) {
    settle(100);
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString folder = QStringLiteral("journeys/%1.%2").arg(QString::fromUtf8(info->test_suite_name()),
                                                                 QString::fromUtf8(info->name()));
    const QString file = QStringLiteral("%1-%2").arg(++step_, 2, 10, QLatin1Char('0')).arg(pictureName(name));
    ::testing::AssertionResult legible = testsupport::screenIsLegible(window(), folder, file);
    addWebPages(testsupport::outputDir(folder) + QLatin1Char('/') + file + QStringLiteral(".png"));
    return legible;
}

void JourneyTest::addWebPages(const QString& picturePath) const {
    // A web page is drawn by its own widget over the window, not in the rendered scene: the picture
    // gets it painted in where the user sees it.
    QList<ui::WebView*> pages;
    for (ui::View* view : visibleViews()) {
        auto* web = qobject_cast<ui::WebView*>(view);
        if (web && web->overlayWidget() && web->isOverlayShown()) pages.append(web);
    }
    if (pages.isEmpty()) return;
    QImage picture(picturePath);
    if (picture.isNull()) return;
    const qreal scale = picture.width() / window()->bounds().width();
    QPainter painter(&picture);
    for (ui::WebView* web : pages) {
        const QRectF at = web->convertRectToView(web->bounds(), nullptr);
        const QPixmap page = web->overlayWidget()->grab();
        if (page.isNull()) continue;
        painter.drawPixmap(QRectF(at.topLeft() * scale, at.size() * scale), page, QRectF(page.rect()));
    }
    painter.end();
    picture.save(picturePath);
}

void JourneyTest::settle(int ms) { testsupport::spinFor(ms); }

int JourneyTest::requestCount(const QString& endpoint) const { return sim.requestsTo(endpoint).size(); }

bool JourneyTest::waitForRequests(const QString& endpoint, int atLeast, int timeoutMs) const {
    return testsupport::waitUntil([&] { return requestCount(endpoint) >= atLeast; }, timeoutMs);
}

QJsonObject JourneyTest::lastRequest(const QString& endpoint) const {
    const QJsonArray log = sim.requestsTo(endpoint);
    return log.isEmpty() ? QJsonObject{} : log.last().toObject();
}

}  // namespace journey
