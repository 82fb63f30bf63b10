#pragma once

#include "Platform/Ui/NavigationController.h"

#include <QObject>
#include <QString>

#include <functional>

// The standard back button of the navigation bar: a 50 x 30 button on "app_navigation_back_button_bg"
// with the title ("返回" when none is given); a tap runs backButtonTaped, never after the target is gone.
ui::BarButtonItem* backBarButtonItem(const QObject* target, std::function<void()> backButtonTaped,
                                     const QString& title = QString());
