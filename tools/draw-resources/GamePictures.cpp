/*
 * Draws every picture the snake game and its home screen use as vector shapes, and lists them by
 * name and size in gamePictures. Each drawing function takes a painter and the picture's size and
 * paints into the box from the origin to that size. Larger pictures reuse smaller ones: the guide
 * card and home header draw the snake pieces and food under a saved, transformed painter, and each
 * home button takes a glyph function and words. Scattered details come from a seeded Sequence, so
 * dots, stars and blades only move if the seed or the number and order of next() calls changes.
 */
#include "GamePictures.h"
#include "PictureText.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace {

// Used for the flower petals, the guide's four swipe arms, the footer's grass curve and the
// gear-free angle steps below.
constexpr double kPi = 3.14159265358979323846;

// Shared palette: the snake pieces, board, icon and home buttons mix these, often via lighter() or
// darker() rather than new colours.
const QColor kLeaf(0x4c, 0xc2, 0x3a);
const QColor kForest(0x1d, 0x5e, 0x2a);
const QColor kMoss(0x2f, 0x82, 0x36);
const QColor kGrass(0x8c, 0xc8, 0x5a);
const QColor kGold(0xff, 0xc8, 0x2e);
const QColor kRed(0xd8, 0x32, 0x2a);
const QColor kOrange(0xff, 0x8a, 0x00);
const QColor kBlue(0x2a, 0x8c, 0xe0);
const QColor kPurple(0x8a, 0x4c, 0xd0);
const QColor kTeal(0x1f, 0xa8, 0xa0);

// Middle of a picture of size s, for example (6, 6) for a 12 x 12 piece.
QPointF centre(const QSizeF& s) {
    return QPointF(s.width() / 2, s.height() / 2);
}

// A fixed linear congruential sequence, so a picture is the same on every run.
class Sequence {
public:
    // The seed alone fixes the whole series, so two Sequences with the same seed give the same
    // values.
    explicit Sequence(unsigned seed) : x_(seed) {}
    // Advances x_ with unsigned arithmetic, which wraps instead of overflowing, then keeps bits 8
    // to 23. Dividing that 16-bit value by 65535 gives a number from 0 to 1, both ends included.
    double next() {
        x_ = x_ * 1103515245u + 12345u;
        return double((x_ >> 8) & 0xffff) / 65535.0;
    }

private:
    unsigned x_;
};

// ---- the snake's pieces (12 x 12, facing up)

void snakeFood(QPainter& p, const QSizeF& s) {
    // The apple sits 0.8 below centre to leave room for the leaf at the top. The gradient's focus
    // is up and left of it for a highlight.
    const QPointF c = centre(s) + QPointF(0, 0.8);
    QRadialGradient g(c - QPointF(1.5, 1.5), 6);
    g.setColorAt(0, kRed.lighter(150));
    g.setColorAt(1, kRed.darker(120));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(c, 4.8, 4.6);
    p.setBrush(kLeaf);
    // The leaf's y is a fixed 1.8 from the top, not taken from c, so it stays at the top edge
    // whatever the piece's height.
    p.drawEllipse(QPointF(c.x() + 1.6, 1.8), 1.8, 1.0);
}

// Rounded, outlined segment used for the body piece. The gradient radius is 70% of the rect's
// width, so it reaches the corners.
void pieceBody(QPainter& p, const QRectF& r) {
    QRadialGradient g(r.center() - QPointF(1.5, 1.5), r.width() * 0.7);
    g.setColorAt(0, kLeaf.lighter(125));
    g.setColorAt(1, kMoss);
    p.setPen(QPen(kForest, 0.8));
    p.setBrush(g);
    p.drawRoundedRect(r, 3, 3);
}

void snakeBody(QPainter& p, const QSizeF& s) {
    // Insets by 0.6 on each side so the 0.8-wide outline stays inside the 12 x 12 box.
    pieceBody(p, QRectF(0.6, 0.6, s.width() - 1.2, s.height() - 1.2));
    p.setPen(Qt::NoPen);
    p.setBrush(kGold);
    p.drawEllipse(centre(s), 1.6, 1.6);
}

// Flat bottom joining the body, rounded top made of two quadratic curves meeting at the top
// centre. The eyes are at fixed x 3.6 and 8.4, which assumes the 12-point piece width.
void snakeHead(QPainter& p, const QSizeF& s) {
    QPainterPath head;
    head.moveTo(0.6, s.height() - 0.6);
    head.lineTo(0.6, 5);
    head.quadTo(0.6, 0.4, s.width() / 2, 0.4);
    head.quadTo(s.width() - 0.6, 0.4, s.width() - 0.6, 5);
    head.lineTo(s.width() - 0.6, s.height() - 0.6);
    head.closeSubpath();
    QRadialGradient g(QPointF(s.width() / 2, 4), 9);
    g.setColorAt(0, kLeaf.lighter(135));
    g.setColorAt(1, kMoss.darker(110));
    p.setPen(QPen(kForest, 0.8));
    p.setBrush(g);
    p.drawPath(head);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(3.6, 4.4), 1.7, 1.7);
    p.drawEllipse(QPointF(8.4, 4.4), 1.7, 1.7);
    p.setBrush(Qt::black);
    // Pupils sit 0.4 above the eye centres, so the head looks forward, toward the top of the
    // piece.
    p.drawEllipse(QPointF(3.6, 4.0), 0.8, 0.8);
    p.drawEllipse(QPointF(8.4, 4.0), 0.8, 0.8);
}

// Full width at the top, where it meets the body, narrowing through two curves to a point at the
// bottom centre.
void snakeTail(QPainter& p, const QSizeF& s) {
    QPainterPath tail;
    tail.moveTo(0.6, 0.6);
    tail.lineTo(s.width() - 0.6, 0.6);
    tail.quadTo(s.width() - 1.5, s.height() * 0.6, s.width() / 2, s.height() - 0.4);
    tail.quadTo(1.5, s.height() * 0.6, 0.6, 0.6);
    tail.closeSubpath();
    QLinearGradient g(0, 0, 0, s.height());
    g.setColorAt(0, kLeaf);
    g.setColorAt(1, kMoss.darker(110));
    p.setPen(QPen(kForest, 0.8));
    p.setBrush(g);
    p.drawPath(tail);
}

// ---- the board: a meadow of 24-point tiles, hedges outside the play rectangle (inset 104 points)

void snakeBoard(QPainter& p, const QSizeF& s) {
    const double inset = 104;
    const double tile = 24;
    // Loops while the tile's start is inside the picture, so a partial last row or column is still
    // drawn. At 640 x 960 that is 27 columns, the last one cut, and 40 rows.
    for (int row = 0; row * tile < s.height(); ++row) {
        for (int col = 0; col * tile < s.width(); ++col) {
            // Alternates two greens by the parity of row + col, giving a checkerboard.
            const QColor c = (row + col) % 2 ? QColor(0x7c, 0xbc, 0x4c) : QColor(0x86, 0xc4, 0x54);
            p.fillRect(QRectF(col * tile, row * tile, tile, tile), c);
        }
    }
    // Hedges outside the play area.
    const QRectF play(inset, inset, s.width() - 2 * inset, s.height() - 2 * inset);
    // Outer rectangle minus the play rectangle leaves a frame-shaped path, so one fill covers all
    // four hedge sides.
    QPainterPath outside;
    outside.addRect(QRectF(QPointF(0, 0), s));
    QPainterPath inner;
    inner.addRect(play);
    outside = outside.subtracted(inner);
    p.setPen(Qt::NoPen);
    p.setBrush(kForest);
    p.drawPath(outside);
    Sequence seq(17);
    p.setBrush(kMoss);
    // Mossy blobs at random points. Points within 8 of the play area are skipped, and a skip uses
    // two next() values instead of four, so what follows depends on which points were skipped.
    for (int i = 0; i < 420; ++i) {
        const QPointF at(seq.next() * s.width(), seq.next() * s.height());
        if (play.adjusted(-8, -8, 8, 8).contains(at)) continue;
        p.drawEllipse(at, 6 + seq.next() * 8, 5 + seq.next() * 6);
    }
    p.setBrush(kLeaf.darker(115));
    // Second, smaller layer of lighter bushes that continues the same sequence. The skip margin
    // here is 6.
    for (int i = 0; i < 160; ++i) {
        const QPointF at(seq.next() * s.width(), seq.next() * s.height());
        if (play.adjusted(-6, -6, 6, 6).contains(at)) continue;
        p.drawEllipse(at, 3 + seq.next() * 4, 3 + seq.next() * 3);
    }
    // A fence along the play area's edge.
    p.setBrush(Qt::NoBrush);
    // The fence is drawn twice on the same rectangle, 2 outside the play area: a 4-wide brown
    // stroke, then a 1.5-wide light stroke down its middle as a highlight.
    p.setPen(QPen(QColor(0x9a, 0x62, 0x2e), 4));
    p.drawRect(play.adjusted(-2, -2, 2, 2));
    p.setPen(QPen(QColor(0xd8, 0xa8, 0x60), 1.5));
    p.drawRect(play.adjusted(-2, -2, 2, 2));
    // Flowers on the meadow.
    for (int i = 0; i < 60; ++i) {
        // Unlike the bushes, flowers are placed only inside the play rectangle.
        const QPointF at(play.left() + seq.next() * play.width(), play.top() + seq.next() * play.height());
        // Petal colour cycles every three flowers.
        const QColor petal = i % 3 == 0 ? QColor(0xff, 0xf0, 0x90)
                                        : (i % 3 == 1 ? QColor(0xff, 0xff, 0xff) : QColor(0xf0, 0xa0, 0xd0));
        p.setPen(Qt::NoPen);
        p.setBrush(petal);
        for (int k = 0; k < 5; ++k) {
            // Five petals 72 degrees apart, each 2 from the flower's centre, around a gold middle.
            const double a = k * 2 * kPi / 5;
            p.drawEllipse(at + QPointF(std::cos(a) * 2, std::sin(a) * 2), 1.3, 1.3);
        }
        p.setBrush(kGold);
        p.drawEllipse(at, 1, 1);
    }
}

// ---- the scene's buttons

void pauseButton(QPainter& p, const QSizeF& s) {
    const QPointF c = centre(s);
    // Circle radius leaves 1.5 for the 1.5-wide outline. For the 34 x 34 button that is 15.5.
    const double r = std::min(s.width(), s.height()) / 2 - 1.5;
    p.setPen(QPen(QColor(255, 255, 255, 200), 1.5));
    p.setBrush(QColor(0, 0, 0, 120));
    p.drawEllipse(c, r, r);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // Two 4 x 14 bars with a 4-point gap between them, centred on c: from -6 to -2 and from +2 to
    // +6.
    p.drawRoundedRect(QRectF(c.x() - 6, c.y() - 7, 4, 14), 1.2, 1.2);
    p.drawRoundedRect(QRectF(c.x() + 2, c.y() - 7, 4, 14), 1.2, 1.2);
}

// Filled triangle pointing along angle (radians, y downward). Its back corners lie 2.6 radians to
// either side of that direction at distance size, so both trail behind the tip.
void arrowHead(QPainter& p, const QPointF& tip, double angle, double size, const QColor& color) {
    QPainterPath head;
    head.moveTo(tip);
    head.lineTo(tip + QPointF(std::cos(angle + 2.6) * size, std::sin(angle + 2.6) * size));
    head.lineTo(tip + QPointF(std::cos(angle - 2.6) * size, std::sin(angle - 2.6) * size));
    head.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(head);
}

// A hand's pointing finger, tip at `tip`.
void finger(QPainter& p, const QPointF& tip) {
    QPainterPath hand;
    // Finger and palm are two rounded rects. The palm starts 20 below the tip and reaches 22 to
    // the right of it.
    hand.addRoundedRect(QRectF(tip.x() - 6, tip.y() - 2, 12, 34), 6, 6);
    hand.addRoundedRect(QRectF(tip.x() - 8, tip.y() + 20, 30, 30), 9, 9);
    p.setPen(QPen(QColor(0x7a, 0x4a, 0x2a), 1.5));
    p.setBrush(QColor(0xff, 0xd8, 0xb0));
    // Winding fill plus simplified() merges the overlapping rects into one outline, so no seam is
    // stroked where finger and palm overlap.
    hand.setFillRule(Qt::WindingFill);
    p.drawPath(hand.simplified());
}

void guideCard(QPainter& p, const QSizeF& s) {
    const QRectF r(2, 2, s.width() - 4, s.height() - 4);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, QColor(0x12, 0x30, 0x18, 235));
    g.setColorAt(1, QColor(0x06, 0x16, 0x0a, 235));
    p.setPen(QPen(kGold, 2.5));
    p.setBrush(g);
    p.drawRoundedRect(r, 18, 18);
    // The centre of the swipe arrows sits at 42% of the height, leaving the bottom for the snake
    // row.
    const QPointF c(s.width() / 2, s.height() * 0.42);
    // Four swipe directions around a finger.
    const double reach = 78;
    // Angles 0, 90, 180 and 270 degrees with y downward: right, down, left, up.
    for (int k = 0; k < 4; ++k) {
        const double a = k * kPi / 2;
        const QPointF from = c + QPointF(std::cos(a) * 34, std::sin(a) * 34);
        const QPointF to = c + QPointF(std::cos(a) * reach, std::sin(a) * reach);
        p.setPen(QPen(kGold, 6, Qt::SolidLine, Qt::RoundCap));
        // The shaft runs from 34 to 70 from the centre. It stops short of the head so the round
        // cap is covered by the triangle, whose tip is at 84.
        p.drawLine(from, to - QPointF(std::cos(a) * 8, std::sin(a) * 8));
        arrowHead(p, to + QPointF(std::cos(a) * 6, std::sin(a) * 6), a, 18, kGold);
    }
    finger(p, c + QPointF(0, -10));
    // The snake heading for its food along the bottom.
    const double y = s.height() - 58;
    for (int i = 0; i < 6; ++i) {
        p.save();
        // Pieces are 16 apart starting 60 left of centre: the tail at the left, the head at i ==
        // 5, from w/2 + 20 to w/2 + 36.
        p.translate(s.width() / 2 - 60 + i * 16, y);
        // Scales the 12-point pieces up to 16.
        p.scale(16.0 / 12, 16.0 / 12);
        // Turns the upward-facing pieces to face right, toward the food.
        p.rotate(90);
        // After the rotation, this shift brings the piece back into the 16 x 16 square to the
        // right of and below the translation point. Without it the piece would land above the row.
        p.translate(0, -12);
        if (i == 0)
            snakeTail(p, QSizeF(12, 12));
        else if (i == 5)
            snakeHead(p, QSizeF(12, 12));
        else
            snakeBody(p, QSizeF(12, 12));
        p.restore();
    }
    p.save();
    // The food goes 16 past the head's end. The scale of 1.8 makes it about 21.6 points across, 2
    // higher than the row.
    p.translate(s.width() / 2 + 52, y - 2);
    p.scale(1.8, 1.8);
    snakeFood(p, QSizeF(12, 12));
    p.restore();
    // A tap mark: the guide closes with a touch.
    p.setPen(QPen(QColor(255, 255, 255, 170), 2));
    p.setBrush(Qt::NoBrush);
    // Two concentric rings 34 in from the top-right corner.
    p.drawEllipse(QPointF(s.width() - 34, 34), 12, 12);
    p.drawEllipse(QPointF(s.width() - 34, 34), 5, 5);
}

// ---- the home screen

void homeHeader(QPainter& p, const QSizeF& s) {
    const QRectF r(QPointF(0, 0), s);
    QLinearGradient sky(r.topLeft(), r.bottomLeft());
    sky.setColorAt(0, QColor(0x0e, 0x3a, 0x1c));
    sky.setColorAt(1, QColor(0x2a, 0x7a, 0x34));
    p.fillRect(r, sky);
    // Seed 5 gives the star field. Its 40 stars stay within the top 90 points, with alpha from 60
    // to 180.
    Sequence seq(5);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 40; ++i) {
        p.setBrush(QColor(255, 255, 220, int(60 + seq.next() * 120)));
        p.drawEllipse(QPointF(seq.next() * s.width(), seq.next() * 90), 1.2, 1.2);
    }
    // A big coiled snake as the title picture.
    const QPointF c(s.width() / 2 + 20, 52);
    // Two cubic segments make the wavy body. The same path is stroked three times, widest first:
    // dark 20-wide outline, 15-wide green body, then a dotted gold line along the middle.
    QPainterPath coil;
    coil.moveTo(c + QPointF(-120, 20));
    coil.cubicTo(c + QPointF(-90, -30), c + QPointF(-60, 50), c + QPointF(-30, 10));
    coil.cubicTo(c + QPointF(0, -25), c + QPointF(30, 45), c + QPointF(60, 8));
    p.setPen(QPen(kForest.darker(130), 20, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(coil);
    p.setPen(QPen(kLeaf, 15, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(coil);
    p.setPen(QPen(kGold, 3, Qt::DotLine, Qt::RoundCap));
    p.drawPath(coil);
    // The head ellipse sits 10 past the coil's end at c + (60, 8) and is drawn after it, so it
    // covers the end cap.
    const QPointF head = c + QPointF(70, 2);
    p.setPen(QPen(kForest.darker(130), 2));
    p.setBrush(kLeaf.lighter(110));
    p.drawEllipse(head, 17, 13);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(head + QPointF(5, -5), 4, 4);
    p.setBrush(Qt::black);
    p.drawEllipse(head + QPointF(6, -5), 2, 2);
    p.setPen(QPen(kRed, 2, Qt::SolidLine, Qt::RoundCap));
    // Forked tongue: a line out from the snout, then two short prongs from its end.
    p.drawLine(head + QPointF(16, 3), head + QPointF(26, 3));
    p.drawLine(head + QPointF(26, 3), head + QPointF(30, 0));
    p.drawLine(head + QPointF(26, 3), head + QPointF(30, 6));
    p.save();
    // Food scaled 2.2, about 26 points across, just in front of the tongue.
    p.translate(c + QPointF(100, 4));
    p.scale(2.2, 2.2);
    snakeFood(p, QSizeF(12, 12));
    p.restore();
    // A hill line the footer's top meets.
    QPainterPath hill;
    // Filled from this curve, from y 120 at the left to 108 at the right, down to the bottom of
    // the picture.
    hill.moveTo(0, 120);
    hill.cubicTo(QPointF(90, 96), QPointF(220, 136), QPointF(s.width(), 108));
    hill.lineTo(s.width(), s.height());
    hill.lineTo(0, s.height());
    hill.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x24, 0x6c, 0x2e));
    p.drawPath(hill);
}

void homeFooter(QPainter& p, const QSizeF& s) {
    QPainterPath body;
    // Top edge curves from y 24 at both sides up to y 6 in the middle, the cubic's value at its
    // halfway point with both control points at y 0.
    body.moveTo(0, 24);
    body.cubicTo(QPointF(s.width() * 0.3, 0), QPointF(s.width() * 0.7, 0), QPointF(s.width(), 24));
    body.lineTo(s.width(), s.height());
    body.lineTo(0, s.height());
    body.closeSubpath();
    QLinearGradient g(0, 0, 0, s.height());
    g.setColorAt(0, QColor(0x3a, 0x8e, 0x3c));
    g.setColorAt(1, QColor(0x12, 0x3c, 0x1a));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawPath(body);
    // Grass blades along the top.
    p.setPen(QPen(kGrass, 1.6, Qt::SolidLine, Qt::RoundCap));
    Sequence seq(11);
    for (double x = 2; x < s.width(); x += 5) {
        // Approximates that top curve so blades sit 2 below it: at the sides base is 26, at the
        // middle (x = 160 of 320) 24 − 18 + 2 = 8.
        const double base = 24 - 24 * std::sin(kPi * x / s.width()) * 0.75 + 2;
        // Each blade leans up to 2.5 either way and is 4 to 10 tall.
        p.drawLine(QPointF(x, base), QPointF(x + (seq.next() - 0.5) * 5, base - 4 - seq.next() * 6));
    }
    // Faint tiles below.
    p.setPen(QPen(QColor(255, 255, 255, 16), 1));
    // Grid starts at y 40, below the curved top, with a 24-point spacing like the board's tiles.
    for (double y = 40; y < s.height(); y += 24) p.drawLine(QPointF(0, y), QPointF(s.width(), y));
    for (double x = 0; x < s.width(); x += 24) p.drawLine(QPointF(x, 40), QPointF(x, s.height()));
}

void quitButton(QPainter& p, const QSizeF& s) {
    const QPointF c = centre(s);
    // An 8-point margin around the circle. For 62 x 59 the radius is 21.5 and the cross arms reach
    // k = 8.6 from the centre.
    const double r = std::min(s.width(), s.height()) / 2 - 8;
    // The gradient centre sits above the middle, so the top of the button is lighter.
    QRadialGradient g(c - QPointF(0, r * 0.5), r * 1.6);
    g.setColorAt(0, kRed.lighter(140));
    g.setColorAt(1, kRed.darker(125));
    p.setPen(QPen(Qt::white, 3));
    p.setBrush(g);
    p.drawEllipse(c, r, r);
    p.setPen(QPen(Qt::white, 4.5, Qt::SolidLine, Qt::RoundCap));
    const double k = r * 0.4;
    p.drawLine(c + QPointF(-k, -k), c + QPointF(k, k));
    p.drawLine(c + QPointF(k, -k), c + QPointF(-k, k));
}

// Open chevron, not closed. right makes it point at the right edge and false mirrors it.
void pageArrow(QPainter& p, const QSizeF& s, bool right) {
    QPainterPath chevron;
    const double w = s.width(), h = s.height();
    if (right) {
        chevron.moveTo(5, 4);
        chevron.lineTo(w - 4, h / 2);
        chevron.lineTo(5, h - 4);
    } else {
        chevron.moveTo(w - 5, 4);
        chevron.lineTo(4, h / 2);
        chevron.lineTo(w - 5, h - 4);
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0, 0, 0, 110), 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // A shadow pass, 1 lower, wider and translucent, before the gold stroke on top.
    p.drawPath(chevron.translated(0, 1));
    p.setPen(QPen(kGold, 5.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(chevron);
}

// ---- glyphs of the big home buttons, white, in the box r

void playGlyph(QPainter& p, const QRectF& r) {
    QPainterPath tri;
    // Triangle from a quarter of the width to the right edge. The 4-wide round-joined pen rounds
    // its corners and spills 2 outside r.
    tri.moveTo(r.left() + r.width() * 0.25, r.top());
    tri.lineTo(r.right(), r.center().y());
    tri.lineTo(r.left() + r.width() * 0.25, r.bottom());
    tri.closeSubpath();
    p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::white);
    p.drawPath(tri);
}

void rulesGlyph(QPainter& p, const QRectF& r) {
    // The page is 70% of the width, centred. Rows sit at 25%, 42%, 59% and 76% of its height, and
    // the last ends 20 from the right instead of 8.
    const QRectF page(r.left() + r.width() * 0.15, r.top(), r.width() * 0.7, r.height());
    p.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(page, 5, 5);
    for (int i = 0; i < 4; ++i) {
        const double y = page.top() + page.height() * (0.25 + i * 0.17);
        p.drawLine(QPointF(page.left() + 8, y), QPointF(page.right() - (i == 3 ? 20 : 8), y));
    }
}

void giftGlyph(QPainter& p, const QRectF& r) {
    // The box takes the lower 65%. The lid overlaps its top, runs from 22% to 38% of the height
    // and sticks out 3 each side.
    const QRectF box(r.left(), r.top() + r.height() * 0.35, r.width(), r.height() * 0.65);
    const QRectF lid(r.left() - 3, r.top() + r.height() * 0.22, r.width() + 6, r.height() * 0.16);
    p.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawRect(box);
    p.drawRect(lid);
    p.drawLine(QPointF(r.center().x(), lid.top()), QPointF(r.center().x(), box.bottom()));
    QPainterPath bow;
    bow.moveTo(r.center().x(), lid.top());
    // Each bow loop is a cubic that starts and ends at the lid's top centre, one to the left and
    // one to the right, bulging above r.
    bow.cubicTo(QPointF(r.center().x() - 22, r.top() - 6), QPointF(r.center().x() - 24, lid.top() + 2),
                QPointF(r.center().x(), lid.top()));
    bow.cubicTo(QPointF(r.center().x() + 22, r.top() - 6), QPointF(r.center().x() + 24, lid.top() + 2),
                QPointF(r.center().x(), lid.top()));
    p.drawPath(bow);
}

void formGlyph(QPainter& p, const QRectF& r) {
    p.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // The sheet takes 72% of the width, leaving the right part for the pencil. Rows sit at 30%,
    // 52% and 74% of its height.
    const QRectF sheet(r.left(), r.top() + 4, r.width() * 0.72, r.height() - 4);
    p.drawRoundedRect(sheet, 4, 4);
    for (int i = 0; i < 3; ++i) {
        const double y = sheet.top() + sheet.height() * (0.3 + i * 0.22);
        p.drawLine(QPointF(sheet.left() + 7, y), QPointF(sheet.right() - 7, y));
    }
    // A pencil across the corner.
    p.save();
    // The pencil turns 40 degrees clockwise about a point 10 in from the top-right corner. Its
    // 8-wide body is 60% of r's height, with a 9-long tip past the end.
    p.translate(r.right() - 10, r.top() + 10);
    p.rotate(40);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(-4, 0, 8, r.height() * 0.6));
    QPainterPath tip;
    tip.moveTo(-4, r.height() * 0.6);
    tip.lineTo(4, r.height() * 0.6);
    tip.lineTo(0, r.height() * 0.6 + 9);
    tip.closeSubpath();
    p.drawPath(tip);
    p.restore();
}

void trophyGlyph(QPainter& p, const QRectF& r) {
    p.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const double cx = r.center().x();
    QPainterPath cup;
    // The cup narrows from 64% of the width at the top to a point at 62% of the height, where the
    // stem starts.
    cup.moveTo(cx - r.width() * 0.32, r.top());
    cup.lineTo(cx + r.width() * 0.32, r.top());
    cup.cubicTo(QPointF(cx + r.width() * 0.32, r.top() + r.height() * 0.55),
                QPointF(cx + 6, r.top() + r.height() * 0.6), QPointF(cx, r.top() + r.height() * 0.62));
    cup.cubicTo(QPointF(cx - 6, r.top() + r.height() * 0.6),
                QPointF(cx - r.width() * 0.32, r.top() + r.height() * 0.55),
                QPointF(cx - r.width() * 0.32, r.top()));
    p.drawPath(cup);
    // drawArc takes sixteenths of a degree. The left handle starts at the top and sweeps 180
    // degrees counter-clockwise, giving the left half of its ellipse. The right one starts at the
    // bottom, giving the right half.
    p.drawArc(QRectF(cx - r.width() * 0.5, r.top() + 4, r.width() * 0.24, r.height() * 0.3), 90 * 16,
              180 * 16);
    p.drawArc(QRectF(cx + r.width() * 0.26, r.top() + 4, r.width() * 0.24, r.height() * 0.3), -90 * 16,
              180 * 16);
    p.drawLine(QPointF(cx, r.top() + r.height() * 0.62), QPointF(cx, r.bottom() - 8));
    p.drawLine(QPointF(cx - r.width() * 0.25, r.bottom()), QPointF(cx + r.width() * 0.25, r.bottom()));
    // A narrower step 8 above the base, at the stem's foot.
    p.drawLine(QPointF(cx - r.width() * 0.15, r.bottom() - 8),
               QPointF(cx + r.width() * 0.15, r.bottom() - 8));
}

void bookGlyph(QPainter& p, const QRectF& r) {
    p.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const double cx = r.center().x();
    // The two pages mirror each other about cx. Each rises from the spine's top 8 below r's top,
    // runs down the outer edge and curves back to the spine's bottom.
    QPainterPath left;
    left.moveTo(cx, r.top() + 8);
    left.cubicTo(QPointF(cx - 14, r.top()), QPointF(r.left() + 6, r.top()), QPointF(r.left(), r.top() + 4));
    left.lineTo(r.left(), r.bottom() - 4);
    left.cubicTo(QPointF(r.left() + 6, r.bottom() - 8), QPointF(cx - 14, r.bottom() - 8),
                 QPointF(cx, r.bottom()));
    p.drawPath(left);
    QPainterPath right;
    right.moveTo(cx, r.top() + 8);
    right.cubicTo(QPointF(cx + 14, r.top()), QPointF(r.right() - 6, r.top()),
                  QPointF(r.right(), r.top() + 4));
    right.lineTo(r.right(), r.bottom() - 4);
    right.cubicTo(QPointF(r.right() - 6, r.bottom() - 8), QPointF(cx + 14, r.bottom() - 8),
                  QPointF(cx, r.bottom()));
    p.drawPath(right);
    p.drawLine(QPointF(cx, r.top() + 8), QPointF(cx, r.bottom()));
}

// A big home button: a glossy card 100 points high in the middle of a transparent picture (the buttons
// stand 120 points apart and their frames overlap), the glyph on the left, the words on the right.
void homeButton(QPainter& p, const QSizeF& s, const QColor& color, void (*glyph)(QPainter&, const QRectF&),
                const QString& words) {
    // Centred vertically whatever the picture's height: for 191, the card runs from 45.5 to 145.5.
    // It is 6 in from each side.
    const QRectF card(6, s.height() / 2 - 50, s.width() - 12, 100);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 70));
    // Shadow: the same rounded shape 4 lower in translucent black, drawn first.
    p.drawRoundedRect(card.translated(0, 4), 22, 22);
    QLinearGradient g(card.topLeft(), card.bottomLeft());
    g.setColorAt(0, color.lighter(135));
    g.setColorAt(0.5, color);
    g.setColorAt(1, color.darker(135));
    p.setPen(QPen(Qt::white, 3));
    p.setBrush(g);
    p.drawRoundedRect(card, 22, 22);
    // Gloss.
    QPainterPath gloss;
    // Gloss covers the card's top 48%, minus 5 at the top and 6 at the sides.
    gloss.addRoundedRect(card.adjusted(6, 5, -6, -card.height() * 0.52), 16, 16);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 55));
    p.drawPath(gloss);
    // The glyph in a round badge.
    const QPointF badge(card.left() + 56, card.center().y());
    p.setBrush(color.darker(150));
    p.drawEllipse(badge, 36, 36);
    glyph(p, QRectF(badge.x() - 20, badge.y() - 20, 40, 40));
    // What the button does, in words.
    drawWords(p, words, QRectF(card.left() + 100, card.top(), card.right() - 10 - (card.left() + 100), card.height()), 26);
}

// ---- the pause / game-over panel

void panelBackground(QPainter& p, const QSizeF& s) {
    const QRectF r(2, 2, s.width() - 4, s.height() - 4);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, QColor(0x2a, 0x6a, 0x30));
    g.setColorAt(1, QColor(0x0c, 0x2a, 0x12));
    p.setPen(QPen(kGold, 3));
    p.setBrush(g);
    p.drawRoundedRect(r, 18, 18);
    p.setPen(QPen(QColor(255, 255, 255, 40), 1));
    p.setBrush(Qt::NoBrush);
    // Hairline 6 inside the border. Its radius is 5 less than the border's, so the two corners
    // stay roughly parallel.
    p.drawRoundedRect(r.adjusted(6, 6, -6, -6), 13, 13);
}

void panelButton(QPainter& p, const QSizeF& s, const QColor& color) {
    const QRectF r(1, 1, s.width() - 2, s.height() - 2);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, color.lighter(130));
    g.setColorAt(1, color.darker(125));
    p.setPen(QPen(color.darker(160), 1.2));
    p.setBrush(g);
    // The radius is half the height, giving a pill shape. For 38 high that is 18.
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 60));
    // Gloss over the top half with half the pill's radius: for 38 high, 16 tall with radius 9.
    p.drawRoundedRect(r.adjusted(3, 2, -3, -r.height() / 2), r.height() / 4, r.height() / 4);
}

// The application's icon: a coiled snake on a rounded green square.
void appIcon(QPainter& p, const QSizeF& s) {
    const QRectF r(0, 0, s.width(), s.height());
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, kLeaf.lighter(115));
    g.setColorAt(1, kForest);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    // Corner radius, coil width and head size are fractions of the width, so the icon keeps its
    // look at any square size.
    p.drawRoundedRect(r, s.width() * 0.18, s.width() * 0.18);
    const QPointF c = centre(s);
    QPainterPath coil;
    coil.moveTo(c + QPointF(-s.width() * 0.32, s.height() * 0.22));
    coil.cubicTo(c + QPointF(-s.width() * 0.1, s.height() * 0.4),
                 c + QPointF(s.width() * 0.36, s.height() * 0.2),
                 c + QPointF(s.width() * 0.2, -s.height() * 0.05));
    coil.cubicTo(c + QPointF(s.width() * 0.05, -s.height() * 0.28),
                 c + QPointF(-s.width() * 0.3, -s.height() * 0.1),
                 c + QPointF(-s.width() * 0.12, -s.height() * 0.22));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kGold, s.width() * 0.13, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(coil);
    // The head sits near the coil's end at c + (-0.12w, -0.22h) and covers its round cap.
    const QPointF head = c + QPointF(-s.width() * 0.12, -s.height() * 0.24);
    p.setPen(Qt::NoPen);
    p.setBrush(kGold.darker(110));
    p.drawEllipse(head, s.width() * 0.11, s.width() * 0.09);
    p.setBrush(Qt::black);
    p.drawEllipse(head + QPointF(-s.width() * 0.03, -s.width() * 0.02), s.width() * 0.025, s.width() * 0.025);
    p.setBrush(kRed);
    // Red food dot near the top-right corner.
    p.drawEllipse(c + QPointF(s.width() * 0.3, -s.height() * 0.3), s.width() * 0.07, s.width() * 0.07);
}

}  // namespace

// Each entry is name, size, draw function. Lambdas wrap drawings that need extra arguments.
QList<Picture> gamePictures() {
    QList<Picture> list;
    const QSizeF piece(12, 12);
    list.append({QStringLiteral("snakeFood"), piece, snakeFood});
    list.append({QStringLiteral("snakeHead"), piece, snakeHead});
    list.append({QStringLiteral("snakeBody"), piece, snakeBody});
    // The tail is filed under this name.
    list.append({QStringLiteral("snakeWei"), piece, snakeTail});
    // Larger than 366 points each way, so the food always has room (see the game's food placement).
    list.append({QStringLiteral("snakeBG"), QSizeF(640, 960), snakeBoard});
    list.append({QStringLiteral("gamePause"), QSizeF(34, 34), pauseButton});
    list.append({QStringLiteral("snakeGuideBG"), QSizeF(260, 300), guideCard});

    list.append({QStringLiteral("game_home_header"), QSizeF(320, 260), homeHeader});
    list.append({QStringLiteral("game_home_footer"), QSizeF(320, 470), homeFooter});
    list.append({QStringLiteral("game_button_quit"), QSizeF(62, 59), quitButton});
    list.append({QStringLiteral("game_arrow_right"), QSizeF(25, 36),
                 [](QPainter& p, const QSizeF& s) { pageArrow(p, s, true); }});
    list.append({QStringLiteral("game_arrow_left"), QSizeF(25, 36),
                 [](QPainter& p, const QSizeF& s) { pageArrow(p, s, false); }});
    // One row per big home button: its colour, glyph, picture height and the words drawn on it.
    struct Big {
        const char* name;
        QColor color;
        void (*glyph)(QPainter&, const QRectF&);
        double height;
        const char* words;
    };
    // The card is 100 high in every button. Only the transparent frame height differs, 191 for the
    // first three and 181 for the rest.
    const Big buttons[] = {
        {"game_start_normal", kOrange, playGlyph, 191, "开始游戏"},
        {"game_detail_normal", kBlue, rulesGlyph, 191, "活动规则"},
        {"game_lottery_normal", kRed, giftGlyph, 191, "去抽奖"},
        {"game_apply_normal", kTeal, formGlyph, 181, "我要报名"},
        {"game_ranklist_normal", kPurple, trophyGlyph, 181, "排行榜"},
        {"game_introduce_normal", kMoss, bookGlyph, 181, "游戏介绍"},
    };
    for (const Big& b : buttons) {
        // Copies taken so the lambda captures values by copy. Each entry keeps its own colour,
        // glyph and words after the loop.
        const QColor color = b.color;
        const auto glyph = b.glyph;
        // The words are non-ASCII UTF-8 literals, so they need fromUtf8. The names are plain
        // ASCII, so fromLatin1 is enough for them.
        const QString words = QString::fromUtf8(b.words);
        list.append({QString::fromLatin1(b.name), QSizeF(236, b.height),
                     [color, glyph, words](QPainter& p, const QSizeF& s) { homeButton(p, s, color, glyph, words); }});
    }

    list.append({QStringLiteral("game_home_panel_bg"), QSizeF(280, 320), panelBackground});
    list.append({QStringLiteral("game_home_panel_button"), QSizeF(116, 38),
                 [](QPainter& p, const QSizeF& s) { panelButton(p, s, kMoss.lighter(115)); }});
    list.append({QStringLiteral("game_home_panel_button_lottery"), QSizeF(116, 38),
                 [](QPainter& p, const QSizeF& s) { panelButton(p, s, kOrange); }});
    // 57 x 57. appIcon scales everything from the width.
    list.append({QStringLiteral("Icon"), QSizeF(57, 57), appIcon});
    return list;
}
