#pragma once

#include <QFont>

namespace ui {

// The status strip's text font: base (the font the strip's painter starts with) at 12 pixels, bold.
QFont statusStripFont(QFont base);

// Resolves that font as the strip's first paint would (the font database's first use, the face), so that
// a caller with time to wait before the first frame can do it there instead of inside that frame.
void prepareStatusStripFont(const QFont& base);

}  // namespace ui
