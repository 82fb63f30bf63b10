// Controllers: load once, appearance calls in order across push, pop, tab switches and modal screens,
// selection by code versus by tap, and presenting from a root installed in the same turn.
#include <gtest/gtest.h>

#include <QPointer>
#include <QStringList>

#include "Platform/Ui/Button.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/NavigationController.h"
#include "Platform/Ui/TableView.h"
#include "Platform/Ui/TabBarController.h"
#include "Platform/Ui/ViewController.h"
#include "UiCoreFixture.h"
#include "support/ScreenCheck.h"

namespace {

using namespace ui;

class Screen : public ViewController {
public:
    Screen(QString name, QStringList* log) : name_(std::move(name)), log_(log) { setTitle(name_); }

protected:
    void loadView() override {
        log_->append(name_ + QStringLiteral(".load"));
        ViewController::loadView();
        view()->setBackgroundColor(Qt::white);
    }
    void viewDidLoad() override { log_->append(name_ + QStringLiteral(".didLoad")); }
    void viewWillAppear(bool) override { log_->append(name_ + QStringLiteral(".willAppear")); }
    void viewDidAppear(bool) override { log_->append(name_ + QStringLiteral(".didAppear")); }
    void viewWillDisappear(bool) override { log_->append(name_ + QStringLiteral(".willDisappear")); }
    void viewDidDisappear(bool) override { log_->append(name_ + QStringLiteral(".didDisappear")); }

private:
    QString name_;
    QStringList* log_;
};

class ControllerTest : public uitest::UiCoreTest {
protected:
    QStringList take() {
        QStringList out = log;
        log.clear();
        return out;
    }
    // Lets animations end and deferred deletions run.
    void settle() {
        advance(1000);
        testsupport::spinFor(5);
    }
    QStringList log;
};

TEST_F(ControllerTest, RootAppearsWhenTheWindowShowsAndLoadsOnce) {
    Window w;
    auto* a = new Screen(QStringLiteral("A"), &log);
    w.setRootViewController(a);
    EXPECT_EQ(take(), QStringList({"A.load", "A.didLoad"}));
    w.makeKeyAndVisible();
    EXPECT_EQ(take(), QStringList({"A.willAppear", "A.didAppear"}));
    EXPECT_EQ(a->view()->frame(), QRectF(0, 20, 320, 460));
    EXPECT_TRUE(take().isEmpty());   // view() again does not load again
    EXPECT_EQ(w.rootViewController(), a);
}

struct NavCase {
    const char* name;
    bool animated;
};

class NavigationTest : public ControllerTest, public ::testing::WithParamInterface<NavCase> {};

TEST_P(NavigationTest, PushAndPopCallAppearanceInOrder) {
    const bool animated = GetParam().animated;
    auto* a = new Screen(QStringLiteral("A"), &log);
    auto* nav = new NavigationController(a);
    window->setRootViewController(nav);
    EXPECT_EQ(take(), QStringList({"A.load", "A.didLoad", "A.willAppear", "A.didAppear"}));

    auto* b = new Screen(QStringLiteral("B"), &log);
    nav->pushViewController(b, animated);
    // The new screen's view loads first, then the appearance calls.
    EXPECT_EQ(take(), QStringList({"B.load", "B.didLoad", "A.willDisappear", "B.willAppear"})
                          + (animated ? QStringList() : QStringList({"A.didDisappear", "B.didAppear"})));
    if (animated) {
        EXPECT_TRUE(nav->isTransitioning());
        advance(200);
        // Midway the new screen slides in from the right.
        EXPECT_GT(b->view()->presentationFrame().left(), 0);
        EXPECT_LT(b->view()->presentationFrame().left(), 320);
        settle();
        EXPECT_EQ(take(), QStringList({"A.didDisappear", "B.didAppear"}));
    }
    EXPECT_EQ(nav->topViewController(), b);
    EXPECT_EQ(b->navigationController(), nav);
    EXPECT_EQ(nav->navigationBar()->backButtonTitle(), QStringLiteral("A"));
    EXPECT_EQ(a->view()->superview(), nullptr);   // the covered screen leaves the view tree

    QPointer<ViewController> popped = nav->popViewController(animated);
    EXPECT_EQ(popped.data(), b);
    settle();
    EXPECT_EQ(take(), QStringList({"B.willDisappear", "A.willAppear", "B.didDisappear", "A.didAppear"}));
    EXPECT_TRUE(popped.isNull());   // deleted in a later turn
    EXPECT_EQ(nav->viewControllers(), QList<ViewController*>({a}));
    EXPECT_EQ(nav->popViewController(animated), nullptr);   // the root stays
}

INSTANTIATE_TEST_SUITE_P(Modes, NavigationTest,
                         ::testing::Values(NavCase{"Animated", true}, NavCase{"Immediate", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ControllerTest, PopToRootTellsOnlyTheScreensOnScreen) {
    auto* a = new Screen(QStringLiteral("A"), &log);
    auto* nav = new NavigationController(a);
    window->setRootViewController(nav);
    nav->pushViewController(new Screen(QStringLiteral("B"), &log), false);
    nav->pushViewController(new Screen(QStringLiteral("C"), &log), false);
    take();
    EXPECT_EQ(nav->popToRootViewController(true).size(), 2);
    settle();
    EXPECT_EQ(take(), QStringList({"C.willDisappear", "A.willAppear", "C.didDisappear", "A.didAppear"}));
}

TEST_F(ControllerTest, TheBackButtonPops) {
    auto* nav = new NavigationController(new Screen(QStringLiteral("A"), &log));
    window->setRootViewController(nav);
    nav->pushViewController(new Screen(QStringLiteral("B"), &log), false);
    View* back = nav->navigationBar()->leftButtonView();
    ASSERT_NE(back, nullptr);
    window->tap(back->convertPointToView(back->bounds().center(), nullptr));
    settle();
    EXPECT_EQ(nav->viewControllers().size(), 1);
}

// A tap on the bar while its stack slides does nothing (the window takes none); once the slide is over the
// bar takes taps again.
// Each case taps one place twice, 80 ms apart (a double tap), on a bar button the screens use: the kit's
// back button, a custom back button as the screens make theirs, and buttons that push a screen.
struct SlideTap {
    const char* name;
    int screensAtStart;     // the stack before the first tap; every screen has the buttons below
    bool customButtons;     // the screens' own buttons (custom views), or the kit's bar buttons
    bool firstTapPushes;    // the first tap on the right button (it pushes), or on the back button
    bool secondTapPushes;   // the same for the second tap
    int screensAfter;       // the stack once both taps and the slide are over
};

void PrintTo(const SlideTap& c, std::ostream* os) { *os << c.name; }

class SlideTapTest : public ControllerTest, public ::testing::WithParamInterface<SlideTap> {
protected:
    // A screen whose left button pops and whose right button pushes another such screen. With custom
    // buttons the left one replaces the back button, as the screens' own back buttons do.
    ViewController* screen(NavigationController* nav, bool custom) {
        auto* vc = new Screen(QStringLiteral("S%1").arg(++made), &log);
        auto pop = [nav] { nav->popViewController(true); };
        auto push = [this, nav, custom] { nav->pushViewController(screen(nav, custom), true); };
        if (custom) {
            for (const bool right : {false, true}) {
                auto* button = new Button(QRectF(0, 0, 50, 30));
                button->setTitle(right ? QStringLiteral("下一个") : QStringLiteral("返回"));
                button->addTarget(button, ControlEventTouchUpInside, [=](Control*) { right ? push() : pop(); });
                auto* item = new BarButtonItem(button);
                if (right)
                    vc->navigationItem()->setRightBarButtonItem(item);
                else
                    vc->navigationItem()->setLeftBarButtonItem(item);
            }
        } else {
            vc->navigationItem()->setRightBarButtonItem(
                new BarButtonItem(QStringLiteral("下一个"), BarButtonItem::Style::Bordered, push));
        }
        return vc;
    }
    // Where the top screen's left or right button stands; every screen's stand in the same place.
    static QPointF buttonPlace(NavigationController* nav, bool right) {
        View* b = right ? nav->navigationBar()->rightButtonView() : nav->navigationBar()->leftButtonView();
        return b ? b->convertPointToView(b->bounds().center(), nullptr) : QPointF(-1, -1);
    }
    int made = 0;
};

TEST_P(SlideTapTest, ATapOnTheBarWhileTheStackSlidesDoesNothing) {
    const SlideTap& c = GetParam();
    auto* nav = new NavigationController();
    nav->setViewControllers({screen(nav, c.customButtons)});
    window->setRootViewController(nav);
    for (int i = 1; i < c.screensAtStart; ++i)
        nav->pushViewController(screen(nav, c.customButtons), false);
    settle();
    const QPointF first = buttonPlace(nav, c.firstTapPushes);
    ASSERT_TRUE(window->bounds().contains(first));

    window->tap(first);
    ASSERT_TRUE(nav->isTransitioning());
    advance(80);
    ASSERT_TRUE(nav->isTransitioning()) << "the second tap comes while the stack slides";
    // Where the finger lands the bar already shows the arriving screen's button.
    window->tap(c.secondTapPushes ? buttonPlace(nav, true) : buttonPlace(nav, false));
    settle();
    EXPECT_EQ(nav->viewControllers().size(), c.screensAfter);
    EXPECT_FALSE(nav->isTransitioning());

    // At rest the bar takes taps again.
    window->tap(buttonPlace(nav, true));
    settle();
    EXPECT_EQ(nav->viewControllers().size(), c.screensAfter + 1);
}

const SlideTap kSlideTaps[] = {
    {"BackButtonTwiceWhilePopping", 3, false, false, false, 2},
    {"CustomBackButtonTwiceWhilePopping", 3, true, false, false, 2},
    {"PushingButtonTwiceWhilePushing", 1, false, true, true, 2},
    {"CustomPushingButtonTwiceWhilePushing", 1, true, true, true, 2},
    {"BackButtonWhilePushing", 1, true, true, false, 2},
    {"PushingButtonWhilePopping", 2, true, false, true, 1},
};

INSTANTIATE_TEST_SUITE_P(Navigation, SlideTapTest, ::testing::ValuesIn(kSlideTaps),
                         [](const auto& info) { return std::string(info.param.name); });

// While a screen slides in or out the window takes no touch, whatever lies under the finger; once every
// slide is over, on every way a slide can end, it takes touches again. Every screen here is covered by one
// button that counts its taps, so a tap anywhere on the screen shows whether it acted.
enum class Slide {
    Push, Pop, PushTakenOverByPop, PopTakenOverByPush, StackGoneMidSlide, PushWithoutAnimation,
    Present, PresentCrossDissolve, Dismiss, DismissWithoutAnimation
};

struct SlideHold {
    const char* name;
    Slide slide;
    bool holds;   // the window ignores touches while it runs
};

void PrintTo(const SlideHold& c, std::ostream* os) { *os << c.name; }

class SlideHoldTest : public ControllerTest, public ::testing::WithParamInterface<SlideHold> {
protected:
    ViewController* screen(const QString& name) {
        auto* vc = new Screen(name, &log);
        auto* button = new Button(QRectF(0, 0, 320, 480));
        button->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
        button->addTarget(button, ControlEventTouchUpInside, [this](Control*) { ++taps; });
        vc->view()->addSubview(button);
        return vc;
    }
    void start(Slide slide) {
        auto* root = screen(QStringLiteral("A"));
        nav = new NavigationController(root);
        window->setRootViewController(nav);
        switch (slide) {
        case Slide::Push:
            nav->pushViewController(screen(QStringLiteral("B")), true);
            break;
        case Slide::Pop:
            nav->pushViewController(screen(QStringLiteral("B")), false);
            nav->popViewController(true);
            break;
        case Slide::PushTakenOverByPop:
            nav->pushViewController(screen(QStringLiteral("B")), true);
            advance(100);
            nav->popViewController(true);
            break;
        case Slide::PopTakenOverByPush:
            nav->pushViewController(screen(QStringLiteral("B")), false);
            nav->popViewController(true);
            advance(100);
            nav->pushViewController(screen(QStringLiteral("C")), true);
            break;
        case Slide::StackGoneMidSlide:
            nav->pushViewController(screen(QStringLiteral("B")), true);
            advance(100);
            window->setRootViewController(screen(QStringLiteral("R")));
            break;
        case Slide::PushWithoutAnimation:
            nav->pushViewController(screen(QStringLiteral("B")), false);
            break;
        case Slide::Present:
        case Slide::PresentCrossDissolve: {
            ViewController* modal = screen(QStringLiteral("M"));
            if (slide == Slide::PresentCrossDissolve)
                modal->setModalTransitionStyle(ModalTransitionStyle::CrossDissolve);
            nav->presentViewController(modal, true);
            break;
        }
        case Slide::Dismiss:
        case Slide::DismissWithoutAnimation:
            nav->presentViewController(screen(QStringLiteral("M")), false);
            nav->dismissViewController(slide == Slide::Dismiss);
            break;
        }
    }
    NavigationController* nav = nullptr;
    int taps = 0;
};

TEST_P(SlideHoldTest, TheWindowTakesNoTouchWhileAScreenSlides) {
    const SlideHold& c = GetParam();
    const QPointF middle(160, 240);
    start(c.slide);
    EXPECT_EQ(window->isIgnoringInteraction(), c.holds);
    advance(80);
    window->tap(middle);
    EXPECT_EQ(taps, c.holds ? 0 : 1) << "a tap 80 ms into the slide";

    settle();
    EXPECT_FALSE(window->isIgnoringInteraction()) << "every slide has ended";
    const int before = taps;
    window->tap(middle);
    EXPECT_EQ(taps, before + 1) << "a tap after the slide acts";
}

const SlideHold kSlideHolds[] = {
    {"Push", Slide::Push, true},
    {"Pop", Slide::Pop, true},
    {"PushTakenOverByPop", Slide::PushTakenOverByPop, true},
    {"PopTakenOverByPush", Slide::PopTakenOverByPush, true},
    {"StackGoneMidSlide", Slide::StackGoneMidSlide, true},
    {"PushWithoutAnimation", Slide::PushWithoutAnimation, false},
    {"Present", Slide::Present, true},
    {"PresentCrossDissolve", Slide::PresentCrossDissolve, true},
    {"Dismiss", Slide::Dismiss, true},
    {"DismissWithoutAnimation", Slide::DismissWithoutAnimation, false},
};

INSTANTIATE_TEST_SUITE_P(Transitions, SlideHoldTest, ::testing::ValuesIn(kSlideHolds),
                         [](const auto& info) { return std::string(info.param.name); });

// A finger already down when a screen starts to slide (a push from code, not from this touch) does not
// act when it lifts; a finger put down during the slide stays ignored to its end, even when the slide ends
// first. The next tap acts.
TEST_F(SlideHoldTest, ATouchThatMeetsASlideNeverActs) {
    const QPointF middle(160, 240);
    start(Slide::PushWithoutAnimation);
    settle();
    window->touchDown(middle);
    nav->pushViewController(screen(QStringLiteral("C")), true);
    advance(80);
    window->touchUp(middle);
    EXPECT_EQ(taps, 0) << "the touch under way as the slide began";

    window->touchDown(middle);
    settle();
    ASSERT_FALSE(window->isIgnoringInteraction());
    window->touchUp(middle);
    EXPECT_EQ(taps, 0) << "the touch begun during the slide";

    window->tap(middle);
    EXPECT_EQ(taps, 1);
}

TEST_F(ControllerTest, BarAtTheBottomOrHiddenGivesTheContentTheRest) {
    auto* a = new Screen(QStringLiteral("A"), &log);
    auto* nav = new NavigationController(a);
    window->setRootViewController(nav);
    EXPECT_EQ(a->view()->convertRectToView(a->view()->bounds(), nullptr), QRectF(0, 64, 320, 416));
    nav->setBarAtBottom(true);
    EXPECT_EQ(nav->navigationBar()->frame(), QRectF(0, 416, 320, 44));
    EXPECT_EQ(a->view()->convertRectToView(a->view()->bounds(), nullptr), QRectF(0, 20, 320, 416));
    nav->setNavigationBarHidden(true);
    EXPECT_TRUE(nav->navigationBar()->isHidden());
    EXPECT_EQ(a->view()->frame().size(), QSizeF(320, 460));
}

class Tabs : public TabBarControllerDelegate {
public:
    QStringList calls;
    bool allow = true;
    bool shouldSelectViewController(TabBarController*, ViewController* vc) override {
        calls << QStringLiteral("should:") + vc->title();
        return allow;
    }
    void didSelectViewController(TabBarController*, ViewController* vc) override {
        calls << QStringLiteral("did:") + vc->title();
    }
};

class MasterTabs : public TabBarController {
public:
    QStringList* log = nullptr;

protected:
    void tabBarDidSelectItem(TabBar*, TabBarItem* item) override { log->append(QStringLiteral("item:") + item->title()); }
};

TEST_F(ControllerTest, TabsSwitchByCodeWithoutTheDelegateAndByTapWithIt) {
    auto* tabs = new MasterTabs;
    tabs->log = &log;
    Tabs delegate;
    tabs->setDelegate(&delegate);
    auto* a = new Screen(QStringLiteral("A"), &log);
    auto* b = new Screen(QStringLiteral("B"), &log);
    tabs->setViewControllers({a, b});
    window->setRootViewController(tabs);
    EXPECT_EQ(take(), QStringList({"A.load", "A.didLoad", "A.willAppear", "A.didAppear"}));
    // The view holds the content, then the bar.
    ASSERT_EQ(tabs->view()->subviews().size(), 2);
    EXPECT_EQ(tabs->view()->subviews().last(), tabs->tabBar());
    EXPECT_EQ(tabs->tabBar()->frame(), QRectF(0, 460 - 49, 320, 49));

    tabs->setSelectedIndex(1);
    EXPECT_EQ(take(), QStringList({"B.load", "B.didLoad", "A.willDisappear", "B.willAppear", "A.didDisappear",
                                   "B.didAppear"}));
    EXPECT_TRUE(delegate.calls.isEmpty());
    EXPECT_EQ(tabs->tabBar()->selectedItem(), b->tabBarItem());

    const QRectF first = tabs->tabBar()->itemRect(0);
    window->tap(tabs->tabBar()->convertPointToView(first.center(), nullptr));
    EXPECT_EQ(delegate.calls, QStringList({"should:A", "did:A"}));
    EXPECT_EQ(take(), QStringList({"B.willDisappear", "A.willAppear", "B.didDisappear", "A.didAppear", "item:A"}));

    delegate.allow = false;
    delegate.calls.clear();
    window->tap(tabs->tabBar()->convertPointToView(tabs->tabBar()->itemRect(1).center(), nullptr));
    EXPECT_EQ(delegate.calls, QStringList({"should:B"}));
    EXPECT_EQ(tabs->selectedIndex(), 0);
}

TEST_F(ControllerTest, TabItemsCarryBadgesAndTheBarHides) {
    auto* tabs = new TabBarController;
    auto* a = new Screen(QStringLiteral("A"), &log);
    tabs->setViewControllers({a, new Screen(QStringLiteral("B"), &log)});
    window->setRootViewController(tabs);
    a->tabBarItem()->setBadgeValue(QStringLiteral("3"));
    EXPECT_EQ(a->tabBarItem()->badgeValue(), QStringLiteral("3"));
    a->tabBarItem()->setBadgeValue(QString());
    EXPECT_TRUE(a->tabBarItem()->badgeValue().isNull());
    tabs->setTabBarHidden(true);
    EXPECT_EQ(tabs->contentView()->frame().height(), 460);
    EXPECT_EQ(tabs->tabBar()->frame().top(), 460);
}

TEST_F(ControllerTest, ControllersSetAfterTheViewLoadedReachTheBar) {
    auto* tabs = new TabBarController;
    window->setRootViewController(tabs);
    ASSERT_TRUE(tabs->isViewLoaded());
    auto* a = new Screen(QStringLiteral("A"), &log);
    auto* b = new Screen(QStringLiteral("B"), &log);
    tabs->setViewControllers({a, b});
    EXPECT_EQ(tabs->tabBar()->items(), QList<TabBarItem*>({a->tabBarItem(), b->tabBarItem()}));
    EXPECT_EQ(tabs->tabBar()->selectedItem(), a->tabBarItem());

    // Replacing them keeps the bar in step, also when the selected one stays.
    auto* c = new Screen(QStringLiteral("C"), &log);
    tabs->setViewControllers({a, c});
    EXPECT_EQ(tabs->tabBar()->items(), QList<TabBarItem*>({a->tabBarItem(), c->tabBarItem()}));
    EXPECT_EQ(tabs->tabBar()->selectedItem(), a->tabBarItem());
}

struct ModalCase {
    const char* name;
    bool animated;
};

class ModalTest : public ControllerTest, public ::testing::WithParamInterface<ModalCase> {};

TEST_P(ModalTest, PresentAndDismissCallAppearanceAndCompletions) {
    const bool animated = GetParam().animated;
    auto* a = new Screen(QStringLiteral("A"), &log);
    auto* nav = new NavigationController(a);
    auto* tabs = new TabBarController;
    tabs->setViewControllers({nav});
    window->setRootViewController(tabs);
    take();

    auto* m = new Screen(QStringLiteral("M"), &log);
    int presented = 0, dismissed = 0;
    a->presentViewController(m, animated, [&] { log << QStringLiteral("presented"); ++presented; });
    if (animated) {
        EXPECT_EQ(presented, 0);
        settle();
    }
    EXPECT_EQ(take(), QStringList({"M.load", "M.didLoad", "A.willDisappear", "M.willAppear", "A.didDisappear",
                                   "M.didAppear", "presented"}));
    EXPECT_EQ(tabs->presentedViewController(), m);   // the outermost container presents
    EXPECT_EQ(m->presentingViewController(), tabs);
    EXPECT_EQ(m->view()->superview(), window.get());
    EXPECT_EQ(m->view()->frame(), QRectF(0, 20, 320, 460));

    QPointer<ViewController> gone(m);
    m->dismissViewController(animated, [&] { log << QStringLiteral("dismissed"); ++dismissed; });
    settle();
    EXPECT_EQ(take(), QStringList({"A.willAppear", "M.willDisappear", "M.didDisappear", "A.didAppear", "dismissed"}));
    EXPECT_EQ(presented, 1);
    EXPECT_EQ(dismissed, 1);
    EXPECT_TRUE(gone.isNull());
    EXPECT_EQ(tabs->view()->superview(), window.get());
    EXPECT_EQ(tabs->presentedViewController(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Modes, ModalTest,
                         ::testing::Values(ModalCase{"Animated", true}, ModalCase{"Immediate", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ControllerTest, PresentingFromARootInstalledThisTurnWorks) {
    Window w;
    auto* root = new Screen(QStringLiteral("R"), &log);
    w.setRootViewController(root);
    auto* launch = new Screen(QStringLiteral("L"), &log);
    bool done = false;
    root->presentViewController(launch, false, [&] { done = true; });
    EXPECT_FALSE(done);   // nothing is on screen yet
    w.makeKeyAndVisible();
    EXPECT_TRUE(done);
    EXPECT_EQ(take(), QStringList({"R.load", "R.didLoad", "R.willAppear", "R.didAppear", "L.load", "L.didLoad",
                                   "R.willDisappear", "L.willAppear", "R.didDisappear", "L.didAppear"}));
    EXPECT_EQ(root->presentedViewController(), launch);
    EXPECT_EQ(w.subviews().last(), launch->view());
}

TEST_F(ControllerTest, AModalOverAPushedScreenComesBackToIt) {
    auto* a = new Screen(QStringLiteral("A"), &log);
    auto* nav = new NavigationController(a);
    window->setRootViewController(nav);
    auto* b = new Screen(QStringLiteral("B"), &log);
    nav->pushViewController(b, false);
    b->presentViewController(new Screen(QStringLiteral("M"), &log), false);
    take();
    nav->presentedViewController()->dismissViewController(false);
    EXPECT_EQ(take(), QStringList({"B.willAppear", "M.willDisappear", "M.didDisappear", "B.didAppear"}));
    EXPECT_EQ(nav->topViewController(), b);
    EXPECT_TRUE(b->isVisible());
}

}  // namespace

namespace {

class ListScreen : public ViewController, public TableViewDataSource {
public:
    TableView* table = nullptr;

protected:
    void loadView() override {
        table = new TableView(QRectF(0, 0, 320, 367));
        table->setDataSource(this);
        setView(table);
    }
    int numberOfSectionsInTableView(TableView*) override { return 2; }
    int numberOfRowsInSection(TableView*, int) override { return 12; }
    QString titleForHeaderInSection(TableView*, int s) override { return s == 0 ? QStringLiteral("推荐") : QStringLiteral("最新"); }
    TableViewCell* cellForRowAtIndexPath(TableView* tv, const IndexPath& ip) override {
        auto* cell = tv->dequeueReusableCell(QStringLiteral("c"));
        if (!cell)
            cell = new TableViewCell(TableViewCellStyle::Subtitle, QStringLiteral("c"));
        cell->textLabel()->setText(QStringLiteral("应用 %1").arg(ip.row + 1));
        cell->detailTextLabel()->setText(QStringLiteral("第 %1 节").arg(ip.section + 1));
        cell->setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
        return cell;
    }
};

TEST_F(ControllerTest, AScreenWithItsBarsRendersToPng) {
    auto* list = new ListScreen;
    auto* nav = new NavigationController(list);
    list->setTitle(QStringLiteral("游戏中心"));
    list->navigationItem()->setRightBarButtonItem(
        new BarButtonItem(QStringLiteral("更多"), BarButtonItem::Style::Bordered, [] {}));
    auto* tabs = new TabBarController;
    auto* other = new Screen(QStringLiteral("B"), &log);
    tabs->setViewControllers({nav, other});
    other->tabBarItem()->setBadgeValue(QStringLiteral("3"));
    window->setRootViewController(tabs);
    list->table->setContentOffset({0, 100});
    list->table->flashScrollIndicators();

    const QImage shot = window->snapshot();
    EXPECT_TRUE(testsupport::screenIsLegible(&*window, QStringLiteral("ui"), QStringLiteral("tabs_nav_table")));
    // The badge: red near the top right of the second item.
    const QRectF item = tabs->tabBar()->convertRectToView(tabs->tabBar()->itemRect(1), nullptr);
    bool red = false;
    for (int x = int(item.center().x() * 2); x < int(item.right() * 2); ++x) {
        const QColor c(shot.pixel(x, int(item.top() * 2) + 20));
        red = red || (c.red() > 200 && c.green() < 60 && c.blue() < 60);
    }
    EXPECT_TRUE(red);
    // The floating header of section 0 sits right under the bar.
    View* header = list->table->headerViewForSection(0);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->convertPointToView({0, 0}, nullptr), QPointF(0, 64));
}

}  // namespace
