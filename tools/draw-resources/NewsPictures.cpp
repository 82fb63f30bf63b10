// The article screen's pictures: the text size button and its menu, the page bar with its arrows, and the
// share panel's service buttons. Shapes only.
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "Pictures.h"

namespace {

// kOrange marks every pressed state in this file: the ink, the ring and the arrow fill.
const QColor kOrange(0xfe, 0x89, 0x00);
const QColor kDark(0x2b, 0x2b, 0x2b);
const QColor kSina(0xe6, 0x16, 0x2d);
const QColor kTencent(0x1d, 0x8f, 0xd8);
const QColor kCopy(0x5a, 0x6b, 0x7c);

// A capital A as strokes: two legs and a bar, standing in the box.
void letterA(QPainter& p, const QRectF& box, qreal pen, const QColor& color) {
    p.setPen(QPen(color, pen, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const QPointF top(box.center().x(), box.top());
    p.drawLine(QPointF(box.left(), box.bottom()), top);
    p.drawLine(top, QPointF(box.right(), box.bottom()));
    const qreal barY = box.top() + box.height() * 0.62;
    // The legs spread from the apex to the bottom corners, so at barY the half-width is half the
    // box width scaled by how far down barY lies. For the text button's large A (box 12 by 17 at x
    // 10) the bar sits 10.54 down and reaches 3.72 on each side of x 16.
    const qreal inset = box.width() * 0.5 * (barY - box.top()) / box.height();
    p.drawLine(QPointF(top.x() - inset, barY), QPointF(top.x() + inset, barY));
}

// The larger or smaller text button of the menu: "A" with a plus or a minus.
Picture sizeStep(const char* name, bool larger, bool pressed) {
    // 40 by 30; pressed lays a faint white plate (alpha 40) behind the glyph and turns the ink
    // orange.
    return {QString::fromUtf8(name), QSizeF(40, 30), [larger, pressed](QPainter& p, const QSizeF& s) {
                const QColor ink = pressed ? kOrange : QColor(Qt::white);
                if (pressed) {
                    p.setPen(Qt::NoPen);
                    p.setBrush(QColor(255, 255, 255, 40));
                    p.drawRoundedRect(QRectF(1, 1, s.width() - 2, s.height() - 2), 5, 5);
                }
                letterA(p, QRectF(8, 7, 14, 17), 2.2, ink);
                p.setPen(QPen(ink, 2.2, Qt::SolidLine, Qt::RoundCap));
                // The minus runs from x 25 to 33 at y 11; the plus's upright crosses it at its
                // middle, x 29, from y 7 to 15.
                p.drawLine(QPointF(25, 11), QPointF(33, 11));
                if (larger) p.drawLine(QPointF(29, 7), QPointF(29, 15));
            }};
}

// The text size button: a large and a small A on a round tile.
Picture textButton(const char* name, bool pressed) {
    return {QString::fromUtf8(name), QSizeF(40, 40), [pressed](QPainter& p, const QSizeF& s) {
                // The tile is inset 5 on each side: 30 by 30 on the 40 picture.
                const QRectF tile(5, 5, s.width() - 10, s.height() - 10);
                QLinearGradient g(tile.topLeft(), tile.bottomLeft());
                g.setColorAt(0, pressed ? kOrange.lighter(115) : QColor(0x55, 0x55, 0x55));
                g.setColorAt(1, pressed ? kOrange.darker(120) : QColor(0x33, 0x33, 0x33));
                p.setPen(QPen(QColor(0, 0, 0, 120), 1));
                p.setBrush(g);
                p.drawRoundedRect(tile, 6, 6);
                // Both letter boxes end at y 28, so the large and the small A share a baseline.
                letterA(p, QRectF(10, 11, 12, 17), 2, Qt::white);
                letterA(p, QRectF(23, 18, 8, 10), 1.6, Qt::white);
            }};
}

// The menu's background: a dark box with a small arrow pointing up at the text size button.
Picture menuBackground() {
    return {QStringLiteral("typeFace_background"), QSizeF(235, 46), [](QPainter& p, const QSizeF& s) {
                QPainterPath path;
                // The body starts 8 down to leave room for the arrow; the half-unit offsets put
                // the 1-wide stroke on pixel centres.
                path.addRoundedRect(QRectF(0.5, 8, s.width() - 1, s.height() - 8.5), 6, 6);
                QPainterPath arrow;
                // The arrow's apex sits at a fixed x 176, not the centre (117.5). Its base at 8.5
                // overlaps the body's top edge, so united() yields one outline and the stroke
                // doesn't cross under the arrow.
                arrow.moveTo(176 - 8, 8.5);
                arrow.lineTo(176, 0.5);
                arrow.lineTo(176 + 8, 8.5);
                arrow.closeSubpath();
                path = path.united(arrow);
                p.setPen(QPen(QColor(0, 0, 0, 160), 1));
                p.setBrush(QColor(0x33, 0x33, 0x33, 235));
                p.drawPath(path);
                p.setPen(QPen(QColor(255, 255, 255, 60), 1));
                // A faint divider down the middle, from y 16 to 6 above the bottom.
                p.drawLine(QPointF(s.width() / 2, 16), QPointF(s.width() / 2, s.height() - 6));
            }};
}

// The page bar: dark with a light top line.
Picture pageBar() {
    return {QStringLiteral("detailBottom"), QSizeF(320, 45), [](QPainter& p, const QSizeF& s) {
                QLinearGradient g(0, 0, 0, s.height());
                g.setColorAt(0, QColor(0x4a, 0x4a, 0x4a));
                g.setColorAt(1, kDark);
                p.fillRect(QRectF(QPointF(0, 0), s), g);
                p.fillRect(QRectF(0, 0, s.width(), 1), QColor(0x70, 0x70, 0x70));
                // Dots in the middle hint at the pages.
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(255, 255, 255, 90));
                for (int i = -1; i <= 1; ++i)
                    p.drawEllipse(QPointF(s.width() / 2 + i * 10, s.height() / 2), 2, 2);
            }};
}

// A page arrow, pointing left (previous) or right (next).
Picture pageArrow(const char* name, bool next, bool pressed) {
    return {QString::fromUtf8(name), QSizeF(64, 45), [next, pressed](QPainter& p, const QSizeF& s) {
                if (pressed) {
                    p.setPen(Qt::NoPen);
                    p.setBrush(QColor(255, 255, 255, 35));
                    // The pressed plate is inset 6 by 5 and drawn before the arrow, so the arrow
                    // stays on top.
                    p.drawRoundedRect(QRectF(6, 5, s.width() - 12, s.height() - 10), 6, 6);
                }
                const qreal cx = s.width() / 2;
                const qreal cy = s.height() / 2;
                // dir mirrors the triangle: at 64 wide, next has its tip at x 40 and its base at x
                // 27, spanning 10 above and below; previous has its tip at 24 and its base at 37.
                const qreal dir = next ? 1 : -1;
                QPainterPath arrow;
                arrow.moveTo(cx + dir * 8, cy);
                arrow.lineTo(cx - dir * 5, cy - 10);
                arrow.lineTo(cx - dir * 5, cy + 10);
                arrow.closeSubpath();
                p.setPen(Qt::NoPen);
                p.setBrush(pressed ? kOrange : QColor(Qt::white));
                p.drawPath(arrow);
            }};
}

using Glyph = void (*)(QPainter&, const QPointF&);

void eyeGlyph(QPainter& p, const QPointF& c) {  // Sina Weibo
    p.setPen(QPen(Qt::white, 2.4));
    p.setBrush(Qt::NoBrush);
    // An outlined ellipse 11 by 8 set left and down of centre, a small filled one inside it, and a
    // quarter arc up and to the right.
    p.drawEllipse(c + QPointF(-2, 3), 11, 8);
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    p.drawEllipse(c + QPointF(-3, 4), 4, 3.5);
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(c.x() + 2, c.y() - 13, 12, 12), 0, 90 * 16);
}

void penguinGlyph(QPainter& p, const QPointF& c) {  // Tencent Weibo
    p.setPen(QPen(Qt::white, 2.6, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c + QPointF(0, -3), 8, 8);
    p.drawLine(c + QPointF(-6, 3), c + QPointF(-11, 13));
}

void linkGlyph(QPainter& p, const QPointF& c) {  // copy the link
    p.setPen(QPen(Qt::white, 2.4));
    p.setBrush(Qt::NoBrush);
    // save and restore keep the translate and rotate from reaching serviceButton, which draws the
    // pressed ring after the glyph.
    p.save();
    p.translate(c);
    // Qt turns positive angles clockwise with y down, so -45 tilts the pair up to the right.
    p.rotate(-45);
    // Two pills 14 by 9 with fully round ends, spanning -13 to 1 and -1 to 13, so they overlap by
    // 2.
    p.drawRoundedRect(QRectF(-13, -4.5, 14, 9), 4.5, 4.5);
    p.drawRoundedRect(QRectF(-1, -4.5, 14, 9), 4.5, 4.5);
    p.restore();
}

Picture serviceButton(const char* name, const QColor& color, Glyph glyph, bool pressed) {
    return {QString::fromUtf8(name), QSizeF(50, 50), [color, glyph, pressed](QPainter& p, const QSizeF& s) {
                const QRectF tile(2, 2, s.width() - 4, s.height() - 4);
                QLinearGradient g(tile.topLeft(), tile.bottomLeft());
                // Pressed darkens the base before the gradient and the edge are taken from it.
                const QColor base = pressed ? color.darker(130) : color;
                g.setColorAt(0, base.lighter(120));
                g.setColorAt(1, base.darker(110));
                p.setPen(QPen(base.darker(140), 1));
                p.setBrush(g);
                p.drawRoundedRect(tile, 10, 10);
                glyph(p, QPointF(s.width() / 2, s.height() / 2));
                if (pressed) {
                    p.setPen(QPen(kOrange, 2));
                    p.setBrush(Qt::NoBrush);
                    // The ring lies one unit outside the tile, with radius 11, one more than the
                    // tile's 10, so the corners stay parallel.
                    p.drawRoundedRect(tile.adjusted(-1, -1, 1, 1), 11, 11);
                }
            }};
}

QList<Picture> newsPictures() {
    // 18 entries, each default followed by its pressed form.
    return {
        sizeStep("large_default", true, false),
        sizeStep("large_pressed", true, true),
        sizeStep("small_default", false, false),
        sizeStep("small_pressed", false, true),
        textButton("text_default", false),
        textButton("text_pressed", true),
        menuBackground(),
        pageBar(),
        pageArrow("pre_default", false, false),
        pageArrow("pre_pressed", false, true),
        pageArrow("next_default", true, false),
        pageArrow("next_pressed", true, true),
        serviceButton("share_sina", kSina, &eyeGlyph, false),
        serviceButton("share_sina_pressed", kSina, &eyeGlyph, true),
        serviceButton("share_tencent", kTencent, &penguinGlyph, false),
        serviceButton("share_tencent_pressed", kTencent, &penguinGlyph, true),
        serviceButton("share_copy", kCopy, &linkGlyph, false),
        serviceButton("share_copy_pressed", kCopy, &linkGlyph, true),
    };
}

// A namespace-scope object whose constructor appends newsPictures to the registry during static
// initialization; nothing reads the variable itself. Its place among other files' registrations
// follows the dynamic initialization order across translation units, which the language leaves
// unspecified.
const PictureSet registered(&newsPictures);

}  // namespace
