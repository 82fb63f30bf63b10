#pragma once

#include <QString>

namespace ui {
class Label;
}

// The bar look the activity screens share with the settings screens: a clear 100 x 35 title label in a
// bold system font of 20, centred, white.
ui::Label* activityTitleLabel(const QString& text);
