// The search tab as the user sees it: pictures of the panel, typing with suggestions, the results and the
// scanner, each checked for legible labels; the pager's rest rule; reused suggestion rows; the keyword
// field's look.
#include <gtest/gtest.h>

#include "Platform/Media/QrTestPictures.h"
#include "SearchFixture.h"
#include "support/ScreenCheck.h"

namespace {

using namespace searchtest;

// Empty subclass that only names the suite; setup comes from SearchTest.
class SearchScreen : public SearchTest {};

TEST_F(SearchScreen, ThePanelShowsTheHotWordsUnderTheField) {
    SearchViewController* s = openSearch();
    EXPECT_EQ(s->state(), SearchViewController::State::Panel);
    // In the panel state the scanner button shows, while the back button and the cancel area stay
    // hidden.
    EXPECT_FALSE(s->btnQR()->isHidden());
    EXPECT_TRUE(s->backBtn()->isHidden());
    EXPECT_TRUE(s->cancelTapArea()->isHidden());
    EXPECT_EQ(s->keyword()->placeholder(), QStringLiteral("搜索"));
    // placehorderColor is the field's accessor as named.
    EXPECT_EQ(s->keyword()->placehorderColor(), colorFromHexString(QStringLiteral("11384a")));
    EXPECT_EQ(s->keyword()->returnKeyType(), ui::ReturnKeyType::Search);
    EXPECT_EQ(s->keyword()->frame(), QRectF(10, 10, 240, 33));
    EXPECT_TRUE(s->searchTags()->hotButton()->isSelected());
    // Ten rows, matching the limit of 10 that the tab asks for.
    EXPECT_EQ(s->searchTags()->hotwordsDataTable()->table()->numberOfRowsInSection(0), 10);
    // Checks that the labels on the current window are legible, with the picture filed under the
    // names search and panel.
    EXPECT_TRUE(testsupport::screenIsLegible(window(), QStringLiteral("search"), QStringLiteral("panel")));
}

TEST_F(SearchScreen, ThePagerComingToRestPicksTheTabButton) {
    SearchViewController* s = openSearch();
    SearchView* panel = s->searchTags();
    // w is the pager's visible width, one page.
    const qreal w = panel->pager()->bounds().width();
    struct Case {
        qreal x;
        bool history;
    };
    // Page p = floor((x - W/3) / W) + 1: past a third of the way the next page counts.
    for (const Case& c : {Case{w, true}, Case{0, false}, Case{w / 3 + 1, true}, Case{w / 3 - 1, false}}) {
        panel->pager()->setContentOffset(QPointF(c.x, 0));
        // Calls the delegate method directly, as a scroll that comes to rest would.
        panel->scrollViewDidEndDecelerating(panel->pager());
        settle();
        EXPECT_EQ(panel->historyButton()->isSelected(), c.history) << c.x;
        EXPECT_EQ(panel->hotButton()->isSelected(), !c.history) << c.x;
    }
    tap(panel->historyButton());
    // Tapping a button scrolls the pager: history to offset 320, hot back to 0.
    EXPECT_EQ(panel->pager()->contentOffset(), QPointF(320, 0));
    tap(panel->hotButton());
    EXPECT_EQ(panel->pager()->contentOffset(), QPointF(0, 0));
}

TEST_F(SearchScreen, TypingShowsTheSuggestionsAndAReusedFirstRowLosesTheDeveloperLook) {
    SearchViewController* s = openSearch();
    // This text yields one developer suggestion: its row has an accessory view and text that is
    // not white.
    type(QStringLiteral("乐游"));
    LinkageSearchview* list = s->linkagesearch();
    ASSERT_TRUE(waitUntil([&] { return list->arrayData().size() == 1; }, 10000));
    settle();
    EXPECT_EQ(s->state(), SearchViewController::State::Typing);
    EXPECT_TRUE(s->btnQR()->isHidden());
    EXPECT_FALSE(s->backBtn()->isHidden());
    UiSearchTableviewcellCell* first = rowOf(list->table(), 0);
    ASSERT_TRUE(first && first->accessoryView());
    EXPECT_NE(first->strName->textColor(), QColor(Qt::white));

    // The second text gives more than three plain rows. The reused first row must drop the
    // accessory, take white text and lose the label prefix.
    clearField();
    type(QStringLiteral("西游"));
    ASSERT_TRUE(waitUntil([&] { return list->arrayData().size() > 3; }, 10000));
    settle();
    first = rowOf(list->table(), 0);
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->accessoryView());
    EXPECT_EQ(first->strName->textColor(), QColor(Qt::white));
    EXPECT_FALSE(first->strName->text().startsWith(QStringLiteral("是否想找")));
    EXPECT_TRUE(testsupport::screenIsLegible(window(), QStringLiteral("search"), QStringLiteral("typing")));

    // Back to the developer text, to picture the developer look again after the row was reused.
    clearField();
    type(QStringLiteral("乐游"));
    ASSERT_TRUE(waitUntil([&] { return list->arrayData().size() == 1; }, 10000));
    settle();
    EXPECT_TRUE(
        testsupport::screenIsLegible(window(), QStringLiteral("search"), QStringLiteral("typing-developer")));
}

TEST_F(SearchScreen, TheResultsListTheAppsAndAnEmptyReplyShowsThePicture) {
    SearchViewController* s = openSearch();
    searchFor(QStringLiteral("OL"));
    EXPECT_EQ(s->state(), SearchViewController::State::Results);
    EXPECT_EQ(s->dataView()->tableView()->numberOfRowsInSection(0), 10);
    EXPECT_TRUE(s->dataView()->noDataImage()->isHidden());
    EXPECT_TRUE(testsupport::screenIsLegible(window(), QStringLiteral("search"), QStringLiteral("results")));

    tap(s->cancelTapArea());
    EXPECT_EQ(s->state(), SearchViewController::State::Panel);
    EXPECT_TRUE(s->dataView()->isHidden());
    s->keyword()->setText(QString());
    // A keyword the portal finds nothing for: no rows, and the picture is shown at (0, 57).
    searchFor(QStringLiteral("zzzz-nothing"));
    EXPECT_TRUE(s->dataView()->data().isEmpty());
    EXPECT_FALSE(s->dataView()->noDataImage()->isHidden());
    EXPECT_EQ(s->dataView()->noDataImage()->frame().topLeft(), QPointF(0, 57));
    EXPECT_TRUE(
        testsupport::screenIsLegible(window(), QStringLiteral("search"), QStringLiteral("no-results")));
}

TEST_F(SearchScreen, TheScannerShowsItsWindowHintAndBar) {
    SearchViewController* s = openSearch(false);
    tap(s->btnQR());
    // Waits 800 ms for the scanner to appear before reading QRCodeScanner::current().
    settle(800);
    QRCodeScanner* scanner = QRCodeScanner::current();
    ASSERT_TRUE(scanner && scanner->reader());
    // A picture without a code: the reader says so and keeps reading.
    QImage blank(120, 120, QImage::Format_RGB32);
    blank.fill(Qt::white);
    // A plain white picture holds no code, so scanPicture returns false.
    EXPECT_FALSE(scanner->reader()->scanPicture(blank));
    settle(700);  // the line half way down
    EXPECT_TRUE(testsupport::screenIsLegible(window(), QStringLiteral("search"), QStringLiteral("scanner")));
    // Tapping the first toolbar item closes the scanner, so after 800 ms nothing is presented.
    tap(scanner->toolbar()->viewForItem(scanner->toolbar()->items().value(0)));
    settle(800);
    EXPECT_FALSE(s->presentedViewController());
}

}  // namespace
