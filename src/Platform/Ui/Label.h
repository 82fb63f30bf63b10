#pragma once

#include "Platform/Core/TextMeasure.h"
#include "Platform/Ui/View.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

#include <optional>

namespace ui {

enum class TextAlignment { Left, Center, Right };
using LineBreakMode = platform::text::LineBreakMode;

namespace textlayout {

// One laid-out line: its text and its box relative to the block's top-left corner.
struct Line {
    QString text;
    qreal width = 0;
    qreal y = 0;
    qreal height = 0;
    qreal ascent = 0;
    bool clipped = false;  // wider than the box: drawn cut at its edge
};

struct Block {
    QList<Line> lines;
    QSizeF size;  // rounded up to whole points, like sizeWithFont
};

// Lays text out as a label does: within width (<= 0: unlimited), keeping whole lines that fit maxHeight
// (<= 0: unlimited; the first line always stays) and at most maxLines (0: no limit); text that does not fit
// is cut, with "..." where the mode truncates.
Block layout(const QString& text, const QFont& font, qreal width, qreal maxHeight, int maxLines,
             LineBreakMode mode);

// Draws a block with its top-left corner at origin, each line aligned within width.
void draw(QPainter* painter, const Block& block, const QFont& font, const QPointF& origin, qreal width,
          TextAlignment alignment, const QColor& color);

// The font in scene units (pixel size == point size), as the measure uses it.
QFont unitFont(const QFont& font);

}  // namespace textlayout

// A read-only text. Lines wrap (or one line is cut) the way platform::text::sizeWithFont measures, so a
// label sized by that measure shows all of its text. The text block is centred vertically in the bounds.
// Like the phone's labels made in code, a label starts with a white background and takes no touches.
class Label : public View {
    Q_OBJECT

public:
    explicit Label(const QRectF& frame = QRectF());
    ~Label() override;

    QString text() const { return text_; }
    void setText(const QString& text);
    // Default: the system font at 17 pt.
    QFont font() const { return font_; }
    void setFont(const QFont& font);
    QColor textColor() const { return textColor_; }
    void setTextColor(const QColor& color);
    // Used instead of textColor while highlighted, when set.
    QColor highlightedTextColor() const { return highlightedTextColor_; }
    void setHighlightedTextColor(const QColor& color);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);  // disabled text draws greyed

    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment alignment);
    // 0: as many lines as the height allows. Default 1.
    int numberOfLines() const { return numberOfLines_; }
    void setNumberOfLines(int lines);
    // Default: tail truncation.
    LineBreakMode lineBreakMode() const { return lineBreakMode_; }
    void setLineBreakMode(LineBreakMode mode);

    // A copy of the text drawn behind it at the offset; none while the colour is invalid (the default).
    QColor shadowColor() const { return shadowColor_; }
    void setShadowColor(const QColor& color);
    QSizeF shadowOffset() const { return shadowOffset_; }
    void setShadowOffset(const QSizeF& offset);

    // The lines as they are drawn in the current bounds (after wrapping and truncation); for tests and
    // for views that need to know what shows.
    QStringList visibleLines() const;

    QSizeF sizeThatFits(const QSizeF& size) const override;
    // Where the text goes in bounds, for at most numberOfLines lines (0 = no limit).
    virtual QRectF textRectForBounds(const QRectF& bounds, int numberOfLines) const;

protected:
    void drawRect(QPainter* painter, const QRectF& rect) override;
    virtual void drawTextInRect(QPainter* painter, const QRectF& rect);

private:
    QString text_;
    QFont font_;
    QColor textColor_ = Qt::black;
    QColor highlightedTextColor_;
    QColor shadowColor_;
    QSizeF shadowOffset_ = QSizeF(0, -1);
    bool highlighted_ = false;
    bool enabled_ = true;
    TextAlignment alignment_ = TextAlignment::Left;
    int numberOfLines_ = 1;
    LineBreakMode lineBreakMode_ = LineBreakMode::TailTruncation;

    // The layout for the current bounds size, kept until the text or its look changes.
    const textlayout::Block& currentBlock() const;
    void invalidateLayout();
    mutable std::optional<textlayout::Block> block_;
    mutable QSizeF blockSize_;
};

}  // namespace ui
