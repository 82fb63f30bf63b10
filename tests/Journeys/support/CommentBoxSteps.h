#pragma once
// Steps of a comment written on an app's detail, as a user does it: a home app's detail, its comment tab,
// a tap in the box, typing, a tap beside the box (the keyboard goes), a rating, "发表". They take their
// input from the fixture they are mixed into, so the same steps run offscreen and through a real display.
#include <gtest/gtest.h>
#include <QJsonObject>
#include <QPointer>

#include "Platform/Ui/StarRatingView.h"
#include "Platform/Ui/TextView.h"
#include "UI/Home/RecommendListCellItem.h"
#include "UI/Widgets/HUDView.h"
#include "support/PortalSim.h"
#include "support/TestSupport.h"

namespace journey {

template <class Fixture>
class CommentBoxSteps : public Fixture {
protected:
    // The detail of the first app of the home screen, its first-use guide tapped away.
    ::testing::AssertionResult openHomeAppDetail() {
        if (!this->waitForText(QStringLiteral("新品推荐")))
            return ::testing::AssertionFailure() << "no home screen";
        RecommendListCellItem* item = nullptr;
        if (!testsupport::waitUntil(
                [&] { return (item = this->template findVisible<RecommendListCellItem>()) != nullptr; },
                15000))
            return ::testing::AssertionFailure() << "no app on the home screen";
        if (auto tapped = this->tapView(item->iconView()); !tapped) return tapped;
        if (!this->waitForText(QStringLiteral("免费下载")) ||
            !this->waitForRequests(QStringLiteral("AppInfoByJson.ashx")))
            return ::testing::AssertionFailure() << "no detail " << this->describeScreen().toStdString();
        QPointer<HUDView> guide;
        if (testsupport::waitUntil([&] { return (guide = this->template findVisible<HUDView>()) != nullptr; },
                                   5000)) {
            if (auto tapped = this->tapView(guide); !tapped) return tapped;
            if (!testsupport::waitUntil([&] { return !guide || !guide->window(); }, 5000))
                return ::testing::AssertionFailure() << "the guide stays after a tap";
        }
        return ::testing::AssertionSuccess();
    }

    // From the detail: the comment tab, the text typed into its box, the keyboard put away by a tap
    // beside the box, stars picked and the comment sent. Answers the stars picked.
    void writeAndSendComment(const QString& comment, qreal* score) {
        ASSERT_TRUE(this->tapText(QStringLiteral("评论")));
        ASSERT_TRUE(this->waitForRequests(QStringLiteral("appcommentlistbyjson.ashx")));
        ui::TextView* box = nullptr;
        ASSERT_TRUE(testsupport::waitUntil([&] {
            return (box = this->template findVisible<ui::TextView>()) != nullptr;
        })) << this->describeScreen().toStdString();
        this->waitForStill();

        ASSERT_TRUE(this->tapView(box));
        ASSERT_TRUE(box->isEditing()) << "a tap in the box begins editing";
        this->waitForStill();
        EXPECT_TRUE(box->isEditing()) << "and the list making room for the keyboard does not end it";
        this->typeText(comment);
        EXPECT_EQ(box->text(), comment);
        EXPECT_TRUE(this->seeStep(QStringLiteral("comment-typed")));

        // A touch beside the box (on the avatar above it) puts the keyboard away and keeps the text.
        const QRectF inWindow = box->convertRectToView(box->bounds(), nullptr);
        const QPointF beside(inWindow.left() + 25, inWindow.top() - 30);
        ASSERT_FALSE(this->window()->hitTest(beside)->isDescendantOfView(box));
        this->tapAt(beside);
        EXPECT_FALSE(box->isEditing()) << "a tap beside the box ends editing";
        EXPECT_EQ(box->text(), comment);

        // Three stars of five: the right half of the third star.
        auto* stars = this->template findVisible<ui::StarRatingView>();
        ASSERT_TRUE(stars);
        const QRectF r = stars->convertRectToView(stars->bounds(), nullptr);
        this->tapAt(QPointF(r.left() + r.width() * 2.75 / 5, r.center().y()));
        ASSERT_DOUBLE_EQ(stars->score(), 3);
        *score = stars->score();

        const int before = this->requestCount(QStringLiteral("AppGrade.ashx"));
        ASSERT_TRUE(this->tapText(QStringLiteral("发表")));
        ASSERT_TRUE(this->waitForRequests(QStringLiteral("AppGrade.ashx"), before + 1))
            << this->describeScreen().toStdString();
    }

    // The portal's newest comment carries the text and the stars (its score is out of ten).
    void expectThePortalGot(const QString& comment, qreal score) const {
        const QJsonObject post = this->lastRequest(QStringLiteral("AppGrade.ashx"));
        EXPECT_EQ(testsupport::PortalSim::fieldValue(post, QStringLiteral("Comment")), comment);
        EXPECT_DOUBLE_EQ(testsupport::PortalSim::fieldValue(post, QStringLiteral("TotalPoints")).toDouble(),
                         score * 2);
    }
};

}  // namespace journey
