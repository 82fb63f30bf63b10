// The prize box: opening and closing with their frames, and the flight on the manual clock.
#include <QJsonObject>
#include <gtest/gtest.h>

#include "Platform/Ui/Animation.h"
#include "Platform/Ui/ImageView.h"
#include "UI/Lottery/LotteryScreensFixture.h"
#include "UI/Lottery/PrizeBoxView.h"

namespace {

using lotterytest::LotteryScreensTest;

// Records each delegate callback by name in the order it arrives, so a test can compare the whole
// sequence against an exact list.
class Recorder : public PrizeBoxViewDelegate {
public:
    void prizeBoxWillOpen(PrizeBoxView*) override { calls << QStringLiteral("willOpen"); }
    void prizeBoxDidOpen(PrizeBoxView*) override { calls << QStringLiteral("didOpen"); }
    void prizeBoxWillClose(PrizeBoxView*) override { calls << QStringLiteral("willClose"); }
    void prizeBoxDidClose(PrizeBoxView*) override { calls << QStringLiteral("didClose"); }
    void prizeBoxDidStopAnimation(PrizeBoxView*) override { calls << QStringLiteral("didStop"); }
    QStringList calls;
};

// Builds the smallest prize entry, holding only PrizeClientID, which is the key the picture
// lookups and the box compare by in these tests.
QJsonObject prize(int id) { return QJsonObject{{QStringLiteral("PrizeClientID"), id}}; }

class PrizeBoxTest : public LotteryScreensTest {
protected:
    // The delegate is set before the box joins the window, so the recorder catches every callback
    // from the first open onwards.
    void SetUp() override {
        LotteryScreensTest::SetUp();
        box = PrizeBoxView::prizeBox();
        box->setFrame(QRectF(115, 115, PrizeBoxView::kSize, PrizeBoxView::kSize));
        box->setDelegate(&recorder);
        window->addSubview(box);
    }
    // Returns a new keyframe animation on "position" through the four corners of a square spanning
    // 60 to 250 points, so a second call yields a distinct object and a repeated start can be told
    // apart from the running one.
    std::shared_ptr<ui::KeyframeAnimation> path() {
        auto a = ui::KeyframeAnimation::animationWithKeyPath(QStringLiteral("position"));
        a->values = {QPointF(60, 60), QPointF(250, 60), QPointF(250, 250), QPointF(60, 250)};
        return a;
    }

    Recorder recorder;
    PrizeBoxView* box = nullptr;
};

// Ids 1, 3 and 9 pick their own pictures, while 0, 10 and -2 fall back to the thanks pictures. The
// string "7" still resolves like id 7, so the lookup converts text ids. An entry with no id at all
// also gets the thanks pictures.
TEST_F(PrizeBoxTest, PicturesFollowThePrizeIdAndUnknownIdsShowThanks) {
    const struct {
        QJsonObject entry;
        const char* small;
        const char* big;
    } cases[] = {
        {prize(1), "prize_iphone5S.png", "prize_iphone5S_big@2x.png"},
        {prize(3), "prize_top-up100.png", "prize_top-up100_big@2x.png"},
        {prize(9), "prize_top-up10.png", "prize_top-up10_big@2x.png"},
        {prize(0), "prize_thanks.png", "prize_thanks_big@2x.png"},
        {prize(10), "prize_thanks.png", "prize_thanks_big@2x.png"},
        {prize(-2), "prize_thanks.png", "prize_thanks_big@2x.png"},
        {QJsonObject{{QStringLiteral("PrizeClientID"), QStringLiteral("7")}}, "prize_mediumBear.png", "prize_mediumBear_big@2x.png"},
        {QJsonObject(), "prize_thanks.png", "prize_thanks_big@2x.png"},
    };
    for (const auto& c : cases) {
        // The small picture name labels each case in a failure report.
        SCOPED_TRACE(c.small);
        EXPECT_EQ(PrizeBoxView::imageNameWithPrize(c.entry), QLatin1String(c.small));
        EXPECT_EQ(PrizeBoxView::bigImageNameWithPrize(c.entry), QLatin1String(c.big));
        // Every picture is there: the big ones at 2 pixels per point.
        EXPECT_FALSE(PrizeBoxView::imageWithPrize(c.entry).isNull());
        // A scale of 2.0 shows the big picture was loaded from its @2x resource.
        EXPECT_EQ(PrizeBoxView::bigImageWithPrize(c.entry).scale(), 2.0);
    }
}

// With animation, willOpen and didOpen both arrive during the call, while the frame animation
// keeps running and shows the closed-lid picture first.
TEST_F(PrizeBoxTest, OpeningPlaysTheFramesThenShowsThePrize) {
    box->openWithPrize(prize(5), true);
    EXPECT_EQ(recorder.calls, (QStringList{QStringLiteral("willOpen"), QStringLiteral("didOpen")}));
    EXPECT_TRUE(box->isOpen());
    EXPECT_FALSE(box->isUserInteractionEnabled());
    EXPECT_EQ(box->prizeDictionary(), prize(5));
    EXPECT_TRUE(box->boxImageView()->isAnimating());
    EXPECT_EQ(box->boxImageView()->displayedImage(), ui::Image::named(QStringLiteral("game_box_status_0.png")));

    // One full frame cycle of kFrameSeconds plus a 50 ms margin, so the frame animation has
    // certainly ended.
    advance(PrizeBoxView::kFrameSeconds * 1000 + 50);
    EXPECT_FALSE(box->boxImageView()->isAnimating());
    EXPECT_EQ(box->boxImageView()->displayedImage(), ui::Image::named(QStringLiteral("prize_bigBear.png")));

    // Only a closed box opens, but the touches go off anyway.
    box->setUserInteractionEnabled(true);
    // Opening an open box keeps prize 5, yet interaction is still switched off again.
    box->openWithPrize(prize(1), true);
    EXPECT_EQ(box->prizeDictionary(), prize(5));
    EXPECT_FALSE(box->isUserInteractionEnabled());
}

// A box that was never opened sends no delegate calls and does not fly when closed.
TEST_F(PrizeBoxTest, ClosingAClosedBoxOnlyShowsTheLid) {
    box->close(true);
    EXPECT_EQ(box->status(), PrizeBoxView::Closed);
    EXPECT_TRUE(recorder.calls.isEmpty());
    EXPECT_FALSE(box->isFlying());
    EXPECT_EQ(box->boxImageView()->image(), ui::Image::named(QStringLiteral("game_box_status_0.png")));
}

// An animated close finishes the close at once: both callbacks fire, the status is Closed and the
// prize is cleared. Only then does the flight start, keeping touches off until it ends.
TEST_F(PrizeBoxTest, TheFlightSpinsOutAndBackForThreeSecondsThenGivesTouchesBack) {
    // Opened without animation so no frames are pending, and the log is cleared so only the
    // closing calls are counted.
    box->openWithPrize(prize(2), false);
    recorder.calls.clear();
    box->closeWithAnimation(true, path());
    EXPECT_EQ(recorder.calls, (QStringList{QStringLiteral("willClose"), QStringLiteral("didClose")}));
    EXPECT_EQ(box->status(), PrizeBoxView::Closed);
    EXPECT_FALSE(box->prizeDictionary().has_value());
    EXPECT_EQ(box->boxImageView()->image(), ui::Image::named(QStringLiteral("game_box_status_0.png")));
    ASSERT_TRUE(box->isFlying());
    EXPECT_FALSE(box->isUserInteractionEnabled());

    // A flight under way is not started again.
    const auto running = box->layer()->animationForKey(QString::fromLatin1(PrizeBoxView::kAnimationKey));
    box->startAnimation(path());
    EXPECT_EQ(box->layer()->animationForKey(QString::fromLatin1(PrizeBoxView::kAnimationKey)), running);

    // center() is the model position, which stays put, while presentationFrame() follows the
    // flight on screen.
    const QPointF home = box->center();
    advance(1400);
    EXPECT_TRUE(box->isFlying());
    EXPECT_NE(box->presentationFrame().center(), home) << "on its way along the path";
    // 2800 ms have now passed, which is still inside the three-second flight.
    advance(1400);
    EXPECT_TRUE(box->isFlying()) << "the way back takes another 1.5 s";
    EXPECT_FALSE(recorder.calls.contains(QStringLiteral("didStop")));
    // 3100 ms in total is past the three seconds, so the flight has ended, touches are back and
    // didStop has fired exactly once.
    advance(300);
    EXPECT_FALSE(box->isFlying());
    EXPECT_TRUE(box->isUserInteractionEnabled());
    EXPECT_EQ(recorder.calls.count(QStringLiteral("didStop")), 1);
    EXPECT_EQ(box->presentationFrame().center(), home);
}

// Stopping 500 ms in restores touches at once. Running 3000 ms more, beyond the natural end, shows
// that didStop is never sent for a stopped flight.
TEST_F(PrizeBoxTest, StoppingTheFlightGivesTouchesBackAtOnceWithoutTelling) {
    box->openWithPrize(prize(2), false);
    box->closeWithAnimation(true, path());
    advance(500);
    box->stopAnimation();
    EXPECT_FALSE(box->isFlying());
    EXPECT_TRUE(box->isUserInteractionEnabled());
    advance(3000);
    EXPECT_FALSE(recorder.calls.contains(QStringLiteral("didStop")));
}

// Interaction is enabled first, so the test can show that a close without animation neither flies
// nor switches touches off.
TEST_F(PrizeBoxTest, ClosingWithoutAnimationNeitherFliesNorLocks) {
    box->openWithPrize(prize(2), false);
    box->setUserInteractionEnabled(true);
    box->closeWithAnimation(false, path());
    EXPECT_EQ(box->status(), PrizeBoxView::Closed);
    EXPECT_FALSE(box->isFlying());
    EXPECT_TRUE(box->isUserInteractionEnabled());
}

}  // namespace
