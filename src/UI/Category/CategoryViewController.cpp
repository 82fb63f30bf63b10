/*
 * Builds the category tab. A root controller adds, on its first appearance, a view holding a
 * three-title segmented bar over a paging strip with the all-apps, album and favourites pages side
 * by side. The bar and the strip keep each other in step: a bar tap scrolls the strip and a
 * settled swipe selects the bar segment. Both record the shown page and ask for that page's
 * first-use guide. The newest root is kept in a static weak pointer, which the menu getters and
 * pushOnTab go through.
 */
#include "UI/Category/CategoryViewController.h"

#include "Model/Category.h"
#include "Platform/Ui/Animation.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/NavigationController.h"
#include "Platform/Ui/Window.h"
#include "UI/Category/Album/CategoryAlbumVC.h"
#include "UI/Category/CategoryAppVC.h"
#include "UI/Category/CategoryFavorite.h"
#include "Service/SharedFunctions.h"
#include "UI/Widgets/UISegmentedBar.h"
#include "UI/Widgets/WidgetHooks.h"

namespace {

// QPointer clears itself when the root is destroyed, so sharedMe then builds a new one.
QPointer<CategoryViewController>& sharedRoot() {
    static QPointer<CategoryViewController> root;
    return root;
}

void showLeading(int type) {
    if (widgetHooks().showLeading)
        widgetHooks().showLeading(type);
}

qreal statusBarHeight() {
    return ui::Application::shared().isStatusBarHidden() ? 0 : ui::kStatusBarHeight;
}

}  // namespace

// ---- CategoryView_iPhone ----

CategoryView_iPhone::CategoryView_iPhone(const QRectF& frame) : ui::View(frame) {
    setBackgroundColor(Qt::transparent);
    segmentedBar_ = new UISegmentedBar(QStringList{QStringLiteral("全部应用"), QStringLiteral("合辑"), QStringLiteral("收藏")});
    // Dark titles: the tab's background is light.
    segmentedBar_->setTextColor(colorFromHexString(QStringLiteral("2E3E3E")));
    segmentedBar_->layoutItems();
    const QRectF barFrame = segmentedBar_->frame();
    // Centres the bar horizontally, 10 points from the top, keeping its laid-out size.
    segmentedBar_->setFrame(QRectF((ui::kScreenWidth - barFrame.width()) / 2, 10, barFrame.width(), barFrame.height()));
    segmentedBar_->setSelectedSegmentIndex(0);
    addSubview(segmentedBar_);

    const qreal screenHeight = ui::Window::mainScreenSize().height();
    // The strip starts 20 points below the bar's height and is the screen height less the status
    // bar and 50 points: a 568 screen with a 20-point status bar gives 498.
    scrollView_ = new ui::ScrollView(
        QRectF(0, barFrame.height() + 20, ui::kScreenWidth, screenHeight - statusBarHeight() - 50));
    scrollView_->setBackgroundColor(Qt::transparent);
    scrollView_->setPagingEnabled(true);
    scrollView_->setShowsHorizontalScrollIndicator(false);
    scrollView_->setShowsVerticalScrollIndicator(false);
    scrollView_->setDelegate(this);
    addSubview(scrollView_);

    // Each page is the strip's size, placed 0, 1 and 2 widths across, so the content is three
    // widths wide.
    const QRectF page = scrollView_->bounds();
    categoryApp_ = std::make_unique<CategoryAppVC>();
    categoryApp_->view()->setFrame(page);
    scrollView_->addSubview(categoryApp_->view());
    categoryAlbum_ = std::make_unique<CategoryAlbumVC>();
    categoryAlbum_->view()->setFrame(page.translated(page.width(), 0));
    scrollView_->addSubview(categoryAlbum_->view());
    categoryFavorite_ = new CategoryFavorite(page.translated(page.width() * 2, 0));
    scrollView_->addSubview(categoryFavorite_);
    scrollView_->setContentSize(QSizeF(page.width() * 3, page.height()));

    // The weak pointer guards both the tap handler and the animation block it starts against the
    // view being gone.
    QPointer<CategoryView_iPhone> self(this);
    segmentedBar_->setSelectionChangedBlock([self](int index, UISegmentedBar*) {
        if (!self)
            return;
        ui::animate(0.35, [self, index] {
            if (!self)
                return;
            ui::performWithoutAnimation([&] {
                self->scrollView_->setContentOffset(QPointF(self->scrollView_->bounds().width() * index, 0));
            });
            if (self->categoryFavorite_)
                self->categoryFavorite_->tableViewCellResumeNormal();
        });
        // pageShown runs right away, before the animation block, so shownPage_ already holds the
        // tapped page.
        self->pageShown(index);
    });
    showLeading(0);
}

CategoryView_iPhone::~CategoryView_iPhone() {
    // Clearing the delegate stops the strip from calling back into this view once it is destroyed.
    if (scrollView_)
        scrollView_->setDelegate(nullptr);
}

// Pages 0 and 1 ask for the guide of their own number, and page 2 asks the favourites page, which
// shows one only when topics are followed. Any other value just updates shownPage_.
void CategoryView_iPhone::pageShown(int page) {
    shownPage_ = page;
    if (page == 2) {
        if (categoryFavorite_)
            categoryFavorite_->tryShowLeading();
    } else if (page == 0 || page == 1) {
        showLeading(page);
    }
}

void CategoryView_iPhone::scrollViewDidEndDecelerating(ui::ScrollView* scrollView) {
    const qreal width = scrollView->bounds().width();
    if (width <= 0)
        return;
    // The page is the offset divided by the width, truncated and clamped to 0..2: a width of 320
    // and an offset of 655 give page 2.
    const int page = std::clamp(int(scrollView->contentOffset().x() / width), 0, 2);
    // The strip also settles after a touch that moved nothing (a long press on a favourites row): only a
    // page change counts as a swipe.
    if (page == shownPage_)
        return;
    segmentedBar_->setSelectedSegmentIndex(page);
    if (categoryFavorite_)
        categoryFavorite_->tableViewCellResumeNormal();
    pageShown(page);
}

// ---- CategoryViewController ----

// The newest root is the tab's (the shell makes one per tab window).
CategoryViewController::CategoryViewController() { sharedRoot() = this; }

CategoryViewController::~CategoryViewController() = default;

// Builds a root when none is alive, so the menu getters below always reach a controller.
CategoryViewController* CategoryViewController::sharedMe() {
    if (!sharedRoot())
        sharedRoot() = new CategoryViewController();
    return sharedRoot();
}

QList<std::shared_ptr<AppCategory>>& CategoryViewController::getGameCategorys() {
    return sharedMe()->gameCategorys_;
}

QList<std::shared_ptr<AppCategory>>& CategoryViewController::getSoftCategorys() {
    return sharedMe()->softCategorys_;
}

void CategoryViewController::pushOnTab(ui::ViewController* screen) {
    if (!screen)
        return;
    // Uses only the current root and never creates one. Without a navigation controller, the
    // screen is handed to releaseLater instead of being pushed.
    ui::NavigationController* nav = sharedRoot() ? sharedRoot()->navigationController() : nullptr;
    if (!nav) {
        ui::ViewController::releaseLater(screen);
        return;
    }
    nav->pushViewController(screen, true);
}

void CategoryViewController::viewDidLoad() {
    if (ui::NavigationController* nav = navigationController())
        nav->setNavigationBarHidden(true);
}

void CategoryViewController::viewWillAppear(bool animated) {
    // The bar is hidden each time the tab appears, and viewWillDisappear shows it again for
    // whatever screen comes next.
    if (ui::NavigationController* nav = navigationController())
        nav->setNavigationBarHidden(true, animated);
    // The shell loads every tab's root view when it builds the tab window; the pages (their requests and
    // the first-use guide over the window) wait until the tab is first shown.
    if (!categoryView_) {
        categoryView_ = new CategoryView_iPhone(view()->bounds());
        view()->addSubview(categoryView_);
    }
}

void CategoryViewController::viewWillDisappear(bool animated) {
    if (ui::NavigationController* nav = navigationController())
        nav->setNavigationBarHidden(false, animated);
}
