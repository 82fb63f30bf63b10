// Loading masks, failure views, overlays, the busy panel and the three-dot indicator.
#include <gtest/gtest.h>

#include "Platform/Ui/Button.h"
#include "Platform/Ui/Image.h"
#include "Platform/Ui/ScrollView.h"
#include "Platform/Ui/ViewController.h"
#include "UI/Widgets/HUDView.h"
#include "UI/Widgets/NetWorkWorkingView.h"
#include "UI/Widgets/NetworkFailureView.h"
#include "UI/Widgets/UICustomAlertView.h"
#include "UI/Widgets/UITLoadingMaskView.h"
#include "UI/Widgets/ViewExtensions.h"
#include "WidgetsFixture.h"
#include "support/ScreenCheck.h"

namespace {

using widgetstest::WidgetsTest;

class MaskTest : public WidgetsTest {
protected:
    void SetUp() override {
        WidgetsTest::SetUp();
        screen = new ui::View(QRectF(0, 20, 320, 460));
        screen->setBackgroundColor(Qt::white);
        window->addSubview(screen);
        list = new ui::View(screen->bounds());
        screen->addSubview(list);
    }
    ui::View* screen = nullptr;
    ui::View* list = nullptr;
};

TEST_F(MaskTest, TheListMaskShowsInFrontAnimatingAndHidesBehind) {
    auto* mask = new UITLoadingMaskView(screen->bounds(), QStringLiteral("not shown"));
    screen->addSubview(mask);
    YLoadingView* loading = mask->loadingView();
    EXPECT_TRUE(loading->isAninal());   // started at once
    EXPECT_EQ(loading->arrImages().size(), 45);
    EXPECT_TRUE(loading->prompt()->text().isEmpty());
    EXPECT_FALSE(mask->backgroundImage().isNull());

    mask->hide();
    EXPECT_TRUE(mask->isHidden());
    EXPECT_FALSE(loading->isAninal());
    EXPECT_TRUE(loading->arrImages().isEmpty()) << "a stopped animation holds no frames";
    EXPECT_TRUE(loading->animalView()->animationImages().isEmpty());
    EXPECT_TRUE(UIViewHierarchy::isAtBack(mask));

    mask->show();
    EXPECT_FALSE(mask->isHidden());
    EXPECT_TRUE(loading->isAninal());
    EXPECT_EQ(loading->animalView()->animationImages().size(), 45);
    EXPECT_TRUE(UIViewHierarchy::isInFront(mask));
    EXPECT_FALSE(loading->animalView()->isHidden());
    EXPECT_TRUE(loading->notWorkView()->isHidden());

    EXPECT_TRUE(testsupport::screenIsLegible(&*window, QStringLiteral("widgets"), QStringLiteral("loading_mask")));
}

TEST_F(MaskTest, AMaskMadeOfflineShowsTheNoNetworkPictureUntilTheNextStartAfterTheNetworkReturns) {
    setNetwork(platform::NetworkStatus::NotReachable);
    auto* mask = new UITLoadingMaskView(screen->bounds());
    screen->addSubview(mask);
    YLoadingView* loading = mask->loadingView();
    EXPECT_FALSE(loading->notWorkView()->isHidden());
    EXPECT_TRUE(loading->animalView()->isHidden());
    EXPECT_FALSE(loading->isAninal());

    setNetwork(platform::NetworkStatus::ReachableViaWiFi);
    EXPECT_FALSE(loading->notWorkView()->isHidden());   // unchanged until the next start or stop
    mask->show();
    EXPECT_TRUE(loading->notWorkView()->isHidden());
    EXPECT_TRUE(loading->isAninal());
}

TEST_F(MaskTest, TheLoadingPromptWrapsOntoTwoLinesUnderTheAnimation) {
    YLoadingView view(QRectF(0, 0, 320, 400));
    const QRectF anim = view.animalView()->frame();
    EXPECT_EQ(anim, QRectF(137, 177, 46, 46));
    const QRectF prompt = view.prompt()->frame();
    EXPECT_EQ(prompt.top(), anim.bottom() + 5);
    EXPECT_NEAR(prompt.center().x(), 160, 0.5);
    EXPECT_EQ(view.prompt()->visibleLines().size(), 2);
}

TEST_F(MaskTest, TheDetailMaskCoversOrCentresItsContentAndRetries) {
    auto* mask = new UITHUDLoadingMaskView();
    screen->addSubview(mask);
    int retries = 0;

    mask->showFailedOrNotHUD(false);
    EXPECT_EQ(mask->frame(), QRectF(0, 0, 320, 460));
    EXPECT_FALSE(mask->loadingView()->isHidden());
    EXPECT_TRUE(mask->failedView()->isHidden());
    EXPECT_EQ(mask->loadingView()->frame().topLeft(), QPointF(160, 230));   // an empty view at the centre
    EXPECT_EQ(mask->loadingView()->prompt()->text(), QStringLiteral("正在加载...."));

    mask->showFailedOrNot(true);
    const QSizeF panel(FailedView::kWidth, FailedView::kHeight);
    EXPECT_EQ(mask->frame(), QRectF(QPointF((320 - panel.width()) / 2, (460 - panel.height()) / 2), panel));
    EXPECT_EQ(mask->failedView()->frame(), QRectF(QPointF(0, 0), panel));
    EXPECT_FALSE(mask->failedView()->isHidden());
    EXPECT_TRUE(mask->loadingView()->isHidden());

    ui::Button* retry = mask->failedView()->retryButton;
    window->tap(retry->convertPointToView(retry->bounds().center(), nullptr));   // no block yet: nothing
    mask->setRetryBlock([&] { ++retries; });
    window->tap(retry->convertPointToView(retry->bounds().center(), nullptr));
    EXPECT_EQ(retries, 1);

    mask->setContentTransparent(false);
    EXPECT_EQ(mask->failedView()->backgroundColor(), QColor::fromRgbF(0.1, 0.1, 0.1, 0.9));
    EXPECT_TRUE(testsupport::screenIsLegible(&*window, QStringLiteral("widgets"), QStringLiteral("detail_mask_failed")));

    mask->hide();
    EXPECT_TRUE(mask->isHidden());
    EXPECT_FALSE(mask->loadingView()->isAninal());
}

class Reloader : public NetworkFailureDelegate {
public:
    int reloads = 0;
    void reload() override { ++reloads; }
};

TEST_F(MaskTest, TheNoNetworkPageReloadsThroughItsDelegate) {
    auto* page = new NetworkFailureView(screen->bounds());
    screen->addSubview(page);
    EXPECT_EQ(page->promptView()->frame(), QRectF(160 - 54, (460 - 111 - 61) / 2.0 - 20, 108, 111));
    ui::Button* reload = page->reloadButton();
    window->tap(reload->convertPointToView(reload->bounds().center(), nullptr));   // no delegate: nothing
    Reloader delegate;
    page->setDelegate(&delegate);
    window->tap(reload->convertPointToView(reload->bounds().center(), nullptr));
    EXPECT_EQ(delegate.reloads, 1);
    page->hide();
    EXPECT_TRUE(page->isHidden());
    EXPECT_TRUE(UIViewHierarchy::isAtBack(page));
    page->show();
    EXPECT_TRUE(UIViewHierarchy::isInFront(page));
}

TEST_F(MaskTest, AnOverlayCentresASmallPictureScrollsALargeOneAndClosesOnATap) {
    QImage small(100, 80, QImage::Format_ARGB32);
    small.fill(Qt::red);
    HUDView* hud = HUDView::ShowHUDWithImage(ui::Image(small), window.get(), false, 0.5, true);
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(hud->superview(), window.get());
    EXPECT_EQ(hud->frame(), QRectF(0, 20, 320, 480));   // below the status bar of the key window
    EXPECT_EQ(hud->contentView()->frame(), QRectF(110, 200, 100, 80));
    EXPECT_TRUE(hud->closeButton()->isHidden());
    EXPECT_NEAR(hud->backgroundColor().alphaF(), 0.5, 1e-3);
    QPointer<HUDView> weak(hud);
    window->tap({30, 400});
    EXPECT_EQ(hud->superview(), nullptr);

    QImage tall(200, 1000, QImage::Format_ARGB32);
    tall.fill(Qt::blue);
    HUDView* guide = HUDView::ShowHUDWithImage(ui::Image(tall), window.get(), true, 0, true, false);
    EXPECT_EQ(guide->frame().y(), 0);
    auto* scroller = qobject_cast<ui::ScrollView*>(guide->contentView()->superview());
    ASSERT_NE(scroller, nullptr);
    EXPECT_EQ(scroller->contentSize(), QSizeF(320, 1000));
    EXPECT_EQ(guide->contentView()->frame(), QRectF(60, 0, 200, 1000));
    EXPECT_FALSE(guide->closeButton()->isHidden());
    EXPECT_EQ(guide->closeButton()->frame().topLeft(), QPointF(320 - 10 - 30, 30));
}

TEST_F(MaskTest, TheBusyPanelShowsOnceAndHidesAtOnce) {
    UIShowBusyView::hide();   // before any show: nothing
    EXPECT_EQ(UIShowBusyView::sharedBusyView(), nullptr);

    UIShowBusyView::showMessage(QStringLiteral("正在提交..."));
    UIShowBusyView* panel = UIShowBusyView::sharedBusyView();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->superview(), window->overlayLevel());
    EXPECT_TRUE(panel->spinner()->isAnimating());
    EXPECT_EQ(panel->descriptionLabel()->text(), QStringLiteral("正在提交..."));
    advance(400);
    EXPECT_EQ(panel->alpha(), 1);
    EXPECT_EQ(panel->presentationAlpha(), 1);

    UIShowBusyView::show();   // already shown: no second zoom
    EXPECT_EQ(panel->presentationAlpha(), 1);
    EXPECT_EQ(UIShowBusyView::sharedBusyView(), panel);

    UIShowBusyView::hide();
    EXPECT_EQ(panel->superview(), nullptr);
    EXPECT_TRUE(panel->descriptionLabel()->text().isEmpty());
    UIShowBusyView::show();
    EXPECT_EQ(UIShowBusyView::sharedBusyView(), panel);
    EXPECT_EQ(panel->superview(), window->overlayLevel());
}

// A screen that shows the busy panel as it is about to appear (a round started before the screen is in the
// window): presented over the window's root, it must not cover the panel.
class BusyOnAppearController : public ui::ViewController {
public:
    ui::Button* button = nullptr;
    int taps = 0;

protected:
    void viewDidLoad() override {
        view()->setBackgroundColor(Qt::red);
        button = new ui::Button(view()->bounds());
        button->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control*) { ++taps; });
        view()->addSubview(button);
    }
    void viewWillAppear(bool animated) override {
        ui::ViewController::viewWillAppear(animated);
        UIShowBusyView::show();
    }
};

TEST_F(MaskTest, TheBusyPanelStaysInFrontOfAScreenThatEntersTheWindowAfterIt) {
    auto* root = new ui::ViewController();
    window->setRootViewController(root);
    auto* modal = new BusyOnAppearController();
    root->presentViewController(modal, false);
    advance(400);
    UIShowBusyView* panel = UIShowBusyView::sharedBusyView();
    ASSERT_TRUE(panel && panel->window());
    ASSERT_EQ(modal->view()->window(), window.get());

    // Left of the spinner, inside the panel's rounded square: the grey panel over the red screen.
    const QPointF inPanel = panel->centerMaskView()->convertPointToView(QPointF(15, 50), nullptr);
    const QImage shown = window->snapshot();
    const QColor pixel = shown.pixelColor((inPanel * window->screenScale()).toPoint());
    EXPECT_GT(pixel.green(), 60) << "the screen covers the panel: " << pixel.name().toStdString();
    EXPECT_LT(pixel.red(), 200) << pixel.name().toStdString();

    // The panel takes the tap, the screen under it none.
    window->tap(inPanel);
    EXPECT_EQ(modal->taps, 0);
    EXPECT_TRUE(testsupport::screenIsLegible(&*window, QStringLiteral("widgets"), QStringLiteral("busy_over_screen")));

    UIShowBusyView::hide();
    EXPECT_EQ(panel->superview(), nullptr);
    window->tap(inPanel);
    EXPECT_EQ(modal->taps, 1);
}

TEST_F(MaskTest, AnAutoHidingAlertLeavesASecondAfterItsZoom) {
    QPointer<UICustomAlertView> alert = UICustomAlertView::showAlert(QStringLiteral("已复制"), true);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->superview(), window->overlayLevel());
    EXPECT_EQ(alert->centerMaskView()->frame(), QRectF(110, 190, 100, 100));
    advance(1000);
    EXPECT_EQ(alert->superview(), window->overlayLevel());
    advance(300);
    EXPECT_EQ(alert->superview(), nullptr);
}

// The dots light 0, 1, 2, 0 ... every 0.2 s while shown; hidden, they stand still.
TEST_F(WidgetsTest, TheThreeDotIndicatorCyclesWhileShownAndPausesWhileHidden) {
    auto* dots = new NetWorkWorkingView(QRectF(0, 0, 320, 40));
    window->addSubview(dots);
    EXPECT_TRUE(dots->isHidden());
    EXPECT_TRUE(dots->timer().isPaused());
    dots->show();
    EXPECT_EQ(dots->netWorkLoading()->currentPage(), 0);
    // Resuming makes the timer due at once, then it keeps its period.
    advance(1);
    QList<int> lit{dots->netWorkLoading()->currentPage()};
    for (int i = 0; i < 4; ++i) {
        advance(NetWorkWorkingView::kIntervalMs);
        lit << dots->netWorkLoading()->currentPage();
    }
    EXPECT_EQ(lit, (QList<int>{1, 2, 0, 1, 2}));
    dots->setHidden(true);
    EXPECT_TRUE(dots->timer().isPaused());
    const int at = dots->netWorkLoading()->currentPage();
    advance(1000);
    EXPECT_EQ(dots->netWorkLoading()->currentPage(), at);
}

}  // namespace
