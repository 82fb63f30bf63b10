/*
 * Lays out and draws label text. textlayout::layout measures a string with QTextLayout and turns
 * it into a Block of lines, wrapped or kept to one line and truncated with an ellipsis according
 * to the LineBreakMode. textlayout::draw paints such a Block line by line, aligned within a width
 * and clipped where a line is too wide. Label holds the text and its look, and caches the Block
 * for the current bounds size in block_. Changes to text, font, line count or break mode clear
 * that cache through invalidateLayout. Setters for colour, highlight, enabled, alignment and
 * shadow only repaint.
 */
#include "Platform/Ui/Label.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace ui {

namespace textlayout {

namespace {

constexpr qreal kUnlimited = 1.0e6;
using platform::text::isLineBreak;
using platform::text::kRoundingSlack;
using platform::text::roundUp;
using platform::text::withLineSeparators;

QTextOption optionFor(QTextOption::WrapMode wrap) {
    QTextOption option;
    option.setWrapMode(wrap);
    // Design metrics keep widths unhinted, so the sizes measured here do not depend on the pixel
    // grid.
    option.setUseDesignMetrics(true);
    return option;
}

Qt::TextElideMode elideModeFor(LineBreakMode mode) {
    switch (mode) {
        case LineBreakMode::HeadTruncation:
            return Qt::ElideLeft;
        case LineBreakMode::MiddleTruncation:
            return Qt::ElideMiddle;
        case LineBreakMode::TailTruncation:
            return Qt::ElideRight;
        // Any other mode truncates nothing, and fitLine then marks an over-wide line clipped
        // instead.
        default:
            return Qt::ElideNone;
    }
}

// Width, height and ascent of one unwrapped line.
Line measureLine(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    layout.setTextOption(optionFor(QTextOption::NoWrap));
    layout.beginLayout();
    QTextLine tl = layout.createLine();
    Line line;
    line.text = text;
    if (tl.isValid()) {
        tl.setLeadingIncluded(true);
        // An effectively endless width keeps the text on one line, so naturalTextWidth gives its
        // full width.
        tl.setLineWidth(kUnlimited);
        line.width = tl.naturalTextWidth();
        line.height = tl.height();
        line.ascent = tl.ascent();
    }
    layout.endLayout();
    return line;
}

Line fitLine(const QString& text, const QFont& font, qreal maxWidth, LineBreakMode mode, bool forceEllipsis) {
    Line line = measureLine(text, font);
    const Qt::TextElideMode elide = elideModeFor(mode);
    // Truncates when the line is wider than the box beyond rounding slack, or when forced because
    // more text follows.
    if (elide != Qt::ElideNone && (line.width > maxWidth + kRoundingSlack || forceEllipsis)) {
        const QFontMetricsF metrics(font);
        QString cut = metrics.elidedText(text, elide, maxWidth);
        // A forced ellipsis (more text follows) on a line that fits shows at its end.
        if (forceEllipsis && cut == text) {
            const QString dots(QChar(0x2026));
            // Eliding at the right, with ellipses appended, makes the kept line end in an ellipsis
            // even when the text alone fits.
            cut = metrics.elidedText(text + dots + dots, Qt::ElideRight, maxWidth);
        }
        // The cut string may measure shorter, for example when it drops a tall glyph, so the row
        // keeps the vertical metrics of the whole text.
        const qreal ascent = line.ascent, height = line.height;
        line = measureLine(cut, font);
        line.ascent = ascent;
        line.height = height;
    } else if (line.width > maxWidth + kRoundingSlack) {
        line.clipped = true;
    }
    // A clipped line reports the box width; draw clips its glyphs to that box.
    line.width = std::min(line.width, maxWidth);
    return line;
}

}  // namespace

QFont unitFont(const QFont& font) {
    if (font.pixelSize() > 0) return font;
    QFont copy(font);
    // Point size rounds to whole pixels, at least 1: 17.4 pt gives 17 px, and 0.3 pt gives 1 px.
    copy.setPixelSize(std::max(1, static_cast<int>(std::lround(font.pointSizeF()))));
    return copy;
}

Block layout(const QString& text, const QFont& givenFont, qreal width, qreal maxHeight, int maxLines,
             LineBreakMode mode) {
    Block block;
    if (text.isEmpty()) return block;
    const QFont font = unitFont(givenFont);
    // Widths of zero or less, or beyond kUnlimited, are treated as kUnlimited. A height of zero or
    // less has no limit.
    const qreal maxWidth = width > 0 ? std::min(width, kUnlimited) : kUnlimited;
    const qreal limitHeight = maxHeight > 0 ? maxHeight : kUnlimited * 1000;

    // A single line takes the text only up to its first line break and never wraps: "Hi\nthere"
    // fits just "Hi".
    if (maxLines == 1) {
        qsizetype end = 0;
        while (end < text.size() && !isLineBreak(text.at(end))) ++end;
        Line line = fitLine(text.left(end), font, maxWidth, mode, false);
        block.size = QSizeF(roundUp(line.width), roundUp(line.height));
        block.lines.append(line);
        return block;
    }

    const QString laid = withLineSeparators(text);
    QTextLayout layout(laid, font);
    layout.setTextOption(optionFor(mode == LineBreakMode::CharacterWrap
                                       ? QTextOption::WrapAnywhere
                                       : QTextOption::WrapAtWordBoundaryOrAnywhere));
    layout.beginLayout();
    qreal height = 0;
    qreal widest = 0;
    bool cut = false;
    int lastStart = 0;
    for (;;) {
        QTextLine tl = layout.createLine();
        if (!tl.isValid()) break;
        tl.setLeadingIncluded(true);
        tl.setLineWidth(maxWidth);
        const qreal lh = tl.height();
        // The line that would pass maxLines or the height ends the layout, but the first line is
        // always kept. With maxLines 2, the third line sets full and cuts.
        const bool full = maxLines > 0 && block.lines.size() >= maxLines;
        if (!block.lines.isEmpty() && (full || height + lh > limitHeight + kRoundingSlack)) {
            cut = true;
            break;
        }
        Line line;
        line.text = laid.mid(tl.textStart(), tl.textLength());
        while (!line.text.isEmpty() && line.text.back() == QChar::LineSeparator) line.text.chop(1);
        line.width = std::min(tl.naturalTextWidth(), maxWidth);
        line.y = height;
        line.height = lh;
        line.ascent = tl.ascent();
        // Records where the last kept line starts, so truncation can refit everything from there
        // to the end.
        lastStart = tl.textStart();
        block.lines.append(line);
        height += lh;
        widest = std::max(widest, line.width);
    }
    layout.endLayout();

    // The last kept line is replaced by all remaining text, joined with spaces and fitted with a
    // forced ellipsis, so it shows that more follows. Its width changed, so widest is recomputed.
    if (cut && elideModeFor(mode) != Qt::ElideNone && !block.lines.isEmpty()) {
        // The last kept line carries the rest of the text, truncated.
        QString rest = laid.mid(lastStart);
        rest.replace(QChar::LineSeparator, QLatin1Char(' '));
        Line& last = block.lines.last();
        const qreal y = last.y;
        last = fitLine(rest, font, maxWidth, mode, true);
        last.y = y;
        widest = 0;
        for (const Line& l : block.lines) widest = std::max(widest, l.width);
    }
    // Both sides round up to whole points via roundUp.
    block.size = QSizeF(roundUp(std::min(widest, maxWidth)), roundUp(height));
    return block;
}

void draw(QPainter* painter, const Block& block, const QFont& givenFont, const QPointF& origin, qreal width,
          TextAlignment alignment, const QColor& color) {
    // There is nothing to paint with an invalid or fully transparent colour.
    if (block.lines.isEmpty() || !color.isValid() || color.alpha() == 0) return;
    const QFont font = unitFont(givenFont);
    painter->save();
    painter->setFont(font);
    painter->setPen(color);
    for (const Line& line : block.lines) {
        qreal x = origin.x();
        // Centring puts a 60-wide line in a 100-wide box at origin.x() + 20.
        if (alignment == TextAlignment::Center) x += (width - line.width) / 2;
        if (alignment == TextAlignment::Right) x += width - line.width;
        // A clipped line is drawn under a clip to its own row of the box. The nested save and
        // restore keep clips from piling up across lines.
        if (line.clipped) {
            painter->save();
            painter->setClipRect(QRectF(origin.x(), origin.y() + line.y, width, line.height),
                                 Qt::IntersectClip);
        }
        // drawText takes a baseline, so the line's top plus its ascent.
        painter->drawText(QPointF(x, origin.y() + line.y + line.ascent), line.text);
        if (line.clipped) painter->restore();
    }
    painter->restore();
}

}  // namespace textlayout

Label::Label(const QRectF& frame) : View(frame), font_(platform::text::systemFont(17)) {
    setBackgroundColor(Qt::white);
    setUserInteractionEnabled(false);
}

Label::~Label() = default;

void Label::invalidateLayout() {
    block_.reset();
    update();
}

void Label::setText(const QString& text) {
    // QString equality treats null and empty as equal, so null-ness is compared too, and switching
    // between them still counts as a change.
    if (text_ == text && text_.isNull() == text.isNull()) return;
    text_ = text;
    invalidateLayout();
}

void Label::setFont(const QFont& font) {
    font_ = font;
    invalidateLayout();
}

void Label::setTextColor(const QColor& color) {
    textColor_ = color;
    update();
}

void Label::setHighlightedTextColor(const QColor& color) {
    highlightedTextColor_ = color;
    update();
}

void Label::setHighlighted(bool highlighted) {
    if (highlighted_ == highlighted) return;
    highlighted_ = highlighted;
    update();
}

void Label::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    update();
}

void Label::setTextAlignment(TextAlignment alignment) {
    alignment_ = alignment;
    update();
}

void Label::setNumberOfLines(int lines) {
    // A negative count becomes 0, which means as many lines as the height allows.
    numberOfLines_ = std::max(0, lines);
    invalidateLayout();
}

void Label::setLineBreakMode(LineBreakMode mode) {
    lineBreakMode_ = mode;
    invalidateLayout();
}

void Label::setShadowColor(const QColor& color) {
    shadowColor_ = color;
    update();
}

void Label::setShadowOffset(const QSizeF& offset) {
    shadowOffset_ = offset;
    update();
}

const textlayout::Block& Label::currentBlock() const {
    const QSizeF size = bounds().size();
    // The cache is reused only while the bounds size matches the one it was laid out for.
    if (!block_ || blockSize_ != size) {
        block_ =
            textlayout::layout(text_, font_, size.width(), size.height(), numberOfLines_, lineBreakMode_);
        blockSize_ = size;
    }
    return *block_;
}

QStringList Label::visibleLines() const {
    QStringList lines;
    for (const textlayout::Line& line : currentBlock().lines) lines << line.text;
    return lines;
}

QSizeF Label::sizeThatFits(const QSizeF& size) const {
    // A height of 0 lifts the height limit, so the size covers the text within the width and
    // numberOfLines.
    return textlayout::layout(text_, font_, size.width(), 0, numberOfLines_, lineBreakMode_).size;
}

QRectF Label::textRectForBounds(const QRectF& bounds, int numberOfLines) const {
    const textlayout::Block block =
        textlayout::layout(text_, font_, bounds.width(), bounds.height(), numberOfLines, lineBreakMode_);
    qreal x = bounds.x();
    if (alignment_ == TextAlignment::Center) x += (bounds.width() - block.size.width()) / 2;
    if (alignment_ == TextAlignment::Right) x += bounds.width() - block.size.width();
    // The block is placed horizontally by alignment and centred vertically in the bounds.
    return QRectF(QPointF(x, bounds.y() + (bounds.height() - block.size.height()) / 2), block.size);
}

void Label::drawRect(QPainter* painter, const QRectF& rect) {
    Q_UNUSED(rect);
    drawTextInRect(painter, bounds());
}

void Label::drawTextInRect(QPainter* painter, const QRectF& rect) {
    const textlayout::Block& block = currentBlock();
    if (block.lines.isEmpty()) return;
    const QPointF origin(rect.x(), rect.y() + (rect.height() - block.size.height()) / 2);
    QColor color = (highlighted_ && highlightedTextColor_.isValid()) ? highlightedTextColor_ : textColor_;
    // Disabled text is drawn mid-grey, keeping the chosen colour's alpha.
    if (!enabled_) color = QColor::fromRgbF(0.56f, 0.56f, 0.56f, color.alphaF());
    // The shadow is painted first from the same block, so the text lands over it. The default
    // offset (0, -1) sits one unit above.
    if (shadowColor_.isValid()) {
        textlayout::draw(painter, block, font_,
                         origin + QPointF(shadowOffset_.width(), shadowOffset_.height()), rect.width(),
                         alignment_, shadowColor_);
    }
    textlayout::draw(painter, block, font_, origin, rect.width(), alignment_, color);
}

}  // namespace ui
