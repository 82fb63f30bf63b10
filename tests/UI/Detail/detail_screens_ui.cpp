// Pictures of the detail screen as a person sees it: the three tabs, the address menu and the
// full-screen gallery, each checked for legible labels.
#include "DetailFixture.h"
#include "Model/AppDetailInfo.h"
#include "support/ScreenCheck.h"

namespace {

using namespace detailtest;

class DetailScreens : public DetailTest {
protected:
    // Lets the pictures the screen asks for arrive.
    void letPicturesArrive() {
        // The spin gives pending picture replies time to be delivered, and settle then runs frames
        // so the pictures that came in are drawn before the screen is checked.
        testsupport::spinFor(800);
        settle();
    }
};

TEST_F(DetailScreens, TheThreeTabs) {
    // Picks an app whose data fills every tab: company apps and subjects for the related tab, an
    // editor's recommendation for the description, and more than two comments. An id of 0 means no
    // app matched, which the next assertion stops on.
    const int id = findApp([](const QJsonObject& o) {
        return o.value("CompanyAppCount").toInt() > 0 && o.value("SubjectCount").toInt() > 0 &&
               !o.value("Recommend").toString().isEmpty() && o.value("CommentCount").toInt() > 2;
    });
    ASSERT_NE(id, 0);
    AppDetailViewController* d = openDetail(id);
    ASSERT_TRUE(d && d->bindApp());
    letPicturesArrive();
    EXPECT_TRUE(testsupport::screenIsLegible(window(), "detail", "description"));

    d->header()->setSelectedIndex(1);
    // Index 1 is the related tab. The wait ends once its request has ended, whatever the outcome,
    // and gives up after 8000 ms.
    ASSERT_TRUE(waitUntil([&] { return d->relateView()->requestEnded(); }, 8000));
    settle();
    letPicturesArrive();
    EXPECT_TRUE(testsupport::screenIsLegible(window(), "detail", "related"));

    d->header()->setSelectedIndex(2);
    // Both conditions are needed: the request must be over and rows must have come back, so the
    // picture shows real comments and not an empty list.
    ASSERT_TRUE(waitUntil([&] { return !d->commentView()->isRequesting() && !d->commentView()->commentData().isEmpty(); }, 8000));
    settle();
    letPicturesArrive();
    EXPECT_TRUE(testsupport::screenIsLegible(window(), "detail", "comments"));
    // Scrolled up, the header keeps its tab buttons in sight.
    d->commentView()->setContentOffset(QPointF(0, 120));
    settle();
    // With an offset of 120 the header sits at -100, its collapsed position. It cannot go lower,
    // so 100 of its 200 points stay visible and keep the tab buttons on screen.
    EXPECT_DOUBLE_EQ(d->header()->frame().y(), -100);
    EXPECT_TRUE(testsupport::screenIsLegible(window(), "detail", "comments-scrolled"));
}

TEST_F(DetailScreens, TheAddressMenuAndTheFullScreenGallery) {
    // App 1002 is expected to have download addresses, and tapping the download button lists three
    // of them.
    AppDetailViewController* d = openDetail(1002);
    ASSERT_TRUE(d && d->addressDownloaded());
    letPicturesArrive();
    tap(d->downloadButton());
    ASSERT_EQ(menuTitles().size(), 3);
    EXPECT_TRUE(testsupport::screenIsLegible(window(), "detail", "address-menu"));
    // The menu is closed first so it does not cover the gallery that is tapped next.
    ui::PopupMenu::dismissMenu();
    settle();

    UIGalleryView* gallery = d->header()->gallery();
    ASSERT_TRUE(gallery);
    ASSERT_TRUE(waitUntil([&] { return !gallery->pageImageView(0)->image().isNull(); }, 8000));
    // If the first item is a video, a tap on page 0 plays it instead of opening pictures, so the
    // first screenshot page is used. Each page is 320 wide, so page 1 starts at x 320.
    const int page = gallery->items().first()->isVideo() ? 1 : 0;
    gallery->itemsContainer()->setContentOffset(QPointF(320 * page, 0));
    gallery->itemTapped();
    settle(1200);
    UIMTGalleryView* full = nullptr;
    // The full-screen gallery is found among the window's subviews; if there were several, the
    // last one would be kept.
    for (ui::View* v : window()->subviews())
        if (auto* g = qobject_cast<UIMTGalleryView*>(v)) full = g;
    ASSERT_TRUE(full);
    letPicturesArrive();
    EXPECT_FALSE(full->pageViews().first()->image().isNull());
    EXPECT_TRUE(testsupport::screenIsLegible(window(), "detail", "gallery"));
    // A tap on the full-screen gallery closes it. The 1200 ms settle lets the closing run, after
    // which the status bar must be back.
    full->itemTapped();
    settle(1200);
    EXPECT_FALSE(ui::Application::shared().isStatusBarHidden());
}

}  // namespace
