/*
 * A navigation controller whose bar sits at the bottom of the screen. When its view loads, the bar
 * takes the shell's look, and every other subview is widened by the bar's height, starts at the
 * left edge and gets the application background, so the content runs on under the bar.
 */
#include "App/UIBottomNavigationController.h"

#include "App/ShellAppearance.h"
#include "App/ShellImages.h"

UIBottomNavigationController::UIBottomNavigationController(ui::ViewController* root) : ui::NavigationController(root) {
    setBarAtBottom(true);
}

UIBottomNavigationController::~UIBottomNavigationController() = default;

void UIBottomNavigationController::viewDidLoad() {
    ui::NavigationController::viewDidLoad();
    ui::NavigationBar* bar = navigationBar();
    shell_appearance::styleNavigationBar(bar);
    // The bar's height is read after styling. For example, a 44-high bar turns a 400-high content
    // frame into a 444-high one.
    const qreal barHeight = bar->frame().height();
    for (ui::View* subview : view()->subviews()) {
        if (subview == bar) continue;
        // The content takes the bar's room too: it reaches the screen bottom, under the bar.
        const QRectF frame = subview->frame();
        subview->setFrame(QRectF(0, frame.y(), frame.width(), frame.height() + barHeight));
        subview->setBackgroundImage(packageImage(QStringLiteral("appBackground-iphone")));
    }
}
