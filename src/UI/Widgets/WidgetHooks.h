#pragma once

#include <QtGlobal>

#include <functional>

// What the widgets ask of the application shell, installed by it at start-up (the shell links the
// widgets, not the other way round). Unset hooks do nothing. Main thread only.
struct WidgetHooks {
    // MasterViewController::setTabBarVisibility(visible, animated).
    std::function<void(bool visible, bool animated)> setTabBarVisibility;
    // MasterViewController::masterTabBarHeight(); unset counts 0.
    std::function<qreal()> tabBarHeight;
    // LeadingHelper::showLeadingWithType(type): the first-use guide of that kind, once.
    std::function<void(int type)> showLeading;
};

WidgetHooks& widgetHooks();
