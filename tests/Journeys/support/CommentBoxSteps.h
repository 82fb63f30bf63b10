#pragma once
// Steps of a comment written on an app's detail, as a user does it: a home app's detail, its comment tab,
// a tap in the box, typing, a tap beside the box (the keyboard goes), a rating, "发表"; or a searched app
// without comments, rated while the box is being edited. They take their input from the fixture they are
// mixed into, so the same steps run offscreen and through a real display.
#include <gtest/gtest.h>
#include <QJsonObject>
#include <QPointer>

#include "App/MasterViewController.h"
#include "Platform/Ui/StarRatingView.h"
#include "Platform/Ui/TextView.h"
#include "UI/Detail/AppDetailCommentView.h"
#include "UI/Detail/UIGalleryView.h"
#include "UI/Home/RecommendListCellItem.h"
#include "UI/Search/CustomTextField.h"
#include "UI/Widgets/HUDView.h"
#include "support/CatalogueFacts.h"
#include "support/JourneyFixture.h"
#include "support/PortalSim.h"
#include "support/TestSupport.h"

namespace journey {

template <class Fixture>
class CommentBoxSteps : public Fixture {
protected:
    // Waits on the portal and on lists filling.
    static constexpr int kLongWaitMs = journey::kLongWaitMs;

    // The detail of the first app of the home screen, its first-use guide tapped away.
    ::testing::AssertionResult openHomeAppDetail() {
        if (!this->waitForText(QStringLiteral("新品推荐")))
            return ::testing::AssertionFailure() << "no home screen";
        this->waitForStill();
        // An app whose icon stands whole between the bars: a row further down lies under the tab bar.
        RecommendListCellItem* item = nullptr;
        const qreal barTop = this->window()->bounds().height() - 49;
        if (!testsupport::waitUntil(
                [&] {
                    item = nullptr;
                    for (ui::View* v : this->visibleViews()) {
                        auto* candidate = qobject_cast<RecommendListCellItem*>(v);
                        if (!candidate || !candidate->iconView()) continue;
                        const QRectF icon =
                            candidate->iconView()->convertRectToView(candidate->iconView()->bounds(), nullptr);
                        if (icon.top() >= 64 && icon.bottom() <= barTop) item = candidate;
                    }
                    return item != nullptr;
                },
                kLongWaitMs))
            return ::testing::AssertionFailure() << "no app on the home screen";
        if (auto tapped = this->tapView(item->iconView()); !tapped) return tapped;
        return detailShown();
    }

    // The detail of an app found by a keyword in the search tab, its first-use guide tapped away.
    ::testing::AssertionResult openSearchedAppDetail(const QString& keyword, const QString& name) {
        if (auto tapped = this->tapTab(MasterViewController::kSearchTab); !tapped) return tapped;
        auto* field = this->template findVisible<CustomTextField>();
        if (!field) return ::testing::AssertionFailure() << "no search field";
        if (auto tapped = this->tapView(field); !tapped) return tapped;
        this->typeText(keyword);
        const int lists = this->requestCount(QStringLiteral("applistbyjson.ashx"));
        this->pressKey(Qt::Key_Return);
        if (!this->waitForRequests(QStringLiteral("applistbyjson.ashx"), lists + 1, kLongWaitMs))
            return ::testing::AssertionFailure() << "no search for " << keyword.toStdString();
        if (!this->waitForText(name, journey::Match::Exact, kLongWaitMs))
            return ::testing::AssertionFailure() << "no " << name.toStdString() << " in "
                                                 << this->describeScreen().toStdString();
        this->waitForStill();
        if (auto tapped = this->tapText(name); !tapped) return tapped;
        return detailShown();
    }

    // From the detail of an app without comments, as the user writes the first one: the comment tab, a
    // tap in the box (the tab rises to keep it above the keyboard), typing, the second star and, once it
    // shows, the fourth, both where the stars stood when the box was tapped; then "发表". Answers the
    // stars picked.
    void writeFirstCommentWithStars(const QString& comment, qreal* score) {
        ASSERT_TRUE(this->tapText(QStringLiteral("评论")));
        AppDetailCommentView* tab = nullptr;
        ASSERT_TRUE(testsupport::waitUntil([&] {
            tab = this->template findVisible<AppDetailCommentView>();
            return tab && tab->isFirstLoaded() && !tab->isRequesting();
        }, kLongWaitMs)) << this->describeScreen().toStdString();
        ASSERT_TRUE(tab->commentData().isEmpty()) << "the app has comments";
        ui::TextView* box = nullptr;
        ASSERT_TRUE(testsupport::waitUntil([&] {
            return (box = this->template findVisible<ui::TextView>()) != nullptr;
        })) << this->describeScreen().toStdString();
        this->waitForStill();
        const QPointF resting = tab->contentOffset();

        ASSERT_TRUE(this->tapView(box));
        ASSERT_TRUE(box->isEditing());
        this->waitForStill();
        ASSERT_GT(tab->contentOffset().y(), resting.y()) << "editing raises the tab above the keyboard";
        this->typeText(comment);
        EXPECT_EQ(box->text(), comment);
        const QPointF raised = tab->contentOffset();

        auto* stars = this->template findVisible<ui::StarRatingView>();
        ASSERT_TRUE(stars);
        const QRectF r = stars->convertRectToView(stars->bounds(), nullptr);
        const auto starAt = [&](int n) { return QPointF(r.left() + r.width() * (n - 0.25) / 5, r.center().y()); };
        this->tapAt(starAt(2));
        ASSERT_TRUE(testsupport::waitUntil([&] { return stars->score() == 2; })) << stars->score();
        this->waitForStill();
        EXPECT_EQ(tab->contentOffset(), raised) << "a tap on the stars leaves the tab where editing put it";
        EXPECT_TRUE(this->seeStep(QStringLiteral("first-comment-two-stars")));
        this->tapAt(starAt(4));
        EXPECT_FALSE(this->template findVisible<UIMTGalleryView>()) << "the tap opened the gallery";
        ASSERT_TRUE(testsupport::waitUntil([&] { return stars->score() == 4; })) << stars->score();
        *score = stars->score();
        EXPECT_TRUE(this->seeStep(QStringLiteral("first-comment-four-stars")));

        const int before = this->requestCount(QStringLiteral("AppGrade.ashx"));
        ASSERT_TRUE(this->tapText(QStringLiteral("发表")));
        ASSERT_TRUE(this->waitForRequests(QStringLiteral("AppGrade.ashx"), before + 1, kLongWaitMs))
            << this->describeScreen().toStdString();
        EXPECT_FALSE(box->isEditing()) << "sending ends editing";
        // Nothing lies under the raised input row: with the keyboard gone the tab goes back to rest.
        EXPECT_TRUE(testsupport::waitUntil([&] { return tab->contentOffset() == resting; }))
            << tab->contentOffset().y() << " against " << resting.y();
    }

    // The detail stands, its first-use guide tapped away.
    ::testing::AssertionResult detailShown() {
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

    // The first comment on an app without any, found as the user found it: searching "Legend".
    void writeTheFirstCommentOnAnAppWithout() {
        const std::optional<testsupport::CatalogueHit> app = testsupport::appWithoutComments(QStringLiteral("Legend"));
        ASSERT_TRUE(app) << "the catalogue has no app without comments under that keyword";
        this->sim.clearLog();
        this->sim.setState(QJsonObject{{QStringLiteral("lottery"), false}});
        ASSERT_TRUE(this->startClient());
        ASSERT_TRUE(openSearchedAppDetail(QStringLiteral("Legend"), app->name));
        // Latin letters only: the virtual display's keyboard types no Chinese.
        const QString comment = QStringLiteral("the first one, four stars");
        qreal score = 0;
        writeFirstCommentWithStars(comment, &score);
        if (this->HasFatalFailure()) return;
        expectThePortalGot(comment, score);
        EXPECT_EQ(testsupport::PortalSim::fieldValue(this->lastRequest(QStringLiteral("AppGrade.ashx")),
                                                     QStringLiteral("AppID")),
                  QString::number(app->id));
        EXPECT_DOUBLE_EQ(score, 4);
        EXPECT_TRUE(this->seeStep(QStringLiteral("first-comment-sent")));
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
