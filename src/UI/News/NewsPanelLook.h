#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

#include "Platform/Ui/Button.h"
#include "Platform/Ui/View.h"

// The common look of the article screen's two sliding panels.
namespace newspanel {

inline const QColor kTitleColor(0x33, 0x33, 0x33);
inline const QColor kLineColor(0xc8, 0xc8, 0xc8);
inline const QColor kOrange(0xfe, 0x89, 0x00);

// A light panel with a line along its top edge.
void stylePanel(ui::View* panel);
// A bar button: orange with white text when `primary`, else white with dark text.
ui::Button* barButton(const QRectF& frame, const QString& title, bool primary);

}  // namespace newspanel
