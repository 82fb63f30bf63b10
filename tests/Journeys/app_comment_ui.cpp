// Journey: a comment on an app. The box of the detail's comment tab takes the keys after a tap, a tap
// beside it puts the keyboard away, and "发表" sends the typed text with the stars picked; on an app
// without comments the stars tapped while the box is being edited stay where they were seen.
#include <QJsonObject>

#include "support/CommentBoxSteps.h"
#include "support/JourneyFixture.h"

namespace {

class CommentJourney : public journey::CommentBoxSteps<journey::JourneyTest> {};

TEST_F(CommentJourney, ATypedCommentAndItsStarsReachThePortal) {
    sim.setState(QJsonObject{{QStringLiteral("lottery"), false}});
    ASSERT_TRUE(startClient());
    ASSERT_TRUE(openHomeAppDetail());
    const QString comment = QStringLiteral("good 好玩");
    qreal score = 0;
    writeAndSendComment(comment, &score);
    if (HasFatalFailure()) return;

    expectThePortalGot(comment, score);
    EXPECT_TRUE(testsupport::waitUntil([] {
        return shelltest::toastShown(QStringLiteral("评论成功,下拉刷新查看你的评论结果吧..."));
    })) << describeScreen().toStdString();
    EXPECT_TRUE(seeStep(QStringLiteral("comment-sent")));
}

TEST_F(CommentJourney, TheFirstCommentOnAnAppRatedWhileTypingReachesThePortal) {
    writeTheFirstCommentOnAnAppWithout();
}

}  // namespace
