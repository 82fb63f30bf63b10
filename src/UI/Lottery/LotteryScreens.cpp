/*
 * Registers the lottery's present and dismiss callbacks with LotteryCenter. Presenting builds a
 * full-screen navigation stack with no bar. It remembers the stack and its presenter in two
 * function-local static weak pointers, then presents without animation. Dismissing clears both
 * pointers before it dismisses, so a second dismiss only runs the completion. rootViewController
 * picks the guide the first time and the prize board after that.
 */
#include "UI/Lottery/LotteryScreens.h"

#include <QPointer>

#include "Lottery/LotteryCenter.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/NavigationController.h"
#include "Platform/Ui/Window.h"
#include "UI/Lottery/GuideBannerViewController.h"
#include "UI/Lottery/LotteryPanelViewController.h"
#include "UI/Widgets/StringTable.h"

namespace {

QPointer<ui::NavigationController>& presentedStack() {
    static QPointer<ui::NavigationController> stack;
    return stack;
}

QPointer<ui::ViewController>& stackPresenter() {
    static QPointer<ui::ViewController> presenter;
    return presenter;
}

ui::ViewController* keyWindowRoot() {
    ui::Window* window = ui::Application::shared().keyWindow();
    return window ? window->rootViewController() : nullptr;
}

}  // namespace

void installLotteryScreens(std::function<ui::ViewController*()> presenter) {
    auto present = [presenter](LotteryCenter& center) {
        // The injected presenter wins; with none given, the key window's root controller presents.
        ui::ViewController* root = presenter ? presenter() : keyWindowRoot();
        if (!root) {
            // With no presenter found, the center is told the lottery did not appear and nothing
            // is built.
            center.setDidAppearLottery(false);
            return;
        }
        auto* nav = new ui::NavigationController(lottery_screens::rootViewController());
        nav->setNavigationBarHidden(true);
        // The screens hide the status bar and lay themselves out on the whole screen.
        nav->setWantsFullScreenLayout(true);
        nav->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
        presentedStack() = nav;
        stackPresenter() = root;
        root->presentViewController(nav, false);
    };
    auto dismiss = [](std::function<void()> completion) {
        ui::NavigationController* nav = presentedStack().data();
        ui::ViewController* presenter = stackPresenter().data();
        // Cleared first, so presentedNavigationController returns null as soon as dismissal
        // begins, and a repeated dismiss falls through to the completion.
        presentedStack().clear();
        stackPresenter().clear();
        if (nav && nav->presentingViewController()) {
            nav->presentingViewController()->dismissViewController(false, std::move(completion));
        } else if (nav && presenter) {
            // Asked before it ever showed: the presenter drops the waiting presentation.
            presenter->dismissViewController(false, std::move(completion));
        } else if (completion) {
            completion();
        }
    };
    LotteryCenter::setLotteryScreens(std::move(present), std::move(dismiss));
}

namespace lottery_screens {

ui::ViewController* rootViewController() {
    LotteryCenter& center = LotteryCenter::instance();
    if (center.hasGuided()) return new LotteryPanelViewController();
    // The flag is set when the guide is built, so even a guide that is never shown is not offered
    // again.
    center.setHasGuided(true);
    return new GuideBannerViewController();
}

ui::NavigationController* presentedNavigationController() { return presentedStack().data(); }

QString formatWithNumber(const QString& key, int number) {
    QString text = localizedString(key);
    // Every "%d" is replaced, e.g. "rank %d" with 7 gives "rank 7"; any other format markers stay
    // as written.
    return text.replace(QStringLiteral("%d"), QString::number(number));
}

}  // namespace lottery_screens
