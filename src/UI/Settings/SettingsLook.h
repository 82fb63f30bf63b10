#pragma once

#include <QColor>
#include <QObject>
#include <QString>

#include <functional>

namespace ui {
class NavigationItem;
class View;
}  // namespace ui

// The look the settings, feedback and about screens share: the standard back button with its title, a
// bold centred title label in the given colour and the tiled background picture.
namespace settingslook {

inline const QColor kOrange(255, 127, 0);

void setUpBar(ui::NavigationItem* item, const QObject* target, std::function<void()> back,
              const QString& backTitle, const QString& title, const QColor& titleColor);
void setBackground(ui::View* view);

}  // namespace settingslook
