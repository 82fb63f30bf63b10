#pragma once

#include <QColor>

#include "Platform/Ui/Image.h"

namespace ui {
class NavigationBar;
}

// The global look of the bars that the application delegate sets at launch; the navigation controllers
// the shell makes take it when they are made.
namespace shell_appearance {

struct NavigationLook {
    ui::Image background;        // default bar metrics
    QColor titleColor;           // title text
    ui::Image buttonBackground;  // bar buttons, normal state, and the back button
};

const NavigationLook& navigationLook();
void setNavigationLook(const NavigationLook& look);
// Applies the look to a bar (background; the kit draws titles and buttons in its own style).
void styleNavigationBar(ui::NavigationBar* bar);

}  // namespace shell_appearance
