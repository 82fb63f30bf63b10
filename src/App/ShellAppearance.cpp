/*
 * Keeps one navigation look for the whole process, set once and read by the shell; styling a bar
 * applies only its background image.
 */
#include "App/ShellAppearance.h"

#include "Platform/Ui/NavigationController.h"

namespace shell_appearance {

namespace {
NavigationLook& look() {
    static NavigationLook l;
    return l;
}
}  // namespace

const NavigationLook& navigationLook() { return look(); }

void setNavigationLook(const NavigationLook& l) { look() = l; }

void styleNavigationBar(ui::NavigationBar* bar) {
    if (!bar) return;
    // A null background image leaves the bar's own background as it is; a null bar changes
    // nothing.
    if (!look().background.isNull()) bar->setBackgroundImage(look().background);
}

}  // namespace shell_appearance
