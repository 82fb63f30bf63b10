#pragma once

#include <QString>
#include <QStringList>

namespace ui {
class View;
}

// UIView(Lottery): a tip panel, dark and rounded, with the application icon and a wrapped white text;
// at least 40 x 10 points. The caller places and owns it.
namespace UIViewLottery {
ui::View* tipView(const QString& text);
// The texts one per line.
ui::View* tipView(const QStringList& texts);
}  // namespace UIViewLottery
