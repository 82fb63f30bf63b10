/*
 * Draws the lottery game's pictures with QPainter: a confetti background, the box slot, a gift box
 * with its lid at three openings, ten prizes in a plain and a ray-backed size, pill buttons made
 * of a glyph and words, panels, and six guide pages at two heights. lotteryPictures lists them as
 * Picture entries, each a name, a size and a callable that draws at that size. Larger pictures are
 * built from the small drawers: descriptionPicture and guidePage translate the painter to each
 * cell inside save/restore so boxSlot, giftBox and drawPrize can draw from the origin.
 */
#include "LotteryPictures.h"
#include "PictureText.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

const QColor kGold(0xff, 0xc8, 0x2e);
const QColor kRed(0xd8, 0x32, 0x2a);
const QColor kGreen(0x3c, 0xb8, 0x4a);
const QColor kBlue(0x2a, 0x8c, 0xe0);
const QColor kOrange(0xff, 0x8a, 0x00);
const QColor kGrey(0x8a, 0x8a, 0x8a);
const QColor kNight(0x1b, 0x1f, 0x26);
const QColor kBrown(0x9a, 0x62, 0x2e);

QPointF centre(const QSizeF& s) { return QPointF(s.width() / 2, s.height() / 2); }

// fillRect with a gradient brush leaves the painter's own pen and brush unchanged, so callers can
// keep drawing with whatever they set before.
void verticalGradient(QPainter& p, const QRectF& r, const QColor& top, const QColor& bottom) {
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillRect(r, g);
}

// A seven-segment digit in the box r (0-9).
void segmentDigit(QPainter& p, const QRectF& r, int digit, const QColor& color) {
    // Bit i of an entry lights seg[i], so bit 0 is segment a and bit 6 is segment g, as labelled
    // below; digit % 10 picks the entry.
    static const int kSegments[10] = {0x3f, 0x06, 0x5b, 0x4f, 0x66, 0x6d, 0x7d, 0x07, 0x7f, 0x6f};
    const int bits = kSegments[digit % 10];
    // Segment thickness t is a fifth of the box width. For the guide page's 28×48 digit, t = 5.6:
    // horizontal bars are 22.4 long and inset 2.8 at each end, and each vertical bar is h/2 − t/2
    // = 21.2 tall, so the upper and lower halves meet at the middle line.
    const double t = r.width() * 0.2;
    const double w = r.width(), h = r.height(), x = r.x(), y = r.y();
    const QRectF seg[7] = {
        QRectF(x + t / 2, y, w - t, t),                        // a
        QRectF(x + w - t, y + t / 2, t, h / 2 - t / 2),         // b
        QRectF(x + w - t, y + h / 2, t, h / 2 - t / 2),         // c
        QRectF(x + t / 2, y + h - t, w - t, t),                 // d
        QRectF(x, y + h / 2, t, h / 2 - t / 2),                 // e
        QRectF(x, y + t / 2, t, h / 2 - t / 2),                 // f
        QRectF(x + t / 2, y + h / 2 - t / 2, w - t, t),         // g
    };
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    for (int i = 0; i < 7; ++i) {
        // Only lit segments are drawn, each rounded with radius t/3; the pen is off, so no bar
        // gets an outline.
        if (bits & (1 << i)) p.drawRoundedRect(seg[i], t / 3, t / 3);
    }
}

// A number in segment digits centred at c, each digit w x h.
void segmentNumber(QPainter& p, const QPointF& c, int number, double w, double h, const QColor& color) {
    const QString text = QString::number(number);
    const double gap = w * 0.3;
    // Digits sit side by side with gaps of 0.3 × w. For 1000 with w = 16 there are four digits and
    // gap 4.8, so the total is 4 × 16 + 3 × 4.8 = 78.4 and the first digit starts 39.2 left of c.
    const double total = text.size() * w + (text.size() - 1) * gap;
    double x = c.x() - total / 2;
    for (const QChar ch : text) {
        // digitValue turns each character back into a number for segmentDigit; each digit box is
        // centred vertically on c.
        segmentDigit(p, QRectF(x, c.y() - h / 2, w, h), ch.digitValue(), color);
        x += w + gap;
    }
}

// Ten points alternate between outer (even i) and inner (odd i), 36° apart from straight up. After
// return the pen is off and the brush is color.
void star(QPainter& p, const QPointF& c, double outer, double inner, const QColor& color) {
    QPainterPath path;
    for (int i = 0; i < 10; ++i) {
        const double r = i % 2 ? inner : outer;
        const double a = -kPi / 2 + i * kPi / 5;
        const QPointF pt = c + QPointF(r * std::cos(a), r * std::sin(a));
        if (i == 0)
            path.moveTo(pt);
        else
            path.lineTo(pt);
    }
    path.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(path);
}

// ---- the box

// The box body and ribbon; `lift` raises and tilts the lid (0 closed, 1 wide open).
void giftBox(QPainter& p, const QSizeF& s, double lift) {
    // All coordinates are fractions of the size. For 90×90 the body starts at (14.4, 37.8) and is
    // 61.2×43.2, and the gold ribbon is a 10.8-wide band down its middle.
    const double w = s.width(), h = s.height();
    const QRectF body(w * 0.16, h * 0.42, w * 0.68, h * 0.48);
    QLinearGradient g(body.topLeft(), body.bottomLeft());
    g.setColorAt(0, kRed.lighter(115));
    g.setColorAt(1, kRed.darker(130));
    p.setPen(QPen(kRed.darker(170), 1.2));
    p.setBrush(g);
    p.drawRoundedRect(body, 3, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(kGold);
    p.drawRect(QRectF(w / 2 - w * 0.06, body.top(), w * 0.12, body.height()));
    // The glow appears only for a lifted lid, and its centre alpha scales with lift: 0.5 gives
    // 100. It is drawn before the lid, so the lid covers its upper part.
    if (lift > 0) {
        // Light from inside the open box.
        QRadialGradient glow(QPointF(w / 2, body.top()), w * 0.4);
        glow.setColorAt(0, QColor(255, 240, 160, int(200 * lift)));
        glow.setColorAt(1, QColor(255, 240, 160, 0));
        p.setBrush(glow);
        p.drawEllipse(QPointF(w / 2, body.top()), w * 0.4, h * 0.25);
    }
    // save/restore keeps the lid's rotation and shift out of the caller's transform; callers draw
    // many boxes on one painter and rely on this.
    p.save();
    // Translate, rotate, translate turns the lid about the hinge at its lower left corner. The
    // angle is −40 × lift degrees, counter-clockwise on screen, which raises the right end: 40°
    // when wide open.
    const QPointF hinge(w * 0.12, h * 0.42);
    p.translate(hinge);
    p.rotate(-40 * lift);
    p.translate(-hinge);
    // This shift comes after the rotation, so it runs along the tilted lid's own vertical: 12% of
    // the height at lift 1, which is 10.8 for a 90-tall box.
    p.translate(0, -h * 0.12 * lift);
    const QRectF lid(w * 0.12, h * 0.30, w * 0.76, h * 0.13);
    QLinearGradient lg(lid.topLeft(), lid.bottomLeft());
    lg.setColorAt(0, kRed.lighter(130));
    lg.setColorAt(1, kRed.darker(115));
    p.setPen(QPen(kRed.darker(170), 1.2));
    p.setBrush(lg);
    p.drawRoundedRect(lid, 3, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(kGold);
    p.drawRect(QRectF(w / 2 - w * 0.06, lid.top(), w * 0.12, lid.height()));
    // The bow.
    p.setPen(QPen(kGold.darker(130), 1));
    // The loops and knot are placed from lid.top(), so they move and tilt with the lid.
    p.setBrush(kGold);
    p.drawEllipse(QPointF(w / 2 - w * 0.1, lid.top() - h * 0.05), w * 0.1, h * 0.06);
    p.drawEllipse(QPointF(w / 2 + w * 0.1, lid.top() - h * 0.05), w * 0.1, h * 0.06);
    p.drawEllipse(QPointF(w / 2, lid.top() - h * 0.03), w * 0.05, h * 0.045);
    p.restore();
}

void boxSlot(QPainter& p, const QSizeF& s) {
    // Inset by 2 so the 2-wide gold outline stays inside the picture.
    const QRectF r(2, 2, s.width() - 4, s.height() - 4);
    QRadialGradient g(centre(s), s.width() * 0.7);
    g.setColorAt(0, QColor(0x5a, 0x2a, 0x7a));
    g.setColorAt(1, QColor(0x24, 0x0e, 0x36));
    p.setPen(QPen(kGold, 2));
    p.setBrush(g);
    p.drawRoundedRect(r, 10, 10);
}

// ---- prizes, drawn in a square of side s.width()

void thanksPrize(QPainter& p, const QSizeF& s) {
    // A smiling gold face for the no-prize result: a disc of radius 0.32 × width, two dark oval
    // eyes above the centre and a mouth arc.
    const QPointF c = centre(s);
    const double r = s.width() * 0.32;
    p.setPen(QPen(kGold.darker(140), s.width() / 60));
    p.setBrush(kGold);
    p.drawEllipse(c, r, r);
    p.setPen(Qt::NoPen);
    p.setBrush(kNight);
    p.drawEllipse(c + QPointF(-r * 0.35, -r * 0.2), r * 0.1, r * 0.14);
    p.drawEllipse(c + QPointF(r * 0.35, -r * 0.2), r * 0.1, r * 0.14);
    p.setPen(QPen(kNight, s.width() / 30, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Qt arc angles are in sixteenths of a degree, counted counter-clockwise from three o'clock.
    // Sweeping 140° from 200° to 340° draws the lower part of an ellipse whose centre is 0.15 × r
    // below c, which makes a smile.
    p.drawArc(QRectF(c.x() - r * 0.5, c.y() - r * 0.3, r, r * 0.9), 200 * 16, 140 * 16);
}

void phonePrize(QPainter& p, const QSizeF& s) {
    const double w = s.width();
    // Sizes come from the width alone, so the picture is meant to be square. The body is 34% wide
    // and 76% tall, and the screen inset leaves a top bezel plus a larger bottom one that holds
    // the button circle.
    const QRectF body(w * 0.33, w * 0.12, w * 0.34, w * 0.76);
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), w / 50));
    p.setBrush(QColor(0xe8, 0xe8, 0xec));
    p.drawRoundedRect(body, w * 0.05, w * 0.05);
    const QRectF screen = body.adjusted(w * 0.03, w * 0.09, -w * 0.03, -w * 0.11);
    QLinearGradient g(screen.topLeft(), screen.bottomRight());
    g.setColorAt(0, QColor(0x3a, 0x9a, 0xf0));
    g.setColorAt(1, QColor(0x1a, 0x3a, 0x8a));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRect(screen);
    p.setPen(QPen(QColor(0x90, 0x90, 0x90), w / 60));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(w / 2, body.bottom() - w * 0.055), w * 0.035, w * 0.035);
}

// A pile of coins with the value in digits.
void topUpPrize(QPainter& p, const QSizeF& s, int value, const QColor& coin) {
    const double w = s.width();
    // Coins are drawn from i = 3, the highest and lightest, down to i = 0, so each later, lower
    // coin covers the bottom of the one before and the pile shows a lighter top coin.
    for (int i = 3; i >= 0; --i) {
        const QRectF r(w * 0.2, w * (0.58 - i * 0.07), w * 0.6, w * 0.2);
        p.setPen(QPen(coin.darker(150), w / 70));
        p.setBrush(i == 3 ? coin.lighter(115) : coin);
        p.drawEllipse(r);
    }
    const QRectF badge(w * 0.12, w * 0.1, w * 0.76, w * 0.32);
    p.setPen(QPen(Qt::white, w / 60));
    p.setBrush(kRed);
    p.drawRoundedRect(badge, w * 0.06, w * 0.06);
    // Digits are 0.12 × w wide and 0.2 × w tall. At 90 wide the value 300 takes 3 × 10.8 + 2 ×
    // 3.24 = 38.88 of the badge's 68.4 width.
    segmentNumber(p, badge.center(), value, w * 0.12, w * 0.2, Qt::white);
}

void backpackPrize(QPainter& p, const QSizeF& s) {
    const double w = s.width();
    p.setPen(QPen(kBlue.darker(160), w / 40));
    p.setBrush(Qt::NoBrush);
    // The handle is an arc from 0° to 180°, the top half of its ellipse. It is drawn before the
    // body, which overlaps its ends.
    p.drawArc(QRectF(w * 0.36, w * 0.1, w * 0.28, w * 0.24), 0, 180 * 16);
    p.setBrush(kBlue);
    p.drawRoundedRect(QRectF(w * 0.24, w * 0.2, w * 0.52, w * 0.66), w * 0.12, w * 0.12);
    p.setBrush(kBlue.lighter(130));
    p.drawRoundedRect(QRectF(w * 0.32, w * 0.52, w * 0.36, w * 0.26), w * 0.05, w * 0.05);
    p.setPen(QPen(kGold, w / 40));
    p.drawLine(QPointF(w * 0.36, w * 0.6), QPointF(w * 0.64, w * 0.6));
}

void bearPrize(QPainter& p, const QSizeF& s, double scale) {
    const double w = s.width();
    const QPointF c(w / 2, w * 0.55);
    // scale changes only the radius, and the centre stays at (w/2, 0.55 × w), so the 0.75 bear is
    // smaller but not moved. The ears are drawn first so the head covers their inner parts.
    const double r = w * 0.3 * scale;
    const QColor fur = kBrown;
    p.setPen(QPen(fur.darker(150), w / 60));
    p.setBrush(fur);
    p.drawEllipse(c + QPointF(-r * 0.75, -r * 0.8), r * 0.35, r * 0.35);
    p.drawEllipse(c + QPointF(r * 0.75, -r * 0.8), r * 0.35, r * 0.35);
    p.drawEllipse(c, r, r * 0.92);
    p.setBrush(fur.lighter(150));
    p.drawEllipse(c + QPointF(0, r * 0.3), r * 0.42, r * 0.32);
    p.setPen(Qt::NoPen);
    p.setBrush(kNight);
    p.drawEllipse(c + QPointF(-r * 0.35, -r * 0.15), r * 0.09, r * 0.11);
    p.drawEllipse(c + QPointF(r * 0.35, -r * 0.15), r * 0.09, r * 0.11);
    p.drawEllipse(c + QPointF(0, r * 0.2), r * 0.12, r * 0.08);
}

void shirtPrize(QPainter& p, const QSizeF& s) {
    const double w = s.width();
    // The outline runs from the left neck point round the left sleeve, hem and right sleeve to the
    // right neck point. The quadratic curve back to the start dips to form the neckline.
    QPainterPath shirt;
    shirt.moveTo(w * 0.38, w * 0.18);
    shirt.lineTo(w * 0.18, w * 0.28);
    shirt.lineTo(w * 0.1, w * 0.44);
    shirt.lineTo(w * 0.26, w * 0.5);
    shirt.lineTo(w * 0.28, w * 0.84);
    shirt.lineTo(w * 0.72, w * 0.84);
    shirt.lineTo(w * 0.74, w * 0.5);
    shirt.lineTo(w * 0.9, w * 0.44);
    shirt.lineTo(w * 0.82, w * 0.28);
    shirt.lineTo(w * 0.62, w * 0.18);
    shirt.quadTo(w * 0.5, w * 0.3, w * 0.38, w * 0.18);
    shirt.closeSubpath();
    p.setPen(QPen(kGreen.darker(160), w / 50));
    p.setBrush(kGreen);
    p.drawPath(shirt);
    star(p, QPointF(w * 0.5, w * 0.55), w * 0.1, w * 0.045, kGold);
}

void drawPrize(QPainter& p, const QSizeF& s, int id) {
    // Maps ids 1 to 9 to drawers. The top-ups differ only by value and coin colour, and the bears
    // only by scale. Every other id, including the 0 that lotteryPictures gives the thanks prize,
    // draws thanksPrize.
    switch (id) {
        case 1: phonePrize(p, s); break;
        case 2: topUpPrize(p, s, 300, kGold); break;
        case 3: topUpPrize(p, s, 100, kGold); break;
        case 4: backpackPrize(p, s); break;
        case 5: bearPrize(p, s, 1.0); break;
        case 6: shirtPrize(p, s); break;
        case 7: bearPrize(p, s, 0.75); break;
        case 8: topUpPrize(p, s, 30, QColor(0xd0, 0xd0, 0xd8)); break;
        case 9: topUpPrize(p, s, 10, QColor(0xd0, 0xd0, 0xd8)); break;
        default: thanksPrize(p, s); break;
    }
}

// A big prize: rays behind the prize.
void bigPrize(QPainter& p, const QSizeF& s, int id) {
    const QPointF c = centre(s);
    QRadialGradient g(c, s.width() / 2);
    g.setColorAt(0, QColor(255, 230, 120, 220));
    g.setColorAt(1, QColor(255, 230, 120, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    // Twelve wedges every 30° (π/6), each π/14 ≈ 12.9° wide, reach from the centre to half the
    // width. They all share one radial gradient that fades to transparent at that radius, so each
    // ray fades toward its tip.
    for (int i = 0; i < 12; ++i) {
        QPainterPath ray;
        const double a1 = i * kPi / 6, a2 = a1 + kPi / 14;
        ray.moveTo(c);
        ray.lineTo(c + QPointF(std::cos(a1), std::sin(a1)) * s.width() / 2);
        ray.lineTo(c + QPointF(std::cos(a2), std::sin(a2)) * s.width() / 2);
        ray.closeSubpath();
        p.drawPath(ray);
    }
    // The prize is drawn last and at the full size, on top of the rays.
    drawPrize(p, s, id);
}

// ---- buttons

using Glyph = std::function<void(QPainter&, const QRectF&)>;

// A pill button: the glyph at the left end and the button's words beside it.
void pill(QPainter& p, const QSizeF& s, const QColor& color, const Glyph& glyph, const QString& words) {
    // Inset by 1 so the 1-wide outline fits; a corner radius of half the height makes both ends
    // fully round.
    const QRectF r(1, 1, s.width() - 2, s.height() - 2);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, color.lighter(130));
    g.setColorAt(0.5, color);
    g.setColorAt(1, color.darker(130));
    p.setPen(QPen(color.darker(170), 1));
    p.setBrush(g);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 50));
    // A translucent white highlight covers the top 38% and is inset a third of the height from
    // each end, so it stays inside the round ends.
    p.drawRoundedRect(QRectF(r.x() + r.height() / 3, r.y() + 2, r.width() - r.height() * 2 / 3, r.height() * 0.38),
                      r.height() / 5, r.height() / 5);
    // For 117×31 the glyph side is 18.6 at x 13.95. The words start at 37.2 and get 117 − 37.2 −
    // 11.16 = 68.64 of width, and half the height, 15.5, goes to drawWords as its last argument.
    const double side = s.height() * 0.6;
    const double inset = s.height() * 0.45;
    glyph(p, QRectF(inset, s.height() / 2 - side / 2, side, side));
    const double textLeft = inset + side + s.height() * 0.15;
    drawWords(p, words, QRectF(textLeft, 0, s.width() - textLeft - inset * 0.8, s.height()), s.height() * 0.5);
}

// Glyph shapes are fractions of the square they get, so they scale with the button height. This
// stroke is a seventh of that side, with round caps and joins: about 2.66 for an 18.6 side.
QPen glyphPen(const QRectF& r) { return QPen(Qt::white, r.width() / 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

void checkGlyph(QPainter& p, const QRectF& r) {
    p.setPen(glyphPen(r));
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    path.moveTo(r.x() + r.width() * 0.15, r.y() + r.height() * 0.55);
    path.lineTo(r.x() + r.width() * 0.42, r.y() + r.height() * 0.8);
    path.lineTo(r.x() + r.width() * 0.88, r.y() + r.height() * 0.22);
    p.drawPath(path);
}

void crossGlyph(QPainter& p, const QRectF& r) {
    p.setPen(glyphPen(r));
    // The cross runs corner to corner of a square inset 20% on every side.
    const QRectF in = r.adjusted(r.width() * 0.2, r.height() * 0.2, -r.width() * 0.2, -r.height() * 0.2);
    p.drawLine(in.topLeft(), in.bottomRight());
    p.drawLine(in.topRight(), in.bottomLeft());
}

void playGlyph(QPainter& p, const QRectF& r) {
    QPainterPath tri;
    tri.moveTo(r.x() + r.width() * 0.28, r.y() + r.height() * 0.15);
    tri.lineTo(r.x() + r.width() * 0.85, r.center().y());
    tri.lineTo(r.x() + r.width() * 0.28, r.y() + r.height() * 0.85);
    tri.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(tri);
}

void againGlyph(QPainter& p, const QRectF& r) {
    p.setPen(glyphPen(r));
    p.setBrush(Qt::NoBrush);
    const QRectF ring = r.adjusted(r.width() * 0.15, r.height() * 0.15, -r.width() * 0.15, -r.height() * 0.15);
    // The ring is open between 340° and 60°. tip is the arc's starting end at 60°, with y
    // subtracted because screen y points down, and the arrowhead is drawn there.
    p.drawArc(ring, 60 * 16, 280 * 16);
    QPainterPath head;
    const QPointF tip(ring.center().x() + ring.width() / 2 * std::cos(kPi / 3),
                      ring.center().y() - ring.height() / 2 * std::sin(kPi / 3));
    head.moveTo(tip + QPointF(-r.width() * 0.22, -r.height() * 0.05));
    head.lineTo(tip + QPointF(r.width() * 0.05, r.height() * 0.02));
    head.lineTo(tip + QPointF(-r.width() * 0.05, r.height() * 0.25));
    p.drawPath(head);
}

void infoGlyph(QPainter& p, const QRectF& r) {
    p.setPen(QPen(Qt::white, r.width() / 10));
    p.setBrush(Qt::NoBrush);
    // The ring is inset a fixed 2 on each side. The dot and the bar of the i sit inside it at 30%
    // and at 42% to 77% of the height.
    p.drawEllipse(r.adjusted(2, 2, -2, -2));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(r.center().x(), r.top() + r.height() * 0.3), r.width() * 0.07, r.width() * 0.07);
    p.drawRoundedRect(QRectF(r.center().x() - r.width() * 0.06, r.top() + r.height() * 0.42, r.width() * 0.12,
                             r.height() * 0.35), 1, 1);
}

void exitGlyph(QPainter& p, const QRectF& r) {
    p.setPen(glyphPen(r));
    p.setBrush(Qt::NoBrush);
    // An open door: the rectangle's right side is left out, and an arrow leaves from the centre
    // toward the right edge.
    const QRectF door(r.left() + r.width() * 0.1, r.top() + r.height() * 0.1, r.width() * 0.45, r.height() * 0.8);
    p.drawLine(door.topRight(), door.topLeft());
    p.drawLine(door.topLeft(), door.bottomLeft());
    p.drawLine(door.bottomLeft(), door.bottomRight());
    p.drawLine(QPointF(r.center().x() - r.width() * 0.05, r.center().y()), QPointF(r.right() - r.width() * 0.05, r.center().y()));
    p.drawLine(QPointF(r.right() - r.width() * 0.05, r.center().y()), QPointF(r.right() - r.width() * 0.25, r.center().y() - r.height() * 0.2));
    p.drawLine(QPointF(r.right() - r.width() * 0.05, r.center().y()), QPointF(r.right() - r.width() * 0.25, r.center().y() + r.height() * 0.2));
}

void copyGlyph(QPainter& p, const QRectF& r) {
    p.setPen(QPen(Qt::white, r.width() / 10, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // Two overlapping sheets. The back one is outline only, and the front one has a translucent
    // fill through which the back outline shows.
    p.drawRoundedRect(QRectF(r.left() + r.width() * 0.12, r.top() + r.height() * 0.08, r.width() * 0.5, r.height() * 0.6), 2, 2);
    p.setBrush(QColor(255, 255, 255, 90));
    p.drawRoundedRect(QRectF(r.left() + r.width() * 0.38, r.top() + r.height() * 0.32, r.width() * 0.5, r.height() * 0.6), 2, 2);
}

void cameraGlyph(QPainter& p, const QRectF& r) {
    p.setPen(QPen(Qt::white, r.width() / 12, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(r.left() + r.width() * 0.06, r.top() + r.height() * 0.28, r.width() * 0.88, r.height() * 0.58), 3, 3);
    p.drawRect(QRectF(r.left() + r.width() * 0.3, r.top() + r.height() * 0.14, r.width() * 0.3, r.height() * 0.14));
    p.drawEllipse(QPointF(r.center().x(), r.top() + r.height() * 0.57), r.width() * 0.18, r.width() * 0.18);
}

void giftGlyph(QPainter& p, const QRectF& r) {
    p.setPen(QPen(Qt::white, r.width() / 12, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // A box, its lid band and a ribbon line with two bow loops above, all outline only.
    p.drawRect(QRectF(r.left() + r.width() * 0.15, r.top() + r.height() * 0.45, r.width() * 0.7, r.height() * 0.45));
    p.drawRect(QRectF(r.left() + r.width() * 0.08, r.top() + r.height() * 0.3, r.width() * 0.84, r.height() * 0.15));
    p.drawLine(QPointF(r.center().x(), r.top() + r.height() * 0.3), QPointF(r.center().x(), r.bottom() - r.height() * 0.1));
    p.drawEllipse(QPointF(r.center().x() - r.width() * 0.13, r.top() + r.height() * 0.2), r.width() * 0.12, r.height() * 0.08);
    p.drawEllipse(QPointF(r.center().x() + r.width() * 0.13, r.top() + r.height() * 0.2), r.width() * 0.12, r.height() * 0.08);
}

void pencilGlyph(QPainter& p, const QRectF& r) {
    p.setPen(glyphPen(r));
    p.drawLine(QPointF(r.left() + r.width() * 0.2, r.bottom() - r.height() * 0.2),
               QPointF(r.right() - r.width() * 0.2, r.top() + r.height() * 0.2));
    // The underline uses a thinner pen without round caps.
    p.setPen(QPen(Qt::white, r.width() / 14));
    p.drawLine(QPointF(r.left() + r.width() * 0.1, r.bottom() - r.height() * 0.08),
               QPointF(r.left() + r.width() * 0.55, r.bottom() - r.height() * 0.08));
}

void backGlyph(QPainter& p, const QRectF& r) {
    p.setPen(glyphPen(r));
    p.setBrush(Qt::NoBrush);
    // A left-pointing arrow: a shaft along the middle and two head strokes from its left end.
    p.drawLine(QPointF(r.right() - r.width() * 0.12, r.center().y()), QPointF(r.left() + r.width() * 0.15, r.center().y()));
    p.drawLine(QPointF(r.left() + r.width() * 0.15, r.center().y()), QPointF(r.left() + r.width() * 0.45, r.top() + r.height() * 0.18));
    p.drawLine(QPointF(r.left() + r.width() * 0.15, r.center().y()), QPointF(r.left() + r.width() * 0.45, r.bottom() - r.height() * 0.18));
}

// A small snake: a green wavy body with a head, in r.
void snake(QPainter& p, const QRectF& r, const QColor& color = kGreen) {
    // Three waves cover the first 80% of the width. Each is a cubic with control points at a third
    // and two thirds of the wave on r's top and bottom edges, so the body swings up, then down.
    // For r 150 wide each wave spans 40; the head sits at 86%, past the body's end at 80%.
    QPainterPath body;
    body.moveTo(r.left(), r.center().y());
    const int waves = 3;
    for (int i = 0; i < waves; ++i) {
        const double x0 = r.left() + r.width() * 0.8 * i / waves;
        const double x1 = r.left() + r.width() * 0.8 * (i + 1) / waves;
        body.cubicTo(QPointF((x0 * 2 + x1) / 3, r.top()), QPointF((x0 + x1 * 2) / 3, r.bottom()), QPointF(x1, r.center().y()));
    }
    // The body is a stroke 0.35 × height thick, so its round caps and outer edges reach beyond r.
    p.setPen(QPen(color, r.height() * 0.35, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(body);
    const QPointF head(r.left() + r.width() * 0.86, r.center().y());
    p.setPen(Qt::NoPen);
    p.setBrush(color.darker(120));
    p.drawEllipse(head, r.height() * 0.32, r.height() * 0.28);
    p.setBrush(Qt::white);
    p.drawEllipse(head + QPointF(r.height() * 0.1, -r.height() * 0.1), r.height() * 0.07, r.height() * 0.07);
}

void snakeGlyph(QPainter& p, const QRectF& r) {
    // Widens the area by 30% of the glyph side on both sides and trims 20% off the top and bottom,
    // so the white snake spreads past the glyph square horizontally.
    snake(p, r.adjusted(-r.width() * 0.3, r.height() * 0.2, r.width() * 0.3, -r.height() * 0.2), Qt::white);
}

// ---- panels and screens

void panelCard(QPainter& p, const QSizeF& s) {
    // Inset by 1 under a 2-wide gold outline with corner radius 14. It is also used on its own at
    // 60×60.
    const QRectF r(1, 1, s.width() - 2, s.height() - 2);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, QColor(0x5a, 0x24, 0x80));
    g.setColorAt(1, QColor(0x2a, 0x0e, 0x40));
    p.setPen(QPen(kGold, 2));
    p.setBrush(g);
    p.drawRoundedRect(r, 14, 14);
}

void confetti(QPainter& p, const QSizeF& s, int count, unsigned seed) {
    // A fixed linear congruential sequence, so the picture is the same on every run.
    unsigned x = seed;
    // Each call yields 15 bits, 0 to 32767, from the upper half of the state; unsigned arithmetic
    // wraps modulo 2^32.
    auto next = [&x] {
        x = x * 1103515245u + 12345u;
        return (x >> 16) & 0x7fff;
    };
    const QColor colors[] = {kGold, kRed.lighter(130), kGreen.lighter(120), kBlue.lighter(130), Qt::white};
    // Each piece takes its numbers in a fixed sequence: position, colour, alpha, then size.
    // Changing count, the seed or these calls shifts every later piece.
    for (int i = 0; i < count; ++i) {
        const QPointF c(next() % int(s.width()), next() % int(s.height()));
        const QColor color = colors[next() % 5];
        QColor faint = color;
        // Alpha ranges from 90 to 189.
        faint.setAlpha(90 + next() % 100);
        // Every third piece, starting with the first, is a star with outer radius 3 to 6 and inner
        // 1.5; the others are dots with radius 1 or 2 on each axis.
        if (i % 3 == 0)
            star(p, c, 3 + next() % 4, 1.5, faint);
        else {
            p.setPen(Qt::NoPen);
            p.setBrush(faint);
            p.drawEllipse(c, 1 + next() % 2, 1 + next() % 2);
        }
    }
}

void lotteryBackground(QPainter& p, const QSizeF& s) {
    const QRectF r(QPointF(0, 0), s);
    // Centred at 40% of the height with a radius of 70% of the height: 397.6 at 320×568. The
    // confetti then adds 90 pieces from seed 7.
    QRadialGradient g(QPointF(s.width() / 2, s.height() * 0.4), s.height() * 0.7);
    g.setColorAt(0, QColor(0x6a, 0x20, 0x80));
    g.setColorAt(1, QColor(0x16, 0x06, 0x24));
    p.fillRect(r, g);
    confetti(p, s, 90, 7);
}

// Positions are fixed pixels laid out for 300×420, and only the horizontal centre follows the
// width.
void descriptionPicture(QPainter& p, const QSizeF& s) {
    panelCard(p, s);
    const double w = s.width();
    // Snake -> chances -> nine boxes -> a prize.
    snake(p, QRectF(w * 0.12, 40, w * 0.5, 36));
    p.setPen(Qt::NoPen);
    p.setBrush(kRed);
    p.drawEllipse(QPointF(w * 0.78, 58), 8, 8);
    // Draws a gold down arrow 26 long from (x, y), with head strokes that start 16 down.
    auto arrowDown = [&p](double x, double y) {
        p.setPen(QPen(kGold, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(x, y), QPointF(x, y + 26));
        p.drawLine(QPointF(x - 9, y + 16), QPointF(x, y + 26));
        p.drawLine(QPointF(x + 9, y + 16), QPointF(x, y + 26));
    };
    arrowDown(w / 2, 92);
    for (int i = 0; i < 3; ++i) star(p, QPointF(w / 2 + (i - 1) * 40, 150), 14, 6, kGold);
    arrowDown(w / 2, 176);
    // A 3×3 grid of 36-wide cells at a 42 pitch, starting at w/2 − 60. For w = 300 the columns
    // start at 90, 132 and 174 and the rows at 214, 256 and 298, ending at 334, just above the
    // last arrow at 346.
    for (int i = 0; i < 9; ++i) {
        const QRectF cell(w / 2 - 60 + 42 * (i % 3), 214 + 42 * (i / 3), 36, 36);
        // Each cell is translated to its top left inside save/restore because boxSlot and giftBox
        // draw from the origin.
        p.save();
        p.translate(cell.topLeft());
        boxSlot(p, cell.size());
        giftBox(p, cell.size(), 0);
        p.restore();
    }
    arrowDown(w / 2, 346);
    p.save();
    // A 44×44 ray-backed phone prize (id 1) whose top is at height − 48. That is 372 for 420 tall,
    // exactly where the last arrow ends.
    p.translate(w / 2 - 22, s.height() - 48);
    bigPrize(p, QSizeF(44, 44), 1);
    p.restore();
    // The rules beside the steps.
    drawWords(p, QStringLiteral("玩贪吃蛇得分"), QRectF(8, 10, w - 16, 24), 15);
    drawWords(p, QStringLiteral("分数换抽奖机会"), QRectF(w / 2 + 14, 118, w / 2 - 22, 24), 13);
    drawWords(p, QStringLiteral("每抽一次"), QRectF(w / 2 + 72, 258, w / 2 - 80, 20), 13);
    drawWords(p, QStringLiteral("用一次机会"), QRectF(w / 2 + 72, 278, w / 2 - 80, 20), 13);
    drawWords(p, QStringLiteral("领取奖品"), QRectF(w / 2 + 30, s.height() - 44, w / 2 - 40, 36), 14);
}

void commitPanel(QPainter& p, const QSizeF& s) {
    const QRectF r(0, 0, s.width(), s.height());
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, QColor(0x3a, 0x16, 0x52));
    g.setColorAt(1, QColor(0x22, 0x0c, 0x34));
    p.fillRect(r, g);
    // A 3-high gold line along the bottom edge.
    p.fillRect(QRectF(0, s.height() - 3, s.width(), 3), kGold);
    // A header ribbon with a gift, and over each field what it asks for: a person, then a phone.
    p.setPen(Qt::NoPen);
    p.setBrush(kRed);
    // A red header ribbon inset 40 from each side, with the gift glyph centred on it.
    p.drawRoundedRect(QRectF(40, 16, s.width() - 80, 44), 10, 10);
    giftGlyph(p, QRectF(s.width() / 2 - 16, 22, 32, 32));
    const QColor icon(255, 255, 255, 170);
    p.setBrush(icon);
    // A person icon (a head circle over rounded shoulders), then a phone outline with its bar,
    // both in translucent white at fixed positions.
    p.drawEllipse(QPointF(32, 89), 5, 5);
    p.drawRoundedRect(QRectF(25, 95, 14, 8), 4, 4);
    p.setPen(QPen(icon, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(27, 146, 10, 18), 2, 2);
    p.drawLine(QPointF(30, 161), QPointF(34, 161));
}

void inputField(QPainter& p, const QSizeF& s) {
    // Offset by half a pixel so the 1-wide outline falls on whole pixels when antialiased.
    const QRectF r(0.5, 0.5, s.width() - 1, s.height() - 1);
    p.setPen(QPen(QColor(255, 255, 255, 110), 1));
    p.setBrush(QColor(0, 0, 0, 130));
    p.drawRoundedRect(r, 6, 6);
}

void rankStrip(QPainter& p, const QSizeF& s) {
    // The 20×31 strip is a vertical gradient with a 1-high gold line at the bottom.
    verticalGradient(p, QRectF(QPointF(0, 0), s), QColor(0x4a, 0x18, 0x62), QColor(0x24, 0x0a, 0x34));
    p.fillRect(QRectF(0, s.height() - 1, s.width(), 1), kGold);
}

void rankBackground(QPainter& p, const QSizeF& s) {
    const QRectF r(QPointF(0, 0), s);
    verticalGradient(p, r, QColor(0x2e, 0x12, 0x44), QColor(0x14, 0x08, 0x20));
    // A trophy in the top corner.
    p.setPen(Qt::NoPen);
    // Cup, stem and base are stacked downward from 40 in from the right edge, all at alpha 70.
    p.setBrush(QColor(0xff, 0xc8, 0x2e, 70));
    p.drawRoundedRect(QRectF(s.width() - 40, 8, 24, 18), 4, 4);
    p.drawRect(QRectF(s.width() - 31, 26, 6, 8));
    p.drawRect(QRectF(s.width() - 38, 34, 20, 4));
}

// One guide page: a background and the step's drawing. The guide screen shows its own page control,
// so the picture carries no dots.
void guidePage(QPainter& p, const QSizeF& s, int page) {
    // The background goes first, then the card, digit and art, so later parts paint over earlier
    // ones.
    lotteryBackground(p, s);
    const double w = s.width(), h = s.height();
    // The centre line sits at 45% of the height: 216 for 480 tall and 255.6 for 568 tall. The 568
    // version therefore keeps the same layout, placed lower on a longer background.
    const QPointF c(w / 2, h * 0.45);
    // The step's card.
    p.save();
    // The card is 300 tall, starts 150 above the centre line and is inset 30 at each side;
    // panelCard draws from the origin, hence the translate.
    p.translate(30, c.y() - 150);
    panelCard(p, QSizeF(w - 60, 300));
    p.restore();
    // A big segment digit with the step number.
    segmentDigit(p, QRectF(w / 2 - 14, c.y() - 135, 28, 48), page, kGold);
    // The digit above shows the page number (segmentDigit reduces it modulo 10) and ends at c.y −
    // 87. The art area starts 70 above the centre line, is 200 tall and is inset 60 at each side.
    const QRectF art(60, c.y() - 70, w - 120, 200);
    switch (page) {
        case 1: {  // play the snake
            snake(p, QRectF(art.left(), art.top() + 40, art.width() * 0.7, 50));
            p.setPen(Qt::NoPen);
            p.setBrush(kRed);
            p.drawEllipse(QPointF(art.right() - 20, art.top() + 65), 10, 10);
            break;
        }
        case 2: {  // a score brings chances
            // 1000 in white segment digits, then a gold stroke down and a big gold star.
            segmentNumber(p, QPointF(art.center().x(), art.top() + 30), 1000, 16, 28, Qt::white);
            p.setPen(QPen(kGold, 5, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(art.center().x(), art.top() + 60), QPointF(art.center().x(), art.top() + 100));
            star(p, QPointF(art.center().x(), art.top() + 140), 30, 13, kGold);
            break;
        }
        case 3:    // nine boxes open to show the prizes
        case 4: {  // then close and fly
            for (int i = 0; i < 9; ++i) {
                // 46-wide cells at a 52 pitch starting 75 left of the art's centre, so the grid is
                // 150 wide and centred.
                const QRectF cell(art.center().x() - 75 + 52 * (i % 3), art.top() + 52 * (i / 3), 46, 46);
                p.save();
                p.translate(cell.topLeft());
                boxSlot(p, cell.size());
                // On page 3, cells 1, 5 and 6 show prizes 1, 5 and 3 (phone, big bear and top-up
                // 100), and the other cells show wide-open boxes. Page 4 closes every box and adds
                // a dashed ring around the grid.
                if (page == 3 && (i == 1 || i == 5 || i == 6))
                    drawPrize(p, cell.size(), i == 1 ? 1 : (i == 5 ? 5 : 3));
                else
                    giftBox(p, cell.size(), page == 3 ? 1 : 0);
                p.restore();
            }
            if (page == 4) {
                p.setPen(QPen(QColor(255, 255, 255, 170), 3, Qt::DashLine, Qt::RoundCap));
                p.setBrush(Qt::NoBrush);
                p.drawEllipse(QRectF(art.center().x() - 95, art.top() - 15, 190, 185));
            }
            break;
        }
        case 5: {  // pick a box
            p.save();
            // One 90×90 box with the lid at 0.6, and a skin-coloured rounded bar below it to the
            // right.
            p.translate(art.center().x() - 45, art.top() + 20);
            boxSlot(p, QSizeF(90, 90));
            giftBox(p, QSizeF(90, 90), 0.6);
            p.restore();
            QPainterPath finger;
            finger.addRoundedRect(QRectF(art.center().x() + 20, art.top() + 100, 22, 60), 11, 11);
            p.setPen(QPen(kNight, 2));
            p.setBrush(QColor(0xf4, 0xd0, 0xa8));
            p.drawPath(finger);
            break;
        }
        // Page 6 and any other number land here: a ray-backed top-up 100 prize, two dark field
        // bars 24 tall, and an 80×30 green start pill below them.
        default: {  // claim the prize with a name and a contact, then start
            p.save();
            p.translate(art.center().x() - 50, art.top());
            bigPrize(p, QSizeF(100, 100), 3);
            p.restore();
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 0, 120));
            p.drawRoundedRect(QRectF(art.left(), art.top() + 110, art.width(), 24), 6, 6);
            p.drawRoundedRect(QRectF(art.left(), art.top() + 142, art.width(), 24), 6, 6);
            p.save();
            p.translate(art.center().x() - 40, art.top() + 176);
            pill(p, QSizeF(80, 30), kGreen, playGlyph, QStringLiteral("开始"));
            p.restore();
            break;
        }
    }
}

void addPill(QList<Picture>& list, const QString& name, const QSizeF& size, const QColor& color, Glyph glyph,
             const char* words) {
    // The words are converted from UTF-8 once. The lambda captures colour, glyph and text by
    // value, so the entry still draws after addPill returns.
    const QString text = QString::fromUtf8(words);
    list.append({name, size, [color, glyph, text](QPainter& p, const QSizeF& s) { pill(p, s, color, glyph, text); }});
}

}  // namespace

QList<Picture> lotteryPictures() {
    QList<Picture> list;
    // The shared 90×90 size of the box slot, the box states and the plain prizes.
    const QSizeF box(90, 90);

    list.append({QStringLiteral("game_lottery_bg"), QSizeF(320, 568), lotteryBackground});
    list.append({QStringLiteral("game_box_bg"), box, boxSlot});
    // Box states 0, 1 and 2 map to lift 0, 0.5 and 1.
    for (int i = 0; i < 3; ++i) {
        list.append({QStringLiteral("game_box_status_%1").arg(i), box,
                     [i](QPainter& p, const QSizeF& s) { giftBox(p, s, i / 2.0); }});
    }
    const char* const prizes[] = {"thanks", "iphone5S", "top-up300", "top-up100", "backpack",
                                  "bigBear", "t-shirt", "mediumBear", "top-up30", "top-up10"};
    // The array index is the id passed to drawPrize; index 0, thanks, falls to drawPrize's default
    // branch.
    for (int id = 0; id < 10; ++id) {
        const QString name = QStringLiteral("prize_") + QLatin1String(prizes[id]);
        list.append({name, box, [id](QPainter& p, const QSizeF& s) { drawPrize(p, s, id); }});
        // Looked up by its @2x file name; the 1x file comes along.
        list.append({name + QStringLiteral("_big"), QSizeF(160, 160),
                     [id](QPainter& p, const QSizeF& s) { bigPrize(p, s, id); }});
    }

    // Twelve pill buttons; one glyph can serve several, as snakeGlyph does for more chances and
    // for play again.
    addPill(list, QStringLiteral("game_button_more_chance"), QSizeF(200, 34), kGreen, snakeGlyph, "获取更多抽奖机会");
    addPill(list, QStringLiteral("lottery_button_detail"), QSizeF(146, 40), kBlue, infoGlyph, "活动规则");
    addPill(list, QStringLiteral("lottery_button_quit"), QSizeF(146, 40), kRed, exitGlyph, "退出抽奖");
    addPill(list, QStringLiteral("game_button_play_again"), QSizeF(117, 31), kGreen, snakeGlyph, "再玩一次");
    addPill(list, QStringLiteral("game_button_lottery_again"), QSizeF(117, 31), kOrange, againGlyph, "再抽一次");
    addPill(list, QStringLiteral("lottery_button_copy"), QSizeF(117, 31), kBlue, copyGlyph, "复制兑换码");
    addPill(list, QStringLiteral("lottery_button_screenshot"), QSizeF(117, 31), kBlue, cameraGlyph, "截图保存");
    addPill(list, QStringLiteral("lottery_button_claim"), QSizeF(117, 31), kRed, giftGlyph, "领取奖品");
    addPill(list, QStringLiteral("game_button_ok"), QSizeF(117, 31), kGreen, checkGlyph, "确定");
    addPill(list, QStringLiteral("game_button_cancel"), QSizeF(117, 31), kGrey, crossGlyph, "取消");
    addPill(list, QStringLiteral("game_rank_submit"), QSizeF(100, 25), kOrange, pencilGlyph, "我要报名");
    addPill(list, QStringLiteral("game_randk_ok"), QSizeF(117, 31), kGrey, backGlyph, "返回");

    // The 60×60 panel uses panelCard unchanged, so its corners keep radius 14 whatever the size.
    list.append({QStringLiteral("lottery_panel_bg"), QSizeF(60, 60), panelCard});
    list.append({QStringLiteral("game_lottery_description"), QSizeF(300, 420), descriptionPicture});
    list.append({QStringLiteral("game_commit_bg"), QSizeF(320, 260), commitPanel});
    list.append({QStringLiteral("game_input_bg"), QSizeF(275, 30), inputField});
    list.append({QStringLiteral("game_rank_screen"), QSizeF(20, 31), rankStrip});
    list.append({QStringLiteral("game_rank_bg"), QSizeF(320, 469), rankBackground});
    // Each guide page is listed at 320×480 and again at 320×568 with the same drawer, which places
    // everything from the height.
    for (int page = 1; page <= 6; ++page) {
        list.append({QStringLiteral("game_guide_%1").arg(page), QSizeF(320, 480),
                     [page](QPainter& p, const QSizeF& s) { guidePage(p, s, page); }});
        list.append({QStringLiteral("game_guide-568h_%1").arg(page), QSizeF(320, 568),
                     [page](QPainter& p, const QSizeF& s) { guidePage(p, s, page); }});
    }
    // 55 entries in all: background, slot, 3 box states, 20 prizes, 12 buttons, 6 panels and 12
    // guide pages.
    return list;
}
