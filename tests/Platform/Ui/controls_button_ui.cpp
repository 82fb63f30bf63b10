// Buttons: what each control state shows, and how a finger's path turns into touch events.
#include <gtest/gtest.h>

#include <ostream>

#include <memory>

#include "Platform/Ui/Button.h"
#include "Platform/Ui/Snapshot.h"
#include "Platform/Ui/Window.h"
#include "support/TestSupport.h"

namespace {

using namespace ui;

// Builds a one-colour 40 x 40 pixel picture at scale 2.0. The state tests read the pixel at (5, 5)
// of the current image, so the fill colour alone tells which state's picture the button chose.
Image solid(const QColor& color, QSize px = QSize(40, 40)) {
    QImage pixels(px, QImage::Format_ARGB32_Premultiplied);
    pixels.fill(color);
    return Image(pixels, 2.0);
}

// Each test gets a visible window holding one 100 x 40 button. Every control event the fixture
// subscribes to is appended to events_ in the order it fires, so the path tests can compare the
// whole sequence.
class ButtonTest : public testsupport::SandboxTest {
protected:
    void SetUp() override {
        SandboxTest::SetUp();
        window_ = std::make_unique<Window>();
        window_->makeKeyAndVisible();
        // The fixture never deletes the button itself; only the window is reset in TearDown.
        button_ = new Button(QRectF(100, 200, 100, 40));
        window_->addSubview(button_);
        for (unsigned e : {ControlEventTouchDown, ControlEventTouchUpInside, ControlEventTouchUpOutside,
                           ControlEventTouchDragExit, ControlEventTouchDragEnter, ControlEventTouchCancel}) {
            // e is captured by value, so each of the six targets records its own event kind rather
            // than the loop's last value.
            button_->addTarget(e, [this, e](Control*) { events_ << e; });
        }
    }
    // The window is destroyed before the sandbox's own teardown runs.
    void TearDown() override {
        window_.reset();
        SandboxTest::TearDown();
    }
    // Converts the centre of the bounds, (50, 20) for this 100 x 40 button, into the window
    // coordinates that touchDown, touchMove, touchUp and tap take.
    QPointF center() const { return button_->convertPointToView(button_->bounds().center(), nullptr); }

    std::unique_ptr<Window> window_;
    Button* button_ = nullptr;
    QList<unsigned> events_;
};

// Holds one state combination to apply, plus the title and image colour the button must then show.
struct StateCase {
    const char* name;
    bool selected;
    bool enabled;
    bool pressed;
    QString title;
    QColor image;
};

// Lets gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const StateCase& c, std::ostream* os) {
    *os << c.name;
}

class ButtonStateTest : public ButtonTest, public ::testing::WithParamInterface<StateCase> {};

// Titles are set for normal, highlighted, selected and disabled. Images are set only for normal,
// selected and highlighted, so a disabled button has to fall back to the blue normal picture.
TEST_P(ButtonStateTest, ShowsTheStatesOwnContentElseTheNormalOnes) {
    const StateCase& c = GetParam();
    button_->setTitle(QStringLiteral("下载"));
    button_->setTitle(QStringLiteral("按下"), ControlStateHighlighted);
    button_->setTitle(QStringLiteral("已选"), ControlStateSelected);
    button_->setTitle(QStringLiteral("不可用"), ControlStateDisabled);
    button_->setImage(solid(Qt::blue));
    button_->setImage(solid(Qt::green), ControlStateSelected);
    button_->setImage(solid(Qt::red), ControlStateHighlighted);
    button_->setSelected(c.selected);
    button_->setEnabled(c.enabled);
    // A disabled button must ignore the press, which is why the highlight check on the next line
    // requires both pressed and enabled.
    if (c.pressed) window_->touchDown(center());
    EXPECT_EQ(button_->isHighlighted(), c.pressed && c.enabled);
    EXPECT_EQ(button_->currentTitle(), c.title);
    EXPECT_EQ(button_->titleLabel()->text(), c.title);
    EXPECT_EQ(button_->currentImage().toImage().pixelColor(5, 5), c.image);
    // Releasing here lets the final check confirm for every case that the highlight clears once
    // the finger lifts.
    if (c.pressed) window_->touchUp(center());
    EXPECT_FALSE(button_->isHighlighted());
}

INSTANTIATE_TEST_SUITE_P(
    States, ButtonStateTest,
    ::testing::Values(
        StateCase{"Normal", false, true, false, QStringLiteral("下载"), QColor(Qt::blue)},
        StateCase{"Pressed", false, true, true, QStringLiteral("按下"), QColor(Qt::red)},
        StateCase{"Selected", true, true, false, QStringLiteral("已选"), QColor(Qt::green)},
        // No value for selected+highlighted: the normal state's, as the platform does.
        StateCase{"SelectedPressed", true, true, true, QStringLiteral("下载"), QColor(Qt::blue)},
        StateCase{"Disabled", false, false, false, QStringLiteral("不可用"), QColor(Qt::blue)},
        StateCase{"DisabledIgnoresTouch", false, false, true, QStringLiteral("不可用"), QColor(Qt::blue)}),
    [](const ::testing::TestParamInfo<StateCase>& info) { return std::string(info.param.name); });

// One finger path: the moves made after pressing at the centre, where the finger lifts, and the
// exact event list expected.
struct PathCase {
    const char* name;
    QList<QPointF> moves;  // offsets from the centre, after the press
    QPointF release;       // offset from the centre
    QList<unsigned> events;
};

void PrintTo(const PathCase& c, std::ostream* os) {
    *os << c.name;
}

class ButtonPathTest : public ButtonTest, public ::testing::WithParamInterface<PathCase> {};

// The comparison covers the whole list, so a missing, extra or reordered event fails the test.
TEST_P(ButtonPathTest, TouchUpInsideOnlyWhenTheFingerEndsNearTheButton) {
    const PathCase& c = GetParam();
    window_->touchDown(center());
    for (const QPointF& m : c.moves) window_->touchMove(center() + m);
    window_->touchUp(center() + c.release);
    EXPECT_EQ(events_, c.events);
    EXPECT_FALSE(button_->isHighlighted());
}

// In the DraggedOut case, 80 is still inside the 50 + 70 = 120 limit, so only the move to 140
// sends DragExit and the release counts as outside. In OutAndBack, the move to 150 exits, the move
// back to (0, 5) re-enters, and the release is inside.
INSTANTIATE_TEST_SUITE_P(
    Paths, ButtonPathTest,
    ::testing::Values(
        PathCase{"Tap", {}, {}, {ControlEventTouchDown, ControlEventTouchUpInside}},
        // The bounds end 50 points right of the centre; the slop reaches 70 further.
        PathCase{"SlightlyOutside", {{90, 0}}, {90, 0}, {ControlEventTouchDown, ControlEventTouchUpInside}},
        PathCase{"DraggedOut",
                 {{80, 0}, {140, 0}},
                 {140, 0},
                 {ControlEventTouchDown, ControlEventTouchDragExit, ControlEventTouchUpOutside}},
        PathCase{"OutAndBack",
                 {{150, 0}, {0, 5}},
                 {0, 5},
                 {ControlEventTouchDown, ControlEventTouchDragExit, ControlEventTouchDragEnter,
                  ControlEventTouchUpInside}}),
    [](const ::testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

// The button is 40 tall, so its bounds end 20 below the centre. A move 150 down is well past that
// edge plus the slop, which drops the highlight, and moving back to the centre restores it.
TEST_F(ButtonTest, HighlightFollowsTheFingerInAndOut) {
    window_->touchDown(center());
    EXPECT_TRUE(button_->isHighlighted());
    window_->touchMove(center() + QPointF(0, 150));
    EXPECT_FALSE(button_->isHighlighted());
    window_->touchMove(center());
    EXPECT_TRUE(button_->isHighlighted());
    window_->touchCancel();
    EXPECT_FALSE(button_->isHighlighted());
    // A cancel must both clear the highlight and deliver TouchCancel as the last recorded event.
    EXPECT_EQ(events_.last(), unsigned(ControlEventTouchCancel));
}

// Uses a light grey stretchable background with caps of 5 and samples the snapshot pixel at (10,
// 10). With no highlighted background, the pressed look must come out darker than the resting one.
TEST_F(ButtonTest, PressedLookDarkensWhenNoHighlightedPictureIsGiven) {
    button_->setBackgroundImage(solid(QColor(200, 200, 200)).stretchableImage(5, 5));
    const QColor resting = snapshotView(button_, 2.0).pixelColor(10, 10);
    window_->touchDown(center());
    const QColor pressed = snapshotView(button_, 2.0).pixelColor(10, 10);
    window_->touchUp(center());
    EXPECT_LT(pressed.lightness(), resting.lightness());

    // Once a highlighted background of the same grey is given, the pressed snapshot must match the
    // resting pixel exactly, so the darkening is applied only when no highlighted picture exists.
    button_->setBackgroundImage(solid(QColor(200, 200, 200)), ControlStateHighlighted);
    window_->touchDown(center());
    EXPECT_EQ(snapshotView(button_, 2.0).pixelColor(10, 10), resting);
    window_->touchUp(center());
}

// The action is registered against receiver. After the receiver is destroyed, the second tap must
// not call it, which leaves calls at 1.
TEST_F(ButtonTest, TargetsBoundToAReceiverStopWithIt) {
    auto receiver = std::make_unique<QObject>();
    int calls = 0;
    button_->addTarget(receiver.get(), ControlEventTouchUpInside, [&](Control*) { ++calls; });
    window_->tap(center());
    receiver.reset();
    window_->tap(center());
    EXPECT_EQ(calls, 1);
}

// The first action deletes the sender button. The action registered after it must not run, and the
// window must be left with no subviews.
TEST_F(ButtonTest, AnActionMayDeleteItsButton) {
    bool after = false;
    button_->addTarget(ControlEventTouchUpInside, [&](Control* sender) { delete sender; });
    button_->addTarget(ControlEventTouchUpInside, [&](Control*) { after = true; });
    window_->tap(center());
    EXPECT_TRUE(window_->subviews().isEmpty());
    EXPECT_FALSE(after) << "actions stop once the button is gone";
}

// Puts a title in a 50 x 30 frame and compares its rect with and without a 15-point left inset.
TEST_F(ButtonTest, TitleInsetMovesTheTitleInsideItsRegion) {
    button_->setFrame(QRectF(0, 0, 50, 30));
    button_->setTitle(QStringLiteral("详情"));
    button_->titleLabel()->setFont(platform::text::systemFont(15));
    const QRectF plain = button_->titleRectForContentRect(button_->contentRectForBounds(button_->bounds()));
    button_->setTitleEdgeInsets(EdgeInsets(0, 15, 0, 0));
    const QRectF inset = button_->titleRectForContentRect(button_->contentRectForBounds(button_->bounds()));
    // The 15-point inset moves the title's centre right by 7.5, half the inset, while the vertical
    // centre stays at half the 30-point height.
    EXPECT_NEAR(inset.center().x() - plain.center().x(), 7.5, 0.01);
    EXPECT_DOUBLE_EQ(inset.center().y(), 15);
}

}  // namespace
