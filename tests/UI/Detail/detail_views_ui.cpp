// The detail screen's parts on their own: the header's collapse, tabs and marquee; the gallery's pages,
// taps and full-screen pictures; the facts block and the description stack; the comment rows.
#include <QBuffer>
#include <QJsonArray>
#include <QJsonObject>

#include "DetailFixture.h"
#include "Model/AppDetailInfo.h"
#include "Model/AppInfoLite.h"
#include "Model/AppSubjects.h"
#include "Model/Comment.h"
#include "support/StreamingReplyServer.h"
#include "UI/Widgets/KVWebCacheCategory.h"

namespace {

using namespace detailtest;

// Gives each test a manual clock, a fresh shared application and its own key window, so animations
// move only when settle advances them.
class DetailViews : public testsupport::SandboxTest {
protected:
    void SetUp() override {
        SandboxTest::SetUp();
        useManualClock();
        // Clears the shared application's state so nothing from an earlier test carries into this
        // one; TearDown clears it again for the next test.
        ui::Application::shared().reset();
        window = std::make_unique<ui::Window>();
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        window.reset();
        ui::Application::shared().reset();
        SandboxTest::TearDown();
    }
    static void settle(std::int64_t ms = 600) {
        // Steps the scheduler one frame at a time until at least ms has passed, so the total
        // rounds up to whole frames and 0 advances nothing.
        for (std::int64_t t = 0; t < ms; t += ui::detail::kFrameMs) platform::Scheduler::shared().advance(ui::detail::kFrameMs);
    }
    // Converting to a nil view gives the centre in window coordinates, which is what window->tap
    // expects.
    static QPointF centreOf(const ui::View* view) { return view->convertPointToView(view->bounds().center(), nullptr); }
    std::unique_ptr<ui::Window> window;
};

// Records what the header asks of the screen.
struct HeaderCalls : AppDetailHeaderViewDelegate {
    QList<int> selections;
    QList<QPair<int, int>> galleries;   // pictures, index
    QStringList videos;
    void appDetailHeaderViewSelectionChanged(AppDetailHeaderView*, int index) override { selections << index; }
    // Only the number of pictures is kept, not the pictures themselves.
    void appDetailHeaderViewShouldShowImageGallery(AppDetailHeaderView*, const QList<UIGalleryPicture>& p, int i) override {
        galleries << qMakePair(int(p.size()), i);
    }
    void appDetailHeaderViewShouldPlayVideo(AppDetailHeaderView*, const QString& url) override { videos << url; }
};

TEST_F(DetailViews, TheHeaderFollowsTheTabOffsetBetweenFullAndCollapsed) {
    struct Case {
        qreal offset;
        qreal y;
    };
    // The cases trace y = -(offset + 200), held between -100 and 0. For example, -150 gives -50
    // and -101 gives -99, while -200 or less stays at 0 (full) and -100 or more stays at -100
    // (collapsed). The largest shift is height 200 minus minHeight 100.
    for (const Case& c : {Case{-260, 0}, Case{-200, 0}, Case{-150, -50}, Case{-101, -99}, Case{-100, -100},
                          Case{0, -100}, Case{800, -100}}) {
        EXPECT_DOUBLE_EQ(AppDetailViewController::headerYForOffset(c.offset), c.y) << "offset " << c.offset;
    }
    EXPECT_EQ(AppDetailHeaderView::height(), 200);
    EXPECT_EQ(AppDetailHeaderView::minHeight(), 100);
}

TEST_F(DetailViews, TabsTellTheScreenOnlyOfAChange) {
    HeaderCalls calls;
    AppDetailHeaderView* header = AppDetailHeaderView::loadFromLayout();
    window->addSubview(header);
    header->setDelegate(&calls);
    const QList<ui::Button*> buttons = header->tabButtons();
    ASSERT_EQ(buttons.size(), 3);
    // Tab 0 starts out selected, so tapping it reports nothing.
    window->tap(centreOf(buttons.at(0)));
    EXPECT_TRUE(calls.selections.isEmpty()) << "the selected tab again";
    window->tap(centreOf(buttons.at(2)));
    // The tap already selected tab 2, so setting 2 again adds no call. Setting 1 does add one,
    // which gives the list {2, 1}.
    header->setSelectedIndex(2);
    header->setSelectedIndex(1);
    EXPECT_EQ(calls.selections, (QList<int>{2, 1}));
    EXPECT_TRUE(buttons.at(1)->isSelected());
    EXPECT_FALSE(buttons.at(2)->isSelected());
    // Marks tab 0 as selected without telling the delegate, so the call count stays at 2.
    header->setSelectedIndexTin(0);
    EXPECT_EQ(header->selectedIndex(), 0);
    EXPECT_TRUE(buttons.at(0)->isSelected());
    EXPECT_EQ(calls.selections.size(), 2) << "marking only";
}

TEST_F(DetailViews, ALongTitleRunsAndAShortOneStays) {
    AppDetailHeaderView* header = AppDetailHeaderView::loadFromLayout();
    window->addSubview(header);
    header->setTitle(QStringLiteral("短名"));
    // A title that fits sits at x 0 and does not move.
    EXPECT_DOUBLE_EQ(header->titleView->frame().x(), 0);
    EXPECT_FALSE(ui::isAnimating(header->titleView));

    const QString longTitle = QStringLiteral("一个非常非常非常非常长的游戏名字：传奇冒险之旅");
    header->setTitle(longTitle);
    const qreal width = header->titleView->frame().width();
    EXPECT_GT(width, header->titleView->superview()->bounds().width());
    // The model frame already holds where the run ends. Only the presentation frame moves across
    // over time.
    EXPECT_DOUBLE_EQ(header->titleView->frame().x(), -width) << "its model value is the end of the run";
    EXPECT_TRUE(ui::isAnimating(header->titleView));
    settle(2500);
    // After 2500 ms the shown position lies strictly between the start and the end, which shows
    // the run is still going.
    const qreal midway = header->titleView->presentationFrame().x();
    EXPECT_LT(midway, 60);
    EXPECT_GT(midway, -width);
    header->setTitle(QStringLiteral("短名"));
    // Setting a short title again cancels the run and puts the label back at x 0.
    EXPECT_DOUBLE_EQ(header->titleView->frame().x(), 0);
}

TEST_F(DetailViews, GalleryPagesTapsAndFullScreenPictures) {
    HeaderCalls calls;
    AppDetailHeaderView* header = AppDetailHeaderView::loadFromLayout();
    window->addSubview(header);
    header->setDelegate(&calls);
    const QString video = QStringLiteral("http://v/player/getRealM3U8/vid/X1/type/mp4/v.m3u8");

    // Screenshots only: no play mark, a tap on page n opens index n.
    header->setGalleryData({"http://127.0.0.1:1/a.png", "http://127.0.0.1:1/b.png"});
    UIGalleryView* gallery = header->gallery();
    ASSERT_TRUE(gallery);
    EXPECT_EQ(header->subviews().first(), gallery) << "behind icon, titles and buttons";
    EXPECT_FALSE(gallery->playOverlay(0));
    // An offset of 320 is page 1, so the tap reports 2 pictures opened at index 1.
    gallery->itemsContainer()->setContentOffset(QPointF(320, 0));
    gallery->itemTapped();
    EXPECT_EQ(calls.galleries, (QList<QPair<int, int>>{{2, 1}}));

    // A video and two screenshots: three pages; page 0 plays, page 2 opens index 1 of two pictures.
    calls.galleries.clear();
    header->setGalleryData({video, "http://127.0.0.1:1/a.png", "http://127.0.0.1:1/b.png"});
    gallery = header->gallery();
    ASSERT_EQ(gallery->items().size(), 3);
    EXPECT_TRUE(gallery->playOverlay(0));
    // The video's page shows the screenshot that follows it as its picture.
    EXPECT_EQ(gallery->items().first()->imageUrl(), QStringLiteral("http://127.0.0.1:1/a.png"));
    EXPECT_EQ(gallery->itemsContainer()->contentOffset(), QPointF(0, 0));
    gallery->itemTapped();
    // An offset of 640 is page 2. Because the video page does not count as a picture, it opens
    // index 1 of the two screenshots. The earlier tap on page 0 only played the video.
    gallery->itemsContainer()->setContentOffset(QPointF(640, 0));
    gallery->itemTapped();
    EXPECT_EQ(calls.videos, QStringList{video});
    EXPECT_EQ(calls.galleries, (QList<QPair<int, int>>{{2, 1}}));

    // A video without a screenshot after it: one page on the placeholder look, nothing read past the list.
    header->setGalleryData({video});
    ASSERT_EQ(header->gallery()->items().size(), 1);
    // With no screenshot after the video, the item has no picture address, its page shows the
    // placeholder and there are no pictures to hand to full screen.
    EXPECT_TRUE(header->gallery()->items().first()->imageUrl().isEmpty());
    EXPECT_EQ(header->gallery()->pageImageView(0)->image(), ui::Image::named(QStringLiteral("placeHolder.png")));
    EXPECT_TRUE(header->gallery()->galleryItems().isEmpty());

    // A picture already shown is handed over as a picture, the others by address.
    header->setGalleryData({"http://127.0.0.1:1/a.png", "http://127.0.0.1:1/b.png"});
    QImage wide(60, 30, QImage::Format_ARGB32);
    wide.fill(Qt::green);
    // Only page 0 gets a picture. So the first entry carries an image and an address, and the
    // second carries its address alone.
    header->gallery()->pageImageView(0)->setImage(ui::Image(wide));
    const QList<UIGalleryPicture> pictures = header->gallery()->galleryItems();
    ASSERT_EQ(pictures.size(), 2);
    EXPECT_FALSE(pictures.at(0).image.isNull());
    EXPECT_EQ(pictures.at(0).address, QStringLiteral("http://127.0.0.1:1/a.png"));
    EXPECT_EQ(pictures.at(1).address, QStringLiteral("http://127.0.0.1:1/b.png"));

    auto* full = new UIMTGalleryView(QRectF(0, 0, 320, 480));
    window->addSubview(full);
    full->setGalleryItems(pictures, 1);
    ASSERT_EQ(full->pageViews().size(), 2);
    EXPECT_EQ(full->pageViews().at(0)->image().size(), QSizeF(30, 60)) << "the small picture, turned upright, stands in";
    EXPECT_EQ(UIImageViewKVWebCache::currentImageURL(full->pageViews().at(0)), QUrl("http://127.0.0.1:1/a.png"));
    EXPECT_EQ(UIImageViewKVWebCache::currentImageURL(full->pageViews().at(1)), QUrl("http://127.0.0.1:1/b.png"));
    // Opening at index 1 scrolls to page 1, which is one full 320-point width.
    EXPECT_EQ(full->itemsContainer()->contentOffset(), QPointF(320, 0));
    // The QPointer turns null once the view is destroyed. A tap takes the gallery off screen at
    // once, and it is deleted only when deferred deletions run. The window's "animation" entry is
    // the closing transition, which the final settle lets finish.
    QPointer<UIMTGalleryView> alive(full);
    full->itemTapped();
    EXPECT_EQ(full->superview(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
    EXPECT_TRUE(window->layer()->animationForKey(QStringLiteral("animation")));
    settle(1200);
}

// The small gallery decodes a screenshot for its own small page; full screen the page loads it again at
// the size it fills, instead of stretching the small copy.
TEST_F(DetailViews, AFullScreenPageShowsItsPictureAtItsOwnSize) {
    QImage wide(1200, 600, QImage::Format_RGB32);
    wide.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(wide.save(&buffer, "PNG"));
    testsupport::StreamingReplyServer server({0, true, "image/png", png});
    ASSERT_TRUE(server.isListening());
    const QString address = server.url(QStringLiteral("/wide.png")).toString();

    auto* small = new ui::ImageView(QRectF(0, 0, 60, 30));
    small->setContentMode(ui::ContentMode::ScaleToFill);
    window->addSubview(small);
    UIImageViewKVWebCache::setImageWithString(small, address);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !small->image().isNull(); }, 10000));
    // The picture was loaded into a 60 × 30 view, so what it holds is narrower than the 1200-pixel
    // original.
    ASSERT_LT(small->image().toImage().width(), 1200) << "the small page holds a small copy";

    auto* full = new UIMTGalleryView(QRectF(0, 0, 320, 480));
    window->addSubview(full);
    full->setGalleryItems({{small->image(), address}}, 0);
    ui::ImageView* page = full->pageViews().value(0);
    ASSERT_TRUE(page);
    // Decoded pixels, turned upright: the whole 1200 x 600 picture covers the 640 x 960 pixels the page fills.
    ASSERT_TRUE(testsupport::waitUntil([&] { return page->image().toImage().size() == QSize(600, 1200); }, 10000))
        << "shown from " << page->image().toImage().width() << " x " << page->image().toImage().height() << " pixels";
    // Both views were created with new in this test, so the test deletes them itself.
    delete full;
    delete small;
}

TEST_F(DetailViews, TheFactsBlockForRatingsSizesAndLanguages) {
    AppMainInfoAndRate* facts = AppMainInfoAndRate::loadFromLayout();
    window->addSubview(facts);
    struct Case {
        float star;
        float size;
        QString language;
        QString rate;
        QString stars;
        QString sizeText;
        QString languageText;
    };
    // The rate shown is the star value doubled with one decimal (4.5 gives 9.0, 3.25 gives 6.5).
    // The star picture uses the whole part of that (6.5 gives star6). Sizes are in MB and change
    // units by 1024: 0.5 gives 512.00 KB and 2048 gives 2.00 GB. A null or empty language shows as
    // English.
    const QList<Case> cases{
        {4.5f, 12.5f, QString(), "9.0", "star9.png", "大小：12.50 MB", "语言：English"},
        {0, 0.5f, QStringLiteral("中文"), "0.0", "star0.png", "大小：512.00 KB", "语言：中文"},
        {5, 2048, QStringLiteral("英文"), "10.0", "star10.png", "大小：2.00 GB", "语言：英文"},
        {3.25f, 100, QString(""), "6.5", "star6.png", "大小：100.00 MB", "语言：English"},
    };
    for (const Case& c : cases) {
        AppDetailInfo app;
        app.AppStar = c.star;
        app.Size = c.size;
        app.Language = c.language;
        app.Version = QStringLiteral("1.2.3");
        app.CompanyName = QStringLiteral("星辰工作室");
        app.ModifyTime = QStringLiteral("2012-05-06");
        facts->setAppInfoAndRate(app);
        EXPECT_EQ(facts->Rate->text(), c.rate);
        EXPECT_EQ(facts->RateImage->image(), ui::Image::named(c.stars)) << c.stars.toStdString();
        EXPECT_EQ(facts->Size->text(), c.sizeText);
        EXPECT_EQ(facts->Language->text(), c.languageText);
        EXPECT_EQ(facts->Version->text(), QStringLiteral("版本：1.2.3"));
        EXPECT_EQ(facts->Company->text(), QStringLiteral("开发商：星辰工作室"));
        EXPECT_EQ(facts->ModifyTime->text(), QStringLiteral("更新：2012-05-06"));
    }
}

TEST_F(DetailViews, TheDescriptionStacksItsBlocksWithoutGaps) {
    auto* tab = new AppDetailDescriptionView(QRectF(0, 0, 320, 416));
    window->addSubview(tab);
    auto app = std::make_shared<AppDetailInfo>();
    // With only a Chinese description, the editor and App Store blocks are hidden. The Chinese
    // block starts right under the facts block, and the content ends at its bottom.
    app->ChineseDescription = QStringLiteral("一款好玩的游戏。\n第二行。");
    tab->setDescriptionTarget(app);
    EXPECT_TRUE(tab->editorDesc->isHidden());
    EXPECT_TRUE(tab->enDesc->isHidden());
    EXPECT_DOUBLE_EQ(tab->cnDesc->frame().y(), tab->mainInfoAndRate->frame().height());
    EXPECT_EQ(tab->cnDesc->title->text(), QStringLiteral("简介"));
    EXPECT_DOUBLE_EQ(tab->contentSize().height(), tab->cnDesc->frame().bottom());

    app->Recommend = QStringLiteral("小编推荐");
    // The original description is much longer than the Chinese one, so its block has to come out
    // taller.
    app->OriginalDescription = QString(40, QLatin1Char('w')) + QStringLiteral(" a long App Store text ") + QString(300, QLatin1Char('x'));
    tab->setDescriptionTarget(app);
    EXPECT_FALSE(tab->editorDesc->isHidden());
    EXPECT_EQ(tab->editorDesc->title->text(), QStringLiteral("小编点评"));
    EXPECT_DOUBLE_EQ(tab->editorDesc->frame().y(), tab->mainInfoAndRate->frame().height());
    // When all three blocks show, they run editor, Chinese, App Store, each starting where the one
    // above ends.
    EXPECT_DOUBLE_EQ(tab->cnDesc->frame().y(), tab->editorDesc->frame().bottom());
    EXPECT_DOUBLE_EQ(tab->enDesc->frame().y(), tab->cnDesc->frame().bottom());
    EXPECT_EQ(tab->enDesc->title->text(), QStringLiteral("App Store"));
    EXPECT_GT(tab->enDesc->frame().height(), tab->cnDesc->frame().height()) << "a block grows with its text";
    EXPECT_DOUBLE_EQ(tab->contentSize().height(), tab->enDesc->frame().bottom());
}

TEST_F(DetailViews, CommentRowsShowTheirCommentWhateverTheRowShowedBefore) {
    auto comment = std::make_shared<Comment>();
    comment->ID = 7;
    comment->NickName = QStringLiteral("玩家甲");
    comment->Comment = QStringLiteral("不错");
    comment->CreateTime = QStringLiteral("2012-05-06 12:30:45");
    comment->Star = 3.9f;
    comment->RateCount = 12;
    comment->ReplyCount = 2;
    // calcHeight fills in ContentHeight before the cell reads it. The cell's height is that value
    // plus 84.
    comment->calcHeight();
    AppDetailCommentCell* cell = AppDetailCommentCell::loadFromLayout();
    window->addSubview(cell);
    cell->setComment(comment);
    EXPECT_DOUBLE_EQ(cell->frame().height(), comment->ContentHeight + 84);
    // The time is cut after the minutes. A string too short to cut, like "ab", is shown whole.
    EXPECT_EQ(cell->commentTime->text(), QStringLiteral("2012-05-06 12:30"));
    EXPECT_EQ(cell->rate->text(), QStringLiteral("12"));
    EXPECT_EQ(cell->replyCount->text(), QStringLiteral("2")) << "the bare count";
    EXPECT_FALSE(cell->rateImg->isHidden());
    // A star value of 3.9 shows star3, so the value is cut down rather than rounded. A comment
    // with no Icon gets the default face.
    EXPECT_EQ(cell->rateImg->image(), ui::Image::named(QStringLiteral("star3.png")));
    EXPECT_EQ(cell->userHead->image(), ui::Image::named(QStringLiteral("commentIcon.png")));

    // Reused for a comment with half a star and a short time.
    auto other = std::make_shared<Comment>(*comment);
    other->Star = 0.5f;
    other->CreateTime = QStringLiteral("ab");
    other->Icon = QStringLiteral("http://127.0.0.1:1/face.png");
    cell->setComment(other);
    // Half a star hides the rating picture. The new Icon address replaces the default face.
    EXPECT_TRUE(cell->rateImg->isHidden());
    EXPECT_EQ(cell->commentTime->text(), QStringLiteral("ab"));
    EXPECT_EQ(UIImageViewKVWebCache::currentImageURL(cell->userHead), QUrl(other->Icon));

    // A reply of one line is 65 high; its time stays empty.
    auto reply = std::make_shared<Comment>(*comment);
    reply->Level = 2;
    // A level-2 reply is measured with calcHeightL2. For this one-line text the cell's frame and
    // heightFor both come to 65.
    reply->calcHeightL2();
    AppDetailCommentSubCell* sub = AppDetailCommentSubCell::loadFromLayout();
    window->addSubview(sub);
    sub->setComment(reply);
    EXPECT_DOUBLE_EQ(sub->frame().height(), 65);
    EXPECT_TRUE(sub->commentTime->text().isEmpty());
    EXPECT_EQ(AppDetailCommentSubCell::heightFor(*reply), 65);
}

TEST_F(DetailViews, IconRowsShowTheirOwnEntriesWhenReused) {
    struct Taps : AppRevieListCellViewDelegate {
        QList<int> apps, albums;
        void tapAppReviewListCellBtnOpenAnotherAppDetail(int tag) override { apps << tag; }
        void tapAppReviewListCellBtnOpenSubjectDetailVC(int tag) override { albums << tag; }
    } taps;
    const auto app = [](int id) {
        auto a = std::make_shared<AppInfoLite>();
        a->ID = id;
        a->iconUrl = QStringLiteral("http://127.0.0.1:1/icon/%1.png").arg(id);
        return a;
    };
    AppReviewListCell* row = AppReviewListCell::loadFromLayout(AppDetailRelateView::CompanyApps);
    window->addSubview(row);
    row->setDelegate(&taps);
    row->arrayApps = {app(1), app(2), app(3), app(4)};
    // Filling the row with four entries first means the second fill must hide slots that were
    // visible before.
    row->initCell(AppDetailRelateView::CompanyApps);
    // The same row for a list of two: the last two buttons and pictures go.
    row->arrayApps = {app(5), app(6)};
    row->initCell(AppDetailRelateView::CompanyApps);
    for (int tag : {1, 2}) EXPECT_FALSE(row->contentView()->viewWithTag(tag)->isHidden());
    for (int tag : {3, 4, 7, 8}) EXPECT_TRUE(row->contentView()->viewWithTag(tag)->isHidden()) << tag;
    // The second slot shows app 6's icon. The third slot's address is cleared, so app 3's old icon
    // does not stay behind.
    EXPECT_EQ(UIImageViewKVWebCache::currentImageURL(row->imgIconTwoApp), QUrl("http://127.0.0.1:1/icon/6.png"));
    EXPECT_TRUE(UIImageViewKVWebCache::currentImageURL(row->imgIconThreeApp).isEmpty());
    // The delegate receives the button's tag, 2, not the app's ID, 6.
    window->tap(centreOf(row->contentView()->viewWithTag(2)));
    EXPECT_EQ(taps.apps, QList<int>{2});

    AppReviewListCell* albums = AppReviewListCell::loadFromLayout(AppDetailRelateView::Subjects);
    window->addSubview(albums);
    // Placing the subjects row at y 200 keeps it clear of the first row, so a tap at its centre
    // reaches this row.
    albums->setFrame(QRectF(0, 200, 320, AppReviewListCell::kSubjectsHeight));
    albums->setDelegate(&taps);
    albums->arraySubjects = {std::make_shared<AppSubjects>()};
    albums->initCell(AppDetailRelateView::Subjects);
    // With one subject, tag 3 is shown and tag 4 is hidden, and tapping tag 3 reports 3.
    EXPECT_FALSE(albums->contentView()->viewWithTag(3)->isHidden());
    EXPECT_TRUE(albums->contentView()->viewWithTag(4)->isHidden());
    window->tap(centreOf(albums->contentView()->viewWithTag(3)));
    EXPECT_EQ(taps.albums, QList<int>{3});
}

}  // namespace
