#pragma once
// Steps into the lottery as a user takes them: the first start opens it on its guide, whose pages lead to
// the prize board; later the home bar's lottery button opens the board again.
#include <QJsonObject>
#include <QRectF>

#include "Platform/Ui/Animation.h"
#include "Platform/Ui/Button.h"
#include "Platform/Ui/ScrollView.h"
#include "UI/Lottery/GuideBannerViewController.h"
#include "UI/Lottery/LotteryPanelViewController.h"
#include "support/JourneyFixture.h"
#include "support/TestSupport.h"

namespace realwindow {

template <class Base>
class LotterySteps : public Base {
protected:
    template <class T>
    T* lotteryScreen() const {
        return this->template presentedScreen<T>();
    }

    // A player with three chances starts the client for the first time: the lottery opens on its guide, and
    // swipes lead through its pages to the board.
    void startAtTheBoardThroughTheGuide() {
        this->sim.setState({{"lotteryPlayer", QJsonObject{{"LotteryChanceCount", 3}}}});
        ASSERT_TRUE(this->startClient());
        ASSERT_TRUE(testsupport::waitUntil([&] { return lotteryScreen<GuideBannerViewController>() != nullptr; },
                                           journey::kLongWaitMs));
        ASSERT_TRUE(swipeThroughTheGuide());
    }

    // Swipes through the guide's pages, each once the one before has come to rest, until the guide has
    // gone; then the board stands.
    ::testing::AssertionResult swipeThroughTheGuide() {
        using testsupport::waitUntil;
        for (int page = 0; page < 8 && lotteryScreen<GuideBannerViewController>(); ++page) {
            this->drag(QPointF(280, 250), QPointF(40, 250), 8, 16, 0);
            const bool rests = waitUntil(
                [&] {
                    GuideBannerViewController* guide = lotteryScreen<GuideBannerViewController>();
                    ui::ScrollView* pages = guide ? guide->contentScrollView() : nullptr;
                    return !pages || (!pages->isTracking() && !pages->isDecelerating() && !ui::isAnimating(pages));
                },
                journey::kLongWaitMs);
            if (!rests) return ::testing::AssertionFailure() << "a guide page never came to rest";
        }
        if (!waitUntil([&] { return lotteryScreen<LotteryPanelViewController>() != nullptr; }, journey::kLongWaitMs))
            return ::testing::AssertionFailure() << "no board after the guide: " << this->describeScreen().toStdString();
        return ::testing::AssertionSuccess();
    }

    // The home bar's lottery button (its picture carries no text), tapped once it stands; waits for the board.
    LotteryPanelViewController* openTheBoardFromHome() {
        using testsupport::waitUntil;
        ui::Button* button = nullptr;
        if (!waitUntil([&] { return (button = this->buttonIn(QRectF(220, 20, 100, 44))) != nullptr; },
                       journey::kLongWaitMs)) {
            ADD_FAILURE() << "no lottery button on the home bar";
            return nullptr;
        }
        this->waitForStill();
        EXPECT_TRUE(this->tapView(button));
        if (!waitUntil([&] { return lotteryScreen<LotteryPanelViewController>() != nullptr; }, journey::kLongWaitMs)) {
            ADD_FAILURE() << "the lottery button opened no board: " << this->describeScreen().toStdString();
            return nullptr;
        }
        return lotteryScreen<LotteryPanelViewController>();
    }
};

}  // namespace realwindow
