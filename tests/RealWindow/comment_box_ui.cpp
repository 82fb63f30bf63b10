// The detail's comment box in a real window: the tap, the keys and the taps that follow come from the X
// server, and the comment typed there is what the portal receives; also the first comment on an app
// without any, rated while the box is being edited, and a comment typed on a slow network, before and
// after the comment list lands under the box.
#include <QJsonObject>

#include <algorithm>

#include "Journeys/support/CommentBoxSteps.h"
#include "RealWindow/support/RealWindowTest.h"

namespace {

class CommentBoxWindow : public journey::CommentBoxSteps<realwindow::RealWindowTest> {};

TEST_F(CommentBoxWindow, ACommentTypedThroughTheDisplayReachesThePortal) {
    sim.setState(QJsonObject{{QStringLiteral("lottery"), false}});
    ASSERT_TRUE(startClient());
    ASSERT_TRUE(openHomeAppDetail());
    const QString comment = QStringLiteral("good, really good");
    qreal score = 0;
    writeAndSendComment(comment, &score);
    if (HasFatalFailure()) return;

    expectThePortalGot(comment, score);
    EXPECT_TRUE(seeStep(QStringLiteral("comment-sent")));
}

TEST_F(CommentBoxWindow, TheFirstCommentOnAnAppRatedWhileTypingReachesThePortal) {
    writeTheFirstCommentOnAnAppWithout();
}

TEST_F(CommentBoxWindow, TypingGoesOnWhileTheCommentListLandsUnderTheBox) {
    // A phone network: the comment list takes seconds, and the user starts typing at once.
    sim.setFault(QJsonObject{{QStringLiteral("path"), QStringLiteral("appcommentlistbyjson.ashx")},
                             {QStringLiteral("count"), 0},
                             {QStringLiteral("delayMs"), 6000}});
    sim.setState(QJsonObject{{QStringLiteral("lottery"), false}});
    ASSERT_TRUE(startClient());
    ASSERT_TRUE(openSearchedAppDetail(QStringLiteral("Legend"), QStringLiteral("末日传说2")));
    ASSERT_TRUE(tapText(QStringLiteral("评论")));
    AppDetailCommentView* tab = nullptr;
    ui::TextView* box = nullptr;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        tab = findVisible<AppDetailCommentView>();
        box = findVisible<ui::TextView>();
        return tab && box && tab->isFirstLoaded();
    }, kLongWaitMs)) << describeScreen().toStdString();
    waitForStill();

    ASSERT_TRUE(tapView(box));
    ASSERT_TRUE(box->isEditing());
    waitForStill();
    typeText(QStringLiteral("AAAA"));
    ASSERT_EQ(box->text(), QStringLiteral("AAAA"));
    ASSERT_TRUE(tab->isRequesting()) << "the list came before the typing: the machine is slower than the delay";
    const QPointF raised = tab->contentOffset();

    ASSERT_TRUE(testsupport::waitUntil([&] { return !tab->isRequesting(); }, kLongWaitMs));
    const QList<CommentPtr> landed = tab->commentData();
    EXPECT_EQ(std::count_if(landed.begin(), landed.end(), [](const CommentPtr& c) { return c && c->Level == 1; }), 5)
        << "the app's five comments";
    waitForStill();
    EXPECT_TRUE(box->isEditing()) << "the list landing under the box keeps it editing";
    EXPECT_EQ(tab->contentOffset().y(), raised.y()) << "and the tab where editing raised it";
    typeText(QStringLiteral("BBBB"));
    EXPECT_EQ(box->text().toStdString(), "AAAABBBB");
    EXPECT_TRUE(seeStep(QStringLiteral("typed-over-the-list")));

    const int before = requestCount(QStringLiteral("AppGrade.ashx"));
    ASSERT_TRUE(tapText(QStringLiteral("发表")));
    ASSERT_TRUE(waitForRequests(QStringLiteral("AppGrade.ashx"), before + 1, kLongWaitMs))
        << describeScreen().toStdString();
    EXPECT_EQ(testsupport::PortalSim::fieldValue(lastRequest(QStringLiteral("AppGrade.ashx")), QStringLiteral("Comment"))
                  .toStdString(),
              "AAAABBBB");
}

}  // namespace
