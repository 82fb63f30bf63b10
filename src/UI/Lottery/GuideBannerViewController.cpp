/*
 * Builds the lottery guide as a horizontally paging scroll view of six screen-wide picture pages
 * with a page control under them, and acts as that scroll view's delegate. Every scroll callback
 * works out from the content offset which pages overlap the screen and hands them to holdPictures,
 * which loads or drops their pictures. Once the offset passes half way onto the last page, the
 * delegate is detached and a short timer calls startPlay. startPlay either reopens the lottery
 * through LotteryCenter or pops the guide.
 */
#include "UI/Lottery/GuideBannerViewController.h"

#include "Lottery/LotteryCenter.h"
#include "Platform/Core/MainThread.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/ImageView.h"
#include "Platform/Ui/NavigationController.h"
#include "Platform/Ui/PageControl.h"
#include "Platform/Ui/Window.h"

#include <cmath>

namespace {

// Pause between reaching the last page and ending the guide.
constexpr int kStartDelayMs = 200;

}  // namespace

GuideBannerViewController::GuideBannerViewController() {
    YOQUEL_ASSERT_MAIN_THREAD();
}

GuideBannerViewController::~GuideBannerViewController() {
    // The scroll view is held by a QPointer and may outlive this controller, so it must stop
    // calling back into it.
    if (contentScrollView_) contentScrollView_->setDelegate(nullptr);
}

void GuideBannerViewController::viewDidLoad() {
    const QSizeF screen = ui::Window::mainScreenSize();
    const qreal w = screen.width();
    const qreal h = screen.height();
    ui::View* root = view();
    root->setBackgroundColor(Qt::white);

    auto* pages = new ui::ScrollView(QRectF(0, 0, w, h));
    pages->setPagingEnabled(true);
    pages->setDirectionalLockEnabled(true);
    pages->setShowsHorizontalScrollIndicator(false);
    pages->setShowsVerticalScrollIndicator(false);
    pages->setBounces(false);
    pages->setDelegate(this);
    pictures_.clear();
    for (int i = 0; i < kPageCount; ++i) {
        // Page i sits one screen width further right, e.g. with w = 320 page 2 starts at x = 640.
        auto* page = new ui::ImageView(QRectF(i * w, 0, w, h));
        page->setContentMode(ui::ContentMode::Center);
        pages->addSubview(page);
        pictures_ << page;
    }
    // Six screens wide, e.g. 1920 for w = 320, which is what paging steps through.
    pages->setContentSize(QSizeF(kPageCount * w, pages->frame().height()));
    root->addSubview(pages);
    contentScrollView_ = pages;

    auto* control = new ui::PageControl(QRectF(0, h - 20, w, 20));
    control->setNumberOfPages(kPageCount);
    control->setBackgroundColor(Qt::transparent);
    root->addSubview(control);
    pageControl_ = control;
    // At load only page 0 gets its picture and all others stay empty.
    holdPictures(0, 0, true);
}

// Six full-screen pictures decoded would hold about 15 MiB for as long as the guide is open, so a page
// holds its picture only while it shows: at rest the page on show, while a finger drags also its
// neighbours (read as the drag begins, before they come into view).
void GuideBannerViewController::holdPictures(int first, int last, bool releaseOthers) {
    const qreal h = ui::Window::mainScreenSize().height();
    // Screens taller than 480 use the taller picture set; files are numbered from 1, so page 0
    // loads number 1.
    const QString name = h > 480 ? QStringLiteral("game_guide-568h_%1.png") : QStringLiteral("game_guide_%1.png");
    for (int i = 0; i < pictures_.size(); ++i) {
        ui::ImageView* page = pictures_[i];
        if (!page) continue;
        // Indices outside 0..5, such as first - 1 = -1 from a drag on page 0, simply match no
        // page, so callers need not clamp.
        if (i >= first && i <= last) {
            // A picture already held is kept, so the many calls made while scrolling do not reload
            // it.
            if (page->image().isNull()) page->setImage(ui::Image::named(name.arg(i + 1)));
        } else if (releaseOthers && !page->image().isNull()) {
            page->setImage(ui::Image());
        }
    }
}

std::pair<int, int> GuideBannerViewController::pagesOnShow() const {
    const qreal w = ui::Window::mainScreenSize().width();
    const qreal x = contentScrollView_ ? contentScrollView_->contentOffset().x() : 0;
    if (w <= 0) return {0, 0};
    // Floor and ceil give the one or two pages overlapping the screen, e.g. x = 480, w = 320 gives
    // 1.5, so pages 1 and 2; at rest x = 640 gives 2 and 2.
    return {int(std::floor(x / w)), int(std::ceil(x / w))};
}

void GuideBannerViewController::scrollViewWillBeginDragging(ui::ScrollView* scrollView) {
    Q_UNUSED(scrollView);
    const auto [first, last] = pagesOnShow();
    holdPictures(first - 1, last + 1, false);
}

void GuideBannerViewController::scrollViewDidEndDragging(ui::ScrollView* scrollView, bool willDecelerate) {
    Q_UNUSED(scrollView);
    // When the view still decelerates, scrollViewDidEndDecelerating does the release once it
    // stops.
    if (willDecelerate) return;
    const auto [first, last] = pagesOnShow();
    holdPictures(first, last, true);
}

void GuideBannerViewController::scrollViewDidEndDecelerating(ui::ScrollView* scrollView) {
    Q_UNUSED(scrollView);
    const auto [first, last] = pagesOnShow();
    holdPictures(first, last, true);
}

void GuideBannerViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    ui::Application::shared().setStatusBarHidden(true);
}

void GuideBannerViewController::scrollViewDidScroll(ui::ScrollView* scrollView) {
    const qreal width = scrollView->frame().width();
    if (width <= 0) return;
    const qreal x = scrollView->contentOffset().x();
    const auto [first, last] = pagesOnShow();
    // Nothing is released mid-scroll, so the neighbours loaded as the drag began stay ready.
    holdPictures(first, last, false);
    // Truncates, e.g. x = 480, w = 320 shows page 1 until the offset reaches 640.
    if (pageControl_) pageControl_->setCurrentPage(int(x / width));
    const qreal screenWidth = ui::Window::mainScreenSize().width();
    // The threshold is the content width minus 1.5 screens, e.g. 1920 - 480 = 1440 for w = 320,
    // half way from page 4 to page 5.
    if (x >= scrollView->contentSize().width() - 1.5 * screenWidth) {
        // Half way onto the last page: the guide has been read; it ends once.
        scrollView->setDelegate(nullptr);
        startTimer_.start(kStartDelayMs, false, [this] { startPlay(nullptr); });
    }
}

void GuideBannerViewController::startPlay(QObject* sender) {
    Q_UNUSED(sender);
    ui::NavigationController* nav = navigationController();
    if (!nav) return;
    // Only controller in the stack, so there is nothing to pop back to.
    if (nav->viewControllers().size() == 1 && nav->viewControllers().first() == this) {
        // The guide was the lottery's root: open the lottery again, now at the prize board.
        LotteryCenter::disappearLottery([] { LotteryCenter::appearLottery(); });
    } else {
        // Pushed over another screen: go back to it without animation.
        nav->popViewController(false);
    }
}

void GuideBannerViewController::quit(QObject* sender) {
    Q_UNUSED(sender);
    LotteryCenter::disappearLottery();
}
