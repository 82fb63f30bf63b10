// The article's comment panel in a real window: while a comment is typed, a tap on the article (the web
// page's own widget, which takes the keyboard from the window's view) ends the editing, and the panel
// goes away with what was typed kept for the next time it opens; the keys then reach the box again.
#include "Platform/Ui/Animation.h"
#include "Platform/Ui/NavigationController.h"
#include "Platform/Ui/TextView.h"
#include "RealWindow/support/RealWindowTest.h"
#include "RealWindow/support/ReviewSteps.h"
#include "support/ScreenCheck.h"

namespace {

using testsupport::waitUntil;

class ArticleCommentPanelWindow : public realwindow::ReviewSteps<realwindow::RealWindowTest> {
protected:
    // The panel stands still where it shows, its box ready for keys.
    static bool panelUp(DetailController* screen) {
        NewsAppInfoCommentView* panel = screen->viewComment();
        return panel && screen->isShowingPanel() && !ui::isAnimating(panel) &&
               panel->frame().bottom() > 0 && panel->frame().top() < panel->window()->bounds().height() &&
               panel->textViewComment()->isFirstResponder();
    }
    // The panel has gone below the screen's edge and the bar is back.
    static bool panelGone(DetailController* screen) {
        NewsAppInfoCommentView* panel = screen->viewComment();
        auto* bar = screen->navigationController() ? screen->navigationController()->navigationBar() : nullptr;
        return panel && !screen->isShowingPanel() && !ui::isAnimating(panel) &&
               panel->frame().top() >= panel->window()->bounds().height() && bar && bar->alpha() == 1;
    }
    void seeOnDisplay(const QString& name) {
        const QImage grab = grabScreen();
        const QString path = saveGrab(grab, name);
        EXPECT_TRUE(testsupport::isDrawn(grab)) << path.toStdString();
        EXPECT_TRUE(testsupport::labelsAreLegible(window())) << name.toStdString();
    }
};

TEST_F(ArticleCommentPanelWindow, ATapOnTheArticleWhileTypingClosesThePanelAndKeepsTheText) {
    startAtTheRelatedReviews();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(tapText(realwindow::kReviewTitle, journey::Match::Contains));
    DetailController* screen = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (screen = articleScreen()) != nullptr; }, journey::kLongWaitMs));
    ui::WebView* web = screen->webView();
    ASSERT_TRUE(waitUntil(
        [&] {
            return !screen->isRequestRunning() && !web->isLoading() && web->isOverlayShown() &&
                   web->evaluateJavaScriptAndWait(QStringLiteral("document.body ? document.body.innerText : ''"))
                       .value_or(QString())
                       .contains(QStringLiteral("评测第1页"));
        },
        journey::kLongWaitMs))
        << describeScreen().toStdString();
    waitForStill();
    // The display shows the page a frame or more after it loaded.
    const QRectF pageArea = web->convertRectToView(web->bounds(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return testsupport::isDrawn(realwindow::grabDisplay(window(), pageArea)); },
                          journey::kLongWaitMs))
        << "the article's page never showed";

    // The panel slides up on "评论" and takes the keys.
    ASSERT_TRUE(tapText(QStringLiteral("评论")));
    ASSERT_TRUE(waitUntil([&] { return panelUp(screen); }, journey::kLongWaitMs)) << describeScreen().toStdString();
    ui::TextView* box = screen->viewComment()->textViewComment();
    const QString typed = QStringLiteral("nice review");
    typeText(typed);
    ASSERT_TRUE(waitUntil([&] { return box->text() == typed; }, journey::kLongWaitMs)) << box->text().toStdString();
    seeOnDisplay(QStringLiteral("1-typing"));

    // A tap on the article above the panel.
    const QPointF onThePage = web->convertPointToView(QPointF(web->bounds().center().x(), 60), nullptr);
    ASSERT_LT(onThePage.y(), screen->viewComment()->frame().top()) << "the tap lands on the page, not the panel";
    tapAt(onThePage);
    EXPECT_TRUE(waitUntil([&] { return panelGone(screen); }, journey::kLongWaitMs))
        << "the panel stays up after the tap on the page: " << describeScreen().toStdString();
    EXPECT_FALSE(box->isFirstResponder());
    EXPECT_EQ(box->text(), typed) << "only a posted comment empties the box";
    EXPECT_EQ(requestCount(QStringLiteral("AddCommentByJson.ashx")), 0) << "nothing was sent";
    seeOnDisplay(QStringLiteral("2-page-tapped"));

    // Opened again, the panel holds the text and the keys go on where it ends.
    ASSERT_TRUE(tapText(QStringLiteral("评论")));
    ASSERT_TRUE(waitUntil([&] { return panelUp(screen); }, journey::kLongWaitMs)) << describeScreen().toStdString();
    EXPECT_EQ(box->text(), typed);
    typeText(QStringLiteral("!"));
    EXPECT_TRUE(waitUntil([&] { return box->text() == typed + QStringLiteral("!"); }, journey::kLongWaitMs))
        << box->text().toStdString();
    seeOnDisplay(QStringLiteral("3-typing-again"));
}

}  // namespace
