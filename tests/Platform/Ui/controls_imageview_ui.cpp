// Image views: frame animations driven by the scheduler's clock, and where a picture stands under each
// content mode.
#include <gtest/gtest.h>

#include <ostream>

#include "Platform/Core/Scheduler.h"
#include "Platform/Ui/ImageView.h"
#include "support/TestSupport.h"

namespace {

using namespace ui;

// An 8 x 8 pixel picture at scale 2.0; the touch test below shows it sizes a view to 4 x 4.
Image solid(const QColor& color) {
    QImage pixels(QSize(8, 8), QImage::Format_ARGB32_Premultiplied);
    pixels.fill(color);
    return Image(pixels, 2.0);
}

// The manual clock means only advance() moves time, so frame changes are deterministic. The still
// picture is set before the frames, so the tests can check that stopping returns to it.
class ImageViewAnimationTest : public testsupport::SandboxTest {
protected:
    void SetUp() override {
        SandboxTest::SetUp();
        useManualClock();
        frames_ = {solid(Qt::red), solid(Qt::green), solid(Qt::blue)};
        view_.setImage(still_);
        view_.setAnimationImages(frames_);
    }
    // Returns the index of the displayed animation frame, -1 for the still picture, or -2 for
    // anything else.
    int shownFrame() const {
        const Image shown = view_.displayedImage();
        for (int i = 0; i < frames_.size(); ++i) {
            if (shown == frames_.at(i)) return i;
        }
        return shown == still_ ? -1 : -2;
    }
    void advance(std::int64_t ms) { platform::Scheduler::shared().advance(ms); }

    Image still_ = solid(Qt::white);
    QList<Image> frames_;
    ImageView view_;
};

// A 0.3 s duration over 3 frames gives 100 ms per frame. Five 100 ms steps therefore show frames
// 1, 2, 0, 1, 2, and after stopping, further time must not bring the frames back.
TEST_F(ImageViewAnimationTest, FramesFollowTheClockAndLoopUntilStopped) {
    view_.setAnimationDuration(0.3);
    view_.startAnimating();
    EXPECT_EQ(shownFrame(), 0);
    QList<int> seen;
    for (int i = 0; i < 5; ++i) {
        advance(100);
        seen << shownFrame();
    }
    EXPECT_EQ(seen, QList<int>({1, 2, 0, 1, 2}));
    view_.stopAnimating();
    EXPECT_EQ(shownFrame(), -1);
    advance(500);
    EXPECT_EQ(shownFrame(), -1);
}

// With 300 ms per loop, 500 ms falls in the second loop at frame 5 mod 3 = 2. At 600 ms both loops
// are done, so animation ends and the still picture shows.
TEST_F(ImageViewAnimationTest, RepeatCountEndsOnThePicture) {
    view_.setAnimationDuration(0.3);
    view_.setAnimationRepeatCount(2);
    view_.startAnimating();
    advance(500);
    EXPECT_TRUE(view_.isAnimating());
    EXPECT_EQ(shownFrame(), 2);
    advance(100);
    EXPECT_FALSE(view_.isAnimating());
    EXPECT_EQ(shownFrame(), -1);
}

// With no duration set, the test expects each 33 ms step to advance exactly one frame.
TEST_F(ImageViewAnimationTest, WithoutDurationEachFrameLastsAThirtiethOfASecond) {
    view_.startAnimating();
    QList<int> seen;
    for (int i = 0; i < 3; ++i) {
        advance(33);
        seen << shownFrame();
    }
    EXPECT_EQ(seen, QList<int>({1, 2, 0}));
}

// Scheduler tracking mode, as used while a scroll view tracks a finger, must not pause the frame
// timer.
TEST_F(ImageViewAnimationTest, KeepsRunningWhileAScrollViewTracks) {
    view_.setAnimationDuration(0.3);
    view_.startAnimating();
    platform::Scheduler::shared().beginTracking();
    advance(100);
    EXPECT_EQ(shownFrame(), 1);
    platform::Scheduler::shared().endTracking();
}

// Replacing the frames while animating stops the animation and shows the still picture.
TEST_F(ImageViewAnimationTest, NewFramesStopARunningAnimation) {
    view_.startAnimating();
    view_.setAnimationImages({solid(Qt::black)});
    EXPECT_FALSE(view_.isAnimating());
    EXPECT_EQ(shownFrame(), -1);
}

struct ModeCase {
    const char* name;
    ContentMode mode;
    QRectF expected;
};

void PrintTo(const ModeCase& c, std::ostream* os) {
    *os << c.name;
}

class ContentModeTest : public ::testing::TestWithParam<ModeCase> {};

// For ScaleAspectFit the scale is min(100/40, 100/20) = 2.5, giving 100 x 50 centred at y 25. For
// ScaleAspectFill it is max(2.5, 5) = 5, giving 200 x 100 at x -50. Center keeps 40 x 20 at (30,
// 40).
TEST_P(ContentModeTest, PlacesAPictureInTheBounds) {
    // A 40 x 20 picture in a 100 x 100 box.
    EXPECT_EQ(contentRectFor(GetParam().mode, QSizeF(40, 20), QRectF(0, 0, 100, 100)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ContentModeTest,
    ::testing::Values(ModeCase{"ScaleToFill", ContentMode::ScaleToFill, QRectF(0, 0, 100, 100)},
                      ModeCase{"AspectFit", ContentMode::ScaleAspectFit, QRectF(0, 25, 100, 50)},
                      ModeCase{"AspectFill", ContentMode::ScaleAspectFill, QRectF(-50, 0, 200, 100)},
                      ModeCase{"Center", ContentMode::Center, QRectF(30, 40, 40, 20)},
                      ModeCase{"TopLeft", ContentMode::TopLeft, QRectF(0, 0, 40, 20)},
                      ModeCase{"BottomRight", ContentMode::BottomRight, QRectF(60, 80, 40, 20)},
                      ModeCase{"Top", ContentMode::Top, QRectF(30, 0, 40, 20)}),
    [](const ::testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

// A view built from an image takes that image's size in points, 8 pixels / 2.0 = 4. It returns no
// hit until user interaction is turned on.
TEST(ImageViewTouches, TakesNoTouchesUntilTold) {
    ImageView view(solid(Qt::red));
    EXPECT_EQ(view.frame().size(), QSizeF(4, 4));
    EXPECT_EQ(view.hitTest(QPointF(1, 1)), nullptr);
    view.setUserInteractionEnabled(true);
    EXPECT_EQ(view.hitTest(QPointF(1, 1)), &view);
}

}  // namespace
