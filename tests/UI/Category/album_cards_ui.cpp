// The stacked album cards against a table of scroll offsets, scrolled down slowly from the top as a
// finger would; the related-albums screen; the album detail's header and title; the favourites page.
#include <cmath>
#include <gtest/gtest.h>

#include "CategoryFixture.h"

namespace {

using namespace categorytest;

class AlbumCardsUi : public CategoryTest {
protected:
    // A card list of n albums (no requests: the related-albums form) in the window.
    CategoryAlbum* cards(int n) {
        QList<std::shared_ptr<AppSubjects>> list;
        for (int i = 0; i < n; ++i) list.append(albumRecord(QString::number(100 + i), QStringLiteral("合辑%1").arg(i)));
        window()->makeKeyAndVisible();
        auto* view = new CategoryAlbum(QRectF(0, 20, 320, 460), list, false);
        window()->addSubview(view);
        return view;
    }
    // Scrolls from where the table is to y in steps of 2 pt.
    static void scrollTo(CategoryAlbum* view, qreal y) {
        UIAlbumTableView* table = view->tableView();
        qreal at = table->contentOffset().y();
        while (std::abs(at - y) > 0.01) {
            at = at < y ? std::min(y, at + 2) : std::max(y, at - 2);
            table->setContentOffset(QPointF(0, at));
        }
    }
    // Where the card showing record i stands below the table's top; NaN when no card shows it.
    static qreal below(CategoryAlbum* view, int i) {
        UIAlbumTableView* table = view->tableView();
        for (AlbumCell* card : table->views())
            if (card->album() == view->listData().value(i))
                return card->frame().y() - table->contentOffset().y();
        return std::nan("");
    }
};

struct Stack {
    qreal offset;
    int record;
    qreal top;   // below the table's top
};

TEST_F(AlbumCardsUi, CardsScrolledPastStayStackedAsHeads) {
    CategoryAlbum* view = cards(8);
    const Stack table[] = {
        {0, 0, 0},     {0, 1, 190},   {0, 2, 380},                                  // at rest: natural places
        {100, 0, 0},   {100, 1, 90},                                                // card 0 pinned at once
        {160, 0, 0},   {160, 1, 30},  {250, 1, 30},  {250, 2, 130},                 // card 1 30 pt below from 160
        {320, 2, 60},  {400, 0, 0},   {400, 1, 30},  {400, 2, 60}, {400, 3, 170},   // card 2 60 pt below from 320
        {480, 0, 0},   {480, 1, 30},  {480, 2, 60},  {480, 3, 90},                  // from 480 all four move
        {500, 0, -20}, {500, 1, 10},  {500, 2, 40},  {500, 3, 70},                  // up together
        {520, 1, 0},   {520, 2, 30},  {520, 3, 60},  {520, 0, -30},                 // then 1, 2, 3 head the stack
    };
    for (const Stack& s : table) {
        if (s.offset < view->tableView()->contentOffset().y())
            continue;
        scrollTo(view, s.offset);
        EXPECT_EQ(below(view, s.record), s.top) << "offset " << s.offset << " record " << s.record;
    }
}

TEST_F(AlbumCardsUi, OneAlbumIsNeverPinnedAndNoAlbumShowsNoCard) {
    CategoryAlbum* one = cards(1);
    EXPECT_EQ(below(one, 0), 0);
    scrollTo(one, 60);
    EXPECT_EQ(below(one, 0), -60);
    delete one;

    CategoryAlbum* none = cards(0);
    for (AlbumCell* card : none->tableView()->views()) EXPECT_LT(card->frame().bottom(), 0);
    EXPECT_EQ(none->tableView()->numberOfRowsInSection(0), 0);
}

TEST_F(AlbumCardsUi, ALayoutThatKeepsACardsRecordDoesNotReloadItsPicture) {
    CategoryAlbum* view = cards(4);
    AlbumCell* first = view->tableView()->views().first();
    ui::ImageView* icon = first->icon;
    icon->setImage(ui::Image());
    const auto record = first->album();
    view->tableView()->updateData(view->listData());
    EXPECT_EQ(first->album(), record);
    EXPECT_TRUE(icon->image().isNull());   // no placeholder put back: nothing reloaded
}

TEST_F(AlbumCardsUi, RelatedAlbumsOpenTheirDetailFromTheAppDetailWhereverTapped) {
    master = new MasterViewController();
    window()->makeKeyAndVisible();
    window()->setRootViewController(master);
    master->setSelectedIndex(MasterViewController::kCategoryTab);
    settle();
    QList<std::shared_ptr<AppSubjects>> related{albumRecord(QStringLiteral("201"), QStringLiteral("相关一")),
                                                albumRecord(QStringLiteral("202"), QStringLiteral("相关二"))};
    ui::ViewController* screen = screenRoutes().makeAlbumList(related);
    tabNavigation()->pushViewController(screen, false);
    settle();
    auto* list = top<CategoryAlbumVC>();
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->b_postData());
    EXPECT_EQ(barTitle(list->navigationItem()->leftBarButtonItem()), QStringLiteral("详情"));
    EXPECT_EQ(list->albumView()->headerView(), nullptr);
    EXPECT_TRUE(testsupport::screenIsLegible(window(), QStringLiteral("category"), QStringLiteral("related_albums")));
    AlbumCell* card = list->albumView()->tableView()->views().first();
    // Even on the keep button the card opens the album, from the app detail.
    tap(card->btnKeep);
    auto* detail = top<CategoryAlbumDetailVC>();
    ASSERT_TRUE(detail);
    EXPECT_TRUE(detail->b_fromAppDetail());
    EXPECT_EQ(detail->album(), related.first());
    EXPECT_FALSE(related.first()->isKeeped);
}

class AlbumDetailHeaderUi : public CategoryTest {
protected:
    CategoryAlbumDetailVC* open(const QString& name, const QString& description) {
        offline();   // nothing asked: the header shows the record alone
        master = new MasterViewController();
        window()->makeKeyAndVisible();
        window()->setRootViewController(master);
        master->setSelectedIndex(MasterViewController::kCategoryTab);
        settle();
        auto album = albumRecord(QStringLiteral("201"), name);
        album->Description = description;
        tabNavigation()->pushViewController(new CategoryAlbumDetailVC(album, QStringLiteral("favorite")), false);
        settle();
        return top<CategoryAlbumDetailVC>();
    }
};

TEST_F(AlbumDetailHeaderUi, AShortTitleStandsStillAndAOneLineDescriptionHidesTheFoldMark) {
    CategoryAlbumDetailVC* detail = open(QStringLiteral("短名"), QStringLiteral("一行"));
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->titleView()->frame().x(), 0);
    EXPECT_FALSE(ui::isAnimating(detail->titleView()));
    AlbumDetailHeaderView* header = detail->headerView();
    EXPECT_TRUE(header->btnfold->isHidden());
    const qreal height = header->frame().height();
    // A tap still toggles the line count; the header keeps its height.
    tap(header);
    EXPECT_TRUE(header->unfoldFlag());
    EXPECT_EQ(header->description->numberOfLines(), 0);
    tap(header);
    EXPECT_FALSE(header->unfoldFlag());
    EXPECT_EQ(header->description->numberOfLines(), 1);
    EXPECT_EQ(header->frame().height(), height);
}

TEST_F(AlbumDetailHeaderUi, ALongDescriptionUnfoldsUpwardsOrScrollsInsideTheHeader) {
    QString two = QStringLiteral("这是一段介绍。").repeated(8);
    CategoryAlbumDetailVC* detail = open(QStringLiteral("合辑"), two);
    ASSERT_TRUE(detail);
    AlbumDetailHeaderView* header = detail->headerView();
    EXPECT_FALSE(header->btnfold->isHidden());
    ASSERT_GT(header->unfoldHeight(), 16);
    ASSERT_LE(header->unfoldHeight(), header->frame().height());
    tap(header);
    settle();
    EXPECT_EQ(header->contentView->frame(),
              QRectF(0, header->frame().height() - header->unfoldHeight(), 320, header->unfoldHeight()));
    EXPECT_EQ(header->btnfold->imageForState(ui::ControlStateNormal), ui::Image::named(QStringLiteral("category_detail_btn_display")));
    EXPECT_TRUE(testsupport::screenIsLegible(window(), QStringLiteral("category"), QStringLiteral("album_header_unfolded")));
    tap(header);
    settle();
    EXPECT_EQ(header->contentView->frame(), header->btnfold->frame());

    // Taller than the header: the panel covers it and scrolls.
    header->description->setText(QStringLiteral("很长的介绍文字。").repeated(60));
    header->updateDescriptionRect();
    ASSERT_GT(header->unfoldHeight(), header->frame().height());
    tap(header);
    settle();
    EXPECT_EQ(header->contentView->frame(), header->bounds());
    EXPECT_EQ(header->scrollView->contentSize().height(), header->unfoldHeight());
    // The table took the header again and kept its rows under it.
    EXPECT_EQ(detail->listTable()->tableHeaderView(), header);
}

class FavouritesUi : public CategoryTest {};

TEST_F(FavouritesUi, TwoSectionsAlwaysAndDeleteRemovesTheRow) {
    offline();
    master = new MasterViewController();
    window()->makeKeyAndVisible();
    window()->setRootViewController(master);
    master->setSelectedIndex(MasterViewController::kCategoryTab);
    settle();
    CategoryFavorite* page = favourites();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->numberOfSectionsInTableView(page->tableView()), 2);
    EXPECT_EQ(page->tableView()->rectForHeaderInSection(0).height(), 38);
    EXPECT_EQ(page->tableView()->rectForHeaderInSection(1).height(), 38);
    EXPECT_EQ(page->tableView()->numberOfRowsInSection(0) + page->tableView()->numberOfRowsInSection(1), 0);

    auto topic = topicRecord(QStringLiteral("5"), QStringLiteral("塔防"));
    topic->addAppCount = QStringLiteral("3");
    AppGlobal::addAttention(topic);
    AppGlobal::addAlbum(albumRecord(QStringLiteral("201"), QStringLiteral("合辑一")));
    ASSERT_EQ(page->tableView()->numberOfRowsInSection(0), 1);
    ASSERT_EQ(page->tableView()->numberOfRowsInSection(1), 1);
    tap(pages()->segmentedBar()->segmentButton(2));
    auto* topicRow = qobject_cast<AttentionCell*>(page->tableView()->cellForRowAtIndexPath(ui::IndexPath(0, 0)));
    auto* albumRow = qobject_cast<AttentionCell*>(page->tableView()->cellForRowAtIndexPath(ui::IndexPath(1, 0)));
    ASSERT_TRUE(topicRow && albumRow);
    EXPECT_EQ(topicRow->add2->text(), QStringLiteral("新增3款"));
    EXPECT_EQ(albumRow->add2->text(), QString());
    EXPECT_EQ(albumRow->count1->text(), QStringLiteral("共计3款"));

    // Swiped open, then the tab bar changes: the row closes.
    swipe(centreOf(albumRow) + QPointF(60, 0), -80);
    ASSERT_TRUE(albumRow->isOpen());
    EXPECT_EQ(albumRow->btnAttention->imageForState(ui::ControlStateNormal), ui::Image::named(QStringLiteral("category_favorite_delete")));
    platform::NotificationCenter::defaultCenter().post(QStringLiteral("com.yoqnet.tabbar.changed"));
    settle();
    EXPECT_FALSE(albumRow->isOpen());
    // A swipe while the row closes does nothing.
    swipe(centreOf(albumRow) + QPointF(60, 0), -80);
    ASSERT_TRUE(albumRow->isOpen());
    albumRow->viewShouldResumeNormal();
    EXPECT_TRUE(albumRow->isAnimation());
    albumRow->swipeGestureHandle(nullptr);
    settle();
    EXPECT_FALSE(albumRow->isOpen());

    // Delete from the open row removes the album and its row.
    swipe(centreOf(albumRow) + QPointF(60, 0), -80);
    tap(albumRow->btnAttention);
    EXPECT_TRUE(AppGlobal::getCurrentAlbums().isEmpty());
    EXPECT_EQ(page->tableView()->numberOfRowsInSection(1), 0);

    // A topic row opens its detail from "favorite".
    tap(page->tableView()->cellForRowAtIndexPath(ui::IndexPath(0, 0)));
    auto* detail = top<AttentionDetailVC>();
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->from(), QStringLiteral("favorite"));
}

}  // namespace
