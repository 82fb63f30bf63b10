#pragma once

#include <QtGlobal>

#include <functional>

namespace ui {
class NavigationController;
class ViewController;
}  // namespace ui

// What the widgets ask of the application shell, installed by it at start-up (the shell links the
// widgets, not the other way round). Unset hooks do nothing. Main thread only.
struct WidgetHooks {
    // MasterViewController::setTabBarVisibility(visible, animated).
    std::function<void(bool visible, bool animated)> setTabBarVisibility;
    // MasterViewController::showTabBarFor(screen, animated): the bar back for a screen coming into view,
    // unless one of its lists ends where the bar stands.
    std::function<void(ui::ViewController* screen, bool animated)> showTabBarFor;
    // MasterViewController::masterTabBarHeight(); unset counts 0.
    std::function<qreal()> tabBarHeight;
    // LeadingHelper::showLeadingWithType(type): the first-use guide of that kind, once.
    std::function<void(int type)> showLeading;
    // MasterViewController::showDownloadManagement().
    std::function<void()> showDownloadManagement;
    // MasterViewController::sharedMasterViewController(): the controller screens present modally from.
    std::function<ui::ViewController*()> masterViewController;
    // A new UIBottomNavigationController around root (the bar at the bottom, the shell's looks).
    std::function<ui::NavigationController*(ui::ViewController* root)> makeBottomNavigationController;
};

WidgetHooks& widgetHooks();
