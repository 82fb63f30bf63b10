#pragma once

#include <QFont>
#include <QSizeF>
#include <QString>

// Text measuring shared by the records (comment heights) and the view kit (labels, cells).
//
// One fixed CJK face, WenQuanYi Micro Hei, stands for the platform's system font, so measured heights do not
// depend on which fonts a machine has. It is loaded once from the application's resources (fonts/) or, when
// they hold none, from the system's copy.
//
// Units: one point is one unit of the scene. Fonts made here are pixel-sized with pixel size == point size,
// so they measure and draw the same at any screen resolution. A point size with a fraction is rounded to the
// nearest whole point (pixel sizes are whole numbers). A font given in points is measured as if its point
// size were its pixel size.
//
// Measuring needs a QGuiApplication (the font database lives there); without one every text measures (0, 0).
namespace platform::text {

// Family name of the face that stands for the system font ("WenQuanYi Micro Hei").
QString systemFontFamily();

// The system font, regular and bold, at a size in points (at least 1).
QFont systemFont(double pointSize);
QFont boldSystemFont(double pointSize);

enum class LineBreakMode {
    WordWrap,          // break between words; a word longer than the line is broken between characters
    CharacterWrap,     // break between any two characters
    Clip,              // one line, cut at the box's edge
    HeadTruncation,    // one line, "..." at the start
    TailTruncation,    // one line, "..." at the end
    MiddleTruncation,  // one line, "..." in the middle
};

// True for the modes that keep the text on one line.
bool isSingleLine(LineBreakMode mode);

// Size of text laid out in font within box.
// - Wrapping modes wrap within box.width() (word wrap falls back to breaking between characters for words
//   longer than a line; Chinese, Japanese and Korean text breaks between any two characters; a line break in
//   the text starts a new line) and keep only the whole lines that fit box.height(), at least one. The width
//   is that of the widest kept line, never more than box.width().
// - Single-line modes measure the text's first line (up to its first line break) as one line, its width
//   cut to box.width(); the height is one line whatever box.height() says.
// A box side that is zero or negative sets no limit on that side. Both results are rounded up to whole
// points. An empty or null text measures (0, 0).
QSizeF sizeWithFont(const QString& text, const QFont& font, QSizeF box, LineBreakMode mode);

// Shared with the kit's label, so that drawing and measuring agree to the point.
// Tolerance for comparing and rounding laid-out widths and heights.
inline constexpr double kRoundingSlack = 1.0e-3;
// Rounds a laid-out length up to whole points, forgiving layout noise below the tolerance.
double roundUp(double v);
bool isLineBreak(QChar c);
// The text with every line break ("\r\n", "\n", "\r", paragraph separator) as the Unicode line separator,
// the only break QTextLayout starts a new line at.
QString withLineSeparators(const QString& text);

}  // namespace platform::text
