// The detail's comment box in a real window: the tap, the keys and the taps that follow come from the X
// server, and the comment typed there is what the portal receives; also the first comment on an app
// without any, rated while the box is being edited.
#include <QJsonObject>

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

}  // namespace
