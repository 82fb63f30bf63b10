// The category tab's three pages: the bar and the strip follow each other, open favourites rows close on
// a page switch, and each page's first-use guide is asked for once (the favourites' only with a topic).
#include <gtest/gtest.h>

#include "CategoryFixture.h"

namespace {

using namespace categorytest;

class CategoryPagesUi : public CategoryTest {
protected:
    void SetUp() override {
        CategoryTest::SetUp();
        offline();
        openCategoryTab();
        LeadingHelper::sharedHelper().reset();
    }
    static LeadingHelper& guides() { return LeadingHelper::sharedHelper(); }
    // A swipe of the strip that ends on a page.
    static void swipeTo(int page) {
        ui::ScrollView* strip = pages()->scrollView();
        strip->setContentOffset(QPointF(strip->bounds().width() * page, 0));
        pages()->scrollViewDidEndDecelerating(strip);
        settle();
    }
};

TEST_F(CategoryPagesUi, TheBarAndTheStripFollowEachOtherAndAskEachGuideOnce) {
    ui::ScrollView* strip = pages()->scrollView();
    EXPECT_EQ(strip->contentSize().width(), 3 * strip->bounds().width());
    pages()->segmentedBar()->setSelectedSegmentIndex(1, true);
    settle();
    EXPECT_EQ(strip->contentOffset().x(), strip->bounds().width());
    EXPECT_TRUE(guides().isLeadingShowed(1));
    EXPECT_FALSE(guides().isLeadingShowed(5));

    // Nothing followed: the favourites' guide is not asked for.
    swipeTo(2);
    EXPECT_EQ(pages()->segmentedBar()->selectedSegmentIndex(), 2);
    EXPECT_FALSE(guides().isLeadingShowed(5));
    swipeTo(0);
    EXPECT_EQ(pages()->segmentedBar()->selectedSegmentIndex(), 0);
    EXPECT_TRUE(guides().isLeadingShowed(0));

    AppGlobal::addAttention(topicRecord(QStringLiteral("3"), QStringLiteral("消除")));
    pages()->segmentedBar()->setSelectedSegmentIndex(2, true);
    settle();
    EXPECT_EQ(strip->contentOffset().x(), 2 * strip->bounds().width());
    EXPECT_TRUE(guides().isLeadingShowed(5));
}

TEST_F(CategoryPagesUi, APageSwitchClosesTheFavouritesOpenRows) {
    AppGlobal::addAlbum(albumRecord(QStringLiteral("201"), QStringLiteral("合辑一")));
    for (int type = 0; type < LeadingHelper::kLeadingCount; ++type) guides().saveLeadingShowed(type);
    pages()->segmentedBar()->setSelectedSegmentIndex(2, true);
    settle();
    auto* row = qobject_cast<AttentionCell*>(favourites()->tableView()->cellForRowAtIndexPath(ui::IndexPath(1, 0)));
    ASSERT_TRUE(row);
    longPress(centreOf(row));
    ASSERT_TRUE(row->isOpen());
    swipeTo(1);
    EXPECT_FALSE(row->isOpen());
}

TEST_F(CategoryPagesUi, TheRootHidesTheBarAndPushedScreensShowIt) {
    EXPECT_TRUE(tabNavigation()->isNavigationBarHidden());
    tabNavigation()->pushViewController(new CategoryAppAttentionVC(), false);
    settle();
    EXPECT_FALSE(tabNavigation()->isNavigationBarHidden());
    tabNavigation()->popViewController(false);
    settle();
    EXPECT_TRUE(tabNavigation()->isNavigationBarHidden());
}

class CategoryTabUnshownUi : public CategoryTest {};

TEST_F(CategoryTabUnshownUi, TheTabBuildsItsPagesOnlyWhenFirstShown) {
    LeadingHelper::sharedHelper().reset();
    master = new MasterViewController();
    window()->makeKeyAndVisible();
    window()->setRootViewController(master);
    settle();
    // Another tab shows: no pages, no guide over the window, no request.
    EXPECT_EQ(root()->categoryView(), nullptr);
    EXPECT_FALSE(LeadingHelper::sharedHelper().isLeadingShowed(0));
    master->setSelectedIndex(MasterViewController::kCategoryTab);
    settle();
    ASSERT_TRUE(root()->categoryView());
    EXPECT_TRUE(LeadingHelper::sharedHelper().isLeadingShowed(0));
}

}  // namespace
