#pragma once

#include "Platform/Ui/Image.h"

#include <QColor>

namespace ui::popuplook {

// Pictures the alert and the action sheet draw their buttons with: a glassy rounded plate in the
// given fill, stretchable, made once per look.
enum class Plate { AlertButton, AlertCancel, SheetButton, SheetDestructive, SheetCancel };
Image plate(Plate kind, bool pressed);

}  // namespace ui::popuplook
