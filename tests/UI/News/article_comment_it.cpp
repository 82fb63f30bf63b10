// The article comment panel against the stand-in portal: what it sends, and how each answer ends for the
// text and the toast.
#include <gtest/gtest.h>

#include "NewsFixture.h"
#include "Platform/Core/NotificationCenter.h"
#include "UI/News/NewsAppInfoCommentView.h"

namespace {

// Counts each cancel the panel sends to its delegate; the tests compare the count after each
// trigger.
struct CancelCounter : NewsAppInfoCommentViewDelegate {
    int cancels = 0;
    void delegateViewCommentTapBtnCancel() override { ++cancels; }
};

class CommentPanelTest : public newstest::NewsTest {
protected:
    // The panel is tied to kArticle and to owner before it joins the window. The newsid field of
    // every post comes from setDetailID, and a case may change it later.
    void SetUp() override {
        NewsTest::SetUp();
        panel = NewsAppInfoCommentView::loadFromNib();
        // Moves the panel to y 280 and keeps the size it got from the nib.
        panel->setFrame(QRectF(0, 280, panel->frame().width(), panel->frame().height()));
        panel->setDetailID(kArticle);
        panel->setDelegate(&owner);
        window->addSubview(panel);
        settle();
    }
    // Types the text and taps send; waits for one of the panel's answers.
    void post(const QString& text) {
        // Sets the text and taps send without waiting; callers wait for the resulting toast
        // themselves.
        panel->textViewComment()->setText(text);
        tapView(panel->sendButton());
    }
    bool waitForToast(const QString& text) {
        return waitFor([&] { return toastWith(text) != nullptr; });
    }

    // Sent as the newsid field, so a post is expected to carry the string "5001".
    static constexpr qint64 kArticle = 5001;  // the catalogue's first article
    NewsAppInfoCommentView* panel = nullptr;
    CancelCounter owner;
};

TEST_F(CommentPanelTest, AnEmptyCommentIsRefusedWithoutAsking) {
    // An empty text is refused on the spot with a toast at the top. The 200 ms spin gives any
    // request time to show up in the portal's log before checking that none was sent.
    post(QString());
    ASSERT_NE(toastWith(QStringLiteral("评论不能为空...")), nullptr);
    EXPECT_EQ(toastWith(QStringLiteral("评论不能为空..."))->settings().gravity,
              HintBubbleSettings::kGravityTop);
    testsupport::spinFor(200);
    EXPECT_TRUE(sim->requestsTo(QStringLiteral("AddCommentByJson.ashx")).isEmpty());

    // Blanks are sent; this portal refuses them.
    post(QStringLiteral("  "));
    EXPECT_TRUE(waitForToast(QStringLiteral("亲，不可以重复评论哟...")));
    EXPECT_EQ(sim->requestsTo(QStringLiteral("AddCommentByJson.ashx")).size(), 1);
    EXPECT_EQ(panel->textViewComment()->text(), QStringLiteral("  "));
}

TEST_F(CommentPanelTest, AnAcceptedCommentIsSentWithItsFieldsAndEmptiesTheText) {
    post(QStringLiteral("写得好 & 有用"));
    ASSERT_TRUE(waitForToast(QStringLiteral("亲，评论成功...")));
    const QJsonArray asked = sim->requestsTo(QStringLiteral("AddCommentByJson.ashx"));
    ASSERT_EQ(asked.size(), 1);
    const QJsonObject entry = asked.first().toObject();
    EXPECT_EQ(entry.value(QStringLiteral("method")).toString(), QStringLiteral("POST"));
    EXPECT_EQ(entry.value(QStringLiteral("folder")).toString().toLower(), QStringLiteral("api"));
    // The fields must come in this order: Content, newsid, client. Content keeps the ampersand as
    // typed.
    EXPECT_EQ(testsupport::PortalSim::fieldNames(entry),
              QStringList({QStringLiteral("Content"), QStringLiteral("newsid"), QStringLiteral("client")}));
    EXPECT_EQ(testsupport::PortalSim::fieldValue(entry, QStringLiteral("Content")),
              QStringLiteral("写得好 & 有用"));
    EXPECT_EQ(testsupport::PortalSim::fieldValue(entry, QStringLiteral("newsid")), QStringLiteral("5001"));
    EXPECT_EQ(testsupport::PortalSim::fieldValue(entry, QStringLiteral("client")), QStringLiteral("iphone"));
    // Only an acceptance empties the text, and the owner is not asked to hide the panel.
    EXPECT_EQ(panel->textViewComment()->text(), QString());
    EXPECT_EQ(owner.cancels, 0) << "the panel stays where it is";
}

TEST_F(CommentPanelTest, EveryAnswerButAnAcceptanceKeepsTheText) {
    const auto fault = [](const char* key, const QJsonValue& value) {
        return QJsonObject{{QStringLiteral("path"), QStringLiteral("AddCommentByJson.ashx")},
                           {QLatin1String(key), value}};
    };
    struct Case {
        const char* what;
        QJsonObject fault;  // empty: none
        qint64 article;
        const char* toast;
    };
    // This fault together with a plain-text content type makes the "empty answer" case.
    QJsonObject emptyAnswer = fault("lengthDelta", -1000);
    emptyAnswer.insert(QStringLiteral("contentType"), QStringLiteral("text/plain"));
    // Article 1 is never served, so the portal refuses the post; the other cases fault the comment
    // path for kArticle.
    const Case cases[] = {
        {"refused (unknown article)", {}, 1, "亲，不可以重复评论哟..."},
        {"undecodable answer", fault("malformedBody", true), kArticle, "亲，评论失败..."},
        {"empty answer", emptyAnswer, kArticle, "亲，评论失败..."},
        {"server error", fault("errorStatus", 500), kArticle, "亲，评论失败..."},
    };
    // Each case posts its own numbered text, "评论1", "评论2" and so on, so the text check after a
    // case cannot match text left over from an earlier case.
    int n = 0;
    for (const Case& c : cases) {
        // Toasts and faults are cleared at the start of each case so every toast and answer
        // belongs to that case alone.
        clearToasts();
        sim->clearFaults();
        const QString text = QStringLiteral("评论%1").arg(++n);
        panel->setDetailID(c.article);
        if (!c.fault.isEmpty()) sim->setFault(c.fault);
        post(text);
        ASSERT_TRUE(waitForToast(QString::fromUtf8(c.toast)))
            << c.what << ": " << toastTexts().join(QLatin1Char(',')).toStdString();
        EXPECT_EQ(panel->textViewComment()->text(), text) << c.what;
        EXPECT_EQ(toastWith(QStringLiteral("亲，评论成功...")), nullptr) << c.what;
    }
}

TEST_F(CommentPanelTest, TheAnswerStillShowsAfterThePanelIsGone) {
    // The answer is held back by 300 ms, which is long enough to delete the panel while its
    // request is still pending. The success toast must show all the same.
    sim->setFault(QJsonObject{{QStringLiteral("path"), QStringLiteral("AddCommentByJson.ashx")},
                              {QStringLiteral("delayMs"), 300}});
    post(QStringLiteral("晚到的回复"));
    delete panel;
    panel = nullptr;
    EXPECT_TRUE(waitForToast(QStringLiteral("亲，评论成功...")));
}

TEST_F(CommentPanelTest, TheScreenSaverAndTheCancelButtonAskTheOwnerToHideIt) {
    // The hide notification leaves the count alone and the show notification asks the owner to
    // cancel. Once the panel is deleted, a further show notification must not add to the count.
    platform::NotificationCenter::defaultCenter().post(QStringLiteral("com.yoqnet.hideProtect"));
    EXPECT_EQ(owner.cancels, 0);
    platform::NotificationCenter::defaultCenter().post(QStringLiteral("com.yoqnet.showProtect"));
    EXPECT_EQ(owner.cancels, 1);
    tapView(panel->cancelButton());
    EXPECT_EQ(owner.cancels, 2);
    delete panel;
    panel = nullptr;
    platform::NotificationCenter::defaultCenter().post(QStringLiteral("com.yoqnet.showProtect"));
    EXPECT_EQ(owner.cancels, 2) << "a released panel observes nothing";
}

}  // namespace
