#pragma once

#include <functional>

// What the widgets ask of the application shell, installed by it at start-up (the shell links the
// widgets, not the other way round). Unset hooks do nothing. Main thread only.
struct WidgetHooks {
    // MasterViewController::setTabBarVisibility(visible, animated).
    std::function<void(bool visible, bool animated)> setTabBarVisibility;
};

WidgetHooks& widgetHooks();
