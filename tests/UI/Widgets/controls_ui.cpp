// Small controls: the segmented bar's layout and selection, the marquee's single timer, the progress
// label and the view extensions.
#include <gtest/gtest.h>

#include "Platform/Core/TextMeasure.h"
#include "Platform/Ui/Label.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Ui/AlertView.h"
#include "Platform/Ui/NavigationController.h"
#include "UI/Widgets/TencentViewController.h"
#include "UI/Widgets/UIFlashLabel.h"
#include "UI/Widgets/UIImageViewWithProgress.h"
#include "UI/Widgets/UISegmentedBar.h"
#include "UI/Widgets/StringTable.h"
#include "UI/Widgets/ViewExtensions.h"
#include "UI/Widgets/WidgetHooks.h"
#include "WidgetsFixture.h"

namespace {

using widgetstest::WidgetsTest;

// Fixture for the segmented bar. It records each tab-bar hook call as "visible/animated" and each
// index the selection block reports, builds a bar from four entries, and places it in the key
// window.
class SegmentedBarTest : public WidgetsTest {
protected:
    void SetUp() override {
        WidgetsTest::SetUp();
        // The hook captures `this`, so TearDown clears the whole hook table before the fixture is
        // destroyed; otherwise a later call would write into a dead list.
        widgetHooks().setTabBarVisibility = [this](bool visible, bool animated) {
            // A call with visible true and animated true is recorded as "1/1", the string the tap
            // tests compare against.
            tabBarCalls << QStringLiteral("%1/%2").arg(visible).arg(animated);
        };
        // The integer 7 sits among three strings, and the layout test expects exactly three
        // segments, so entries that are not strings become no segment.
        bar = new UISegmentedBar(QVariantList{QStringLiteral("全部"), 7, QStringLiteral("热门游戏"), QStringLiteral("周排行")});
        // The block must receive the bar itself as its second argument; the check runs inside
        // every reported selection.
        bar->setSelectionChangedBlock([this](int index, UISegmentedBar* b) {
            EXPECT_EQ(b, bar);
            selections << index;
        });
        // Only the origin moves to (20, 40); the size the bar computed from its titles is kept.
        bar->setFrame(QRectF(QPointF(20, 40), bar->frame().size()));
        window->addSubview(bar);
    }
    void TearDown() override {
        widgetHooks() = WidgetHooks{};
        WidgetsTest::TearDown();
    }

    // Taps the centre of a segment's button, converted to window coordinates (a null view means
    // the window), so the tap goes through hit-testing like a real touch. The ASSERT_NE leaves
    // only this helper, not the calling test.
    void tapSegment(int index) {
        ui::Button* b = bar->segmentButton(index);
        ASSERT_NE(b, nullptr);
        window->tap(b->convertPointToView(b->bounds().center(), nullptr));
    }

    UISegmentedBar* bar = nullptr;
    QList<int> selections;
    QStringList tabBarCalls;
};

// Worked layout with W and H the width and height of the widest title: segment i sits at x = (W +
// 40)·i + 1, y = 1, and is H + 10 high. Three segments make the bar 3(W + 40) + 2 wide and H + 12
// high, a 1-pt border all round.
TEST_F(SegmentedBarTest, SegmentsTakeTheWidestTitlePlus40AndSkipOtherEntries) {
    const QFont font = platform::text::systemFont(14);
    // The title is measured unwrapped (empty constraint size, clipping), the same way the expected
    // segment width is derived.
    const QSizeF widest = platform::text::sizeWithFont(QStringLiteral("热门游戏"), font, QSizeF(), ui::LineBreakMode::Clip);
    ASSERT_EQ(bar->numberOfSegments(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(bar->segmentButton(i)->frame(), QRectF((widest.width() + 40) * i + 1, 1, widest.width() + 40, widest.height() + 10));
        EXPECT_EQ(bar->segmentButton(i)->tag(), i);
    }
    EXPECT_EQ(bar->frame().size(), QSizeF((widest.width() + 40) * 3 + 2, widest.height() + 12));
    EXPECT_EQ(bar->otherContainer()->subviews().size(), 2);   // separators between the segments
    // Nothing is selected at start, which is reported as -1.
    EXPECT_EQ(bar->selectedSegmentIndex(), -1);
}

TEST_F(SegmentedBarTest, ATapSelectsRunsTheBlockAndShowsTheTabBar) {
    tapSegment(1);
    EXPECT_EQ(bar->selectedSegmentIndex(), 1);
    EXPECT_EQ(selections, QList<int>{1});
    EXPECT_TRUE(bar->segmentButton(1)->isSelected());
    // The selected title takes the bar's tint colour, read through the accessor as it is spelled.
    EXPECT_EQ(bar->segmentButton(1)->titleColorForState(ui::ControlStateSelected), bar->tineColor());
    // After 300 ms the highlight's background has settled on its grey.
    advance(300);
    EXPECT_EQ(bar->segmentButton(1)->backgroundColor(), QColor(208, 215, 217));
    EXPECT_EQ(tabBarCalls, QStringList{"1/1"});

    // Selecting another segment clears the previous one's selected state and returns its
    // background to transparent.
    tapSegment(2);
    EXPECT_FALSE(bar->segmentButton(1)->isSelected());
    EXPECT_EQ(bar->segmentButton(1)->backgroundColor(), QColor(Qt::transparent));
    EXPECT_EQ(selections, (QList<int>{1, 2}));
}

TEST_F(SegmentedBarTest, TappingTheSelectedSegmentShowsTheTabBarButRunsNoBlock) {
    tapSegment(0);
    selections.clear();
    tabBarCalls.clear();
    // A second tap on the selected segment keeps the index and reports no selection, yet still
    // asks for the tab bar.
    tapSegment(0);
    EXPECT_TRUE(selections.isEmpty());
    EXPECT_EQ(tabBarCalls, QStringList{"1/1"});
    EXPECT_EQ(bar->selectedSegmentIndex(), 0);
}

TEST_F(SegmentedBarTest, SelectingInCodeNeverRunsTheBlockAndOutOfRangeDoesNothing) {
    // Selecting in code marks the button but runs no block.
    bar->setSelectedSegmentIndex(2);
    EXPECT_EQ(bar->selectedSegmentIndex(), 2);
    EXPECT_TRUE(bar->segmentButton(2)->isSelected());
    EXPECT_TRUE(selections.isEmpty());

    tabBarCalls.clear();
    // Indices past the end (5, 3) and -1 are ignored: the index stays 2, and even with the second
    // argument true, neither the hook nor the block runs.
    for (int index : {5, 3, -1}) {
        bar->setSelectedSegmentIndex(index, true);
        EXPECT_EQ(bar->selectedSegmentIndex(), 2) << index;
    }
    EXPECT_TRUE(tabBarCalls.isEmpty());
    EXPECT_TRUE(selections.isEmpty());
}

TEST_F(SegmentedBarTest, PushingAScreenFadesTheBarForAMoment) {
    // 200 ms after the call the bar is fully transparent, and by 900 ms it is fully opaque again.
    bar->viewAnimalForPushViewController();
    advance(200);
    EXPECT_EQ(bar->alpha(), 0);
    advance(700);
    EXPECT_EQ(bar->alpha(), 1);
}

// The marquee: a 500 pt text on the 320 pt screen moves 1 pt per 0.05 s on one timer of its own.
class MarqueeTest : public WidgetsTest {
protected:
    void SetUp() override {
        WidgetsTest::SetUp();
        // The label is 320 pt wide, the screen's width, so num = 320 means the text starts at the
        // right edge.
        label = new UIFlashLabel(QRectF(0, 100, 320, 20));
        label->setFont(platform::text::systemFont(14));
        QString text;
        // The width is checked before each append, so the text is the first whole number of
        // phrases reaching 500 pt.
        while (platform::text::sizeWithFont(text, label->font(), QSizeF(), ui::LineBreakMode::Clip).width() < 500)
            text += QStringLiteral("恭喜中奖 ");
        label->setText(text);
        window->addSubview(label);
    }
    UIFlashLabel* label = nullptr;
};

TEST_F(MarqueeTest, MovesOnePointPerStepAndAFreshUpdateRestartsRatherThanDoubles) {
    label->updateLabel();
    // max is the text's width; it must exceed 320 or the marquee stands still, as the narrow-text
    // test shows.
    ASSERT_GT(label->max(), 320);
    EXPECT_EQ(label->num(), 320);
    // 500 ms is ten 50-ms steps of 1 pt: 320 − 10 = 310.
    advance(500);
    EXPECT_EQ(label->num(), 310);
    // The two extra updates keep the position at 310 and replace the timer rather than adding one;
    // a second or third timer would give 290 or 280.
    label->updateLabel();
    label->updateLabel();
    advance(500);
    EXPECT_EQ(label->num(), 300);   // one timer: still 1 pt per 0.05 s
}

TEST_F(MarqueeTest, RestartsFromTheScreenEdgeOnceTheTextHasLeft) {
    label->updateLabel();
    const qreal max = label->max();
    qreal lowest = label->num();
    // The loop steps while num keeps falling and stops at the first step that raises it, the wrap
    // back to 320, or after 2000 steps.
    for (int i = 0; i < 2000 && label->num() <= lowest; ++i) {
        lowest = std::min(lowest, label->num());
        advance(UIFlashLabel::kStepMs);
    }
    // The lowest position is within 1 pt of −max, where the text has just left the left edge.
    EXPECT_LT(lowest, -max + 1);
    EXPECT_GE(lowest, -max - 1);
    EXPECT_EQ(label->num(), 320);
}

TEST_F(MarqueeTest, StopsOffScreenAndGoesOnWhenBack) {
    label->updateLabel();
    // 100 ms is two steps, so the text moves 2 pt.
    advance(100);
    const qreal at = label->num();
    // Leaving the hierarchy stops the timer and freezes the position through the following second.
    label->removeFromSuperview();
    EXPECT_FALSE(label->isRunning());
    advance(1000);
    EXPECT_EQ(label->num(), at);
    window->addSubview(label);
    // Back in the window it resumes from where it stopped: two more steps give at − 2.
    advance(100);
    EXPECT_EQ(label->num(), at - 2);
    // Hiding the label stops it as well.
    label->setHidden(true);
    advance(1000);
    EXPECT_EQ(label->num(), at - 2);
}

TEST_F(MarqueeTest, ATextNarrowerThanTheScreenStandsStill) {
    label->setText(QStringLiteral("短"));
    // A text narrower than the label starts no timer and stays at 320.
    label->updateLabel();
    EXPECT_FALSE(label->isRunning());
    advance(500);
    EXPECT_EQ(label->num(), 320);
}

TEST_F(WidgetsTest, ProgressLabelShowsPercentAndLeavesAtOneHundred) {
    auto* view = new UIImageViewWithProgress(QRectF(0, 0, 60, 60));
    window->addSubview(view);
    // The progress label starts hidden, showing "0%".
    ui::Label* progress = view->progress();
    ASSERT_NE(progress, nullptr);
    EXPECT_TRUE(progress->isHidden());
    EXPECT_EQ(progress->text(), QStringLiteral("0%"));
    // setProgress is a static helper on the label; 0.5 is shown as a whole percent.
    UILabelDownProgress::setProgress(progress, 0.5);
    EXPECT_EQ(progress->text(), QStringLiteral("50%"));
    EXPECT_EQ(progress->superview(), view);
    UILabelDownProgress::setProgress(progress, 1.0);
    EXPECT_EQ(progress->text(), QStringLiteral("100%"));
    // Reaching 1.0 shows "100%" and removes the label from the view; a null label is ignored.
    EXPECT_EQ(progress->superview(), nullptr);
    UILabelDownProgress::setProgress(nullptr, 0.5);   // absent: nothing
}

TEST_F(WidgetsTest, HierarchyMovesAViewAmongItsSiblings) {
    auto* parent = new ui::View(QRectF(0, 0, 100, 100));
    window->addSubview(parent);
    QList<ui::View*> v;
    for (int i = 0; i < 4; ++i) {
        v << new ui::View(QRectF(0, 0, 10, 10));
        parent->addSubview(v.last());
    }
    using namespace UIViewHierarchy;
    // The index is the position in the parent's subview list, 0 at the back.
    EXPECT_EQ(getSubviewIndex(v[2]), 2);
    EXPECT_TRUE(isAtBack(v[0]));
    EXPECT_TRUE(isInFront(v[3]));
    bringOneLevelUp(v[3]);   // already in front: nothing
    EXPECT_TRUE(isInFront(v[3]));
    sendOneLevelDown(v[0]);   // already at the back: nothing
    EXPECT_TRUE(isAtBack(v[0]));
    // Worked: [0, 1, 2, 3] with v1 moved one level up swaps it with its neighbour above, giving
    // [0, 2, 1, 3].
    bringOneLevelUp(v[1]);
    EXPECT_EQ(parent->subviews(), (QList<ui::View*>{v[0], v[2], v[1], v[3]}));
    sendOneLevelDown(v[1]);
    EXPECT_EQ(parent->subviews(), (QList<ui::View*>{v[0], v[1], v[2], v[3]}));
    // A swap exchanges just the two positions and leaves the views between them in place.
    swapDepthsWithView(v[0], v[3]);
    EXPECT_EQ(parent->subviews(), (QList<ui::View*>{v[3], v[1], v[2], v[0]}));
    bringToFront(v[1]);
    EXPECT_TRUE(isInFront(v[1]));
    sendToBack(v[2]);
    EXPECT_TRUE(isAtBack(v[2]));
    hide(v[0]);
    EXPECT_TRUE(v[0]->isHidden());
    show(v[0]);
    EXPECT_FALSE(v[0]->isHidden());

    // A view without a superview has index -1 and is not in front; the test deletes it itself,
    // since no parent owns it.
    auto* orphan = new ui::View();
    EXPECT_EQ(getSubviewIndex(orphan), -1);
    EXPECT_FALSE(isInFront(orphan));
    bringToFront(orphan);
    delete orphan;

    removeAllSubviews(parent);
    EXPECT_TRUE(parent->subviews().isEmpty());
}

TEST_F(WidgetsTest, TheOwningControllerIsFoundFromTheSuperviewUp) {
    auto* screen = new ui::ViewController();
    window->setRootViewController(screen);
    auto* row = new ui::View(QRectF(0, 0, 100, 40));
    auto* icon = new ui::View(QRectF(0, 0, 20, 20));
    row->addSubview(icon);
    screen->view()->addSubview(row);
    // The search starts at the icon's superview: row, then the controller's view, which belongs to
    // screen.
    EXPECT_EQ(AppGlobalViews::viewController(icon), screen);
    EXPECT_EQ(AppGlobalViews::viewController(row), screen);
    // The controller's own view is not asked, only the views above it.
    EXPECT_EQ(AppGlobalViews::viewController(screen->view()), nullptr);
    ui::View loose(QRectF(0, 0, 10, 10));
    // A view with no superview and a null view both give null.
    EXPECT_EQ(AppGlobalViews::viewController(&loose), nullptr);
    EXPECT_EQ(AppGlobalViews::viewController(nullptr), nullptr);
}

TEST_F(WidgetsTest, FrameSettersChangeOneComponent) {
    ui::View view(QRectF(1, 2, 3, 4));
    using namespace UIViewFrame;
    setFrameX(&view, 10);
    setFrameY(&view, 20);
    setFrameWidth(&view, 30);
    setFrameHeight(&view, 40);
    EXPECT_EQ(view.frame(), QRectF(10, 20, 30, 40));
    // 10 + 20 + 30 + 40 = 100; each setter changed only its own component.
    EXPECT_EQ(frameX(&view) + frameY(&view) + frameWidth(&view) + frameHeight(&view), 100);
    // A null view reads as 0.
    EXPECT_EQ(frameWidth(nullptr), 0);
}

TEST_F(WidgetsTest, TextAndBackButtonsRunTheirActionOnlyWithATarget) {
    QObject target;
    int taps = 0;
    // Both buttons get the same action; only the one with a target runs it.
    ui::Button* withTarget = UIViewCustom::textButton(QStringLiteral("确定"), &target, [&] { ++taps; });
    ui::Button* withoutTarget = UIViewCustom::textButton(QStringLiteral("确定"), nullptr, [&] { ++taps; });
    EXPECT_EQ(withTarget->frame(), QRectF(0, 0, 100, 35));
    // The normal title colour is (0, 0.8, 1) as RGB fractions.
    EXPECT_EQ(withTarget->titleColorForState(ui::ControlStateNormal), QColor::fromRgbF(0, 0.8, 1));
    withTarget->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    withoutTarget->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(taps, 1);

    // The back button is placed at the given origin, 50 × 30, with a background image and the
    // localized back title.
    ui::Button* back = UIViewCustom::backButton(&target, [&] { ++taps; }, QPointF(5, 7));
    EXPECT_EQ(back->frame(), QRectF(5, 7, 50, 30));
    EXPECT_FALSE(back->backgroundImageForState(ui::ControlStateNormal).isNull());
    EXPECT_EQ(back->titleForState(ui::ControlStateNormal), localizedString(QStringLiteral("TITLE_BACK")));
    EXPECT_FALSE(localizedString(QStringLiteral("TITLE_BACK")).isEmpty());
    // An unknown key gives an empty string, not the key itself.
    EXPECT_TRUE(localizedString(QStringLiteral("NO_SUCH_KEY")).isEmpty());
    back->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(taps, 2);
    // None of these buttons was added to a view, so the test deletes them.
    delete withTarget;
    delete withoutTarget;
    delete back;
}

// Its own success notification and its own pop must not take the screen below it away as well.
TEST_F(WidgetsTest, TheBindingResultPageLeavesItsStackOnce) {
    // The stack is root, middle, page, with the page on top.
    auto* root = new ui::ViewController();
    auto* nav = new ui::NavigationController(root);
    window->setRootViewController(nav);
    auto* middle = new ui::ViewController();
    nav->pushViewController(middle, false);
    auto* page = new TencentViewController();
    nav->pushViewController(page, false);
    int successes = 0;
    auto observer = platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(TencentViewController::kSuccessNotification), [&](const platform::Notification&) { ++successes; });

    // Within a second, showBtn posts exactly one success notification, pops only the page, and
    // shows one alert with the success message.
    page->showBtn();
    advance(1000);
    EXPECT_EQ(successes, 1);
    // The middle screen stays, so neither the notification nor the pop removed a second
    // controller.
    EXPECT_EQ(nav->viewControllers(), (QList<ui::ViewController*>{root, middle}));
    ASSERT_EQ(ui::AlertView::visibleAlerts().size(), 1);
    EXPECT_EQ(ui::AlertView::visibleAlerts().first()->message(), QStringLiteral("绑定成功！"));
}

}  // namespace
