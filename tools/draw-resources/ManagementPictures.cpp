/*
 * Builds the management tab's picture list, each entry made of a name, a size and a painting
 * function that draws into that size. Most entries come in pairs from addButton: a default and a
 * pressed picture that share one colour and glyph. In each, disc paints the shaded body and the
 * glyph then draws white strokes over it about the same centre. The retry picture and the icon
 * placeholder are single entries with their own painters. File-wide colours and the 44 by 44
 * button size feed every painter.
 */
#include "ManagementPictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

const QColor kBlue(0x00, 0xcc, 0xff);
const QColor kOrange(0xff, 0x8a, 0x00);
const QColor kGreen(0x3c, 0xb8, 0x4a);
const QColor kRed(0xe0, 0x4a, 0x3c);
const QColor kGrey(0xa8, 0xa8, 0xa8);

// disc keeps 3 units clear of the edge, so on this 44 square its radius is 19.
const QSizeF kButton(44, 44);

// A round button body: a shaded disc with a darker rim; pressed is darker all over.
void disc(QPainter& p, const QSizeF& s, const QColor& color, bool pressed) {
    const QPointF c(s.width() / 2, s.height() / 2);
    const double r = std::min(s.width(), s.height()) / 2 - 3;
    // Pressed darkens the base before the gradient and the rim are taken from it, so the whole
    // disc shifts, not just its fill.
    const QColor base = pressed ? color.darker(130) : color;
    // The gradient centre sits half a radius above the disc's and reaches 1.7 radii, so the disc
    // lightens toward the top: at r 19 that is 9.5 up and 32.3 out.
    QRadialGradient g(c - QPointF(0, r * 0.5), r * 1.7);
    g.setColorAt(0, base.lighter(125));
    g.setColorAt(1, base.darker(115));
    p.setPen(QPen(base.darker(150), 1));
    p.setBrush(g);
    p.drawEllipse(c, r, r);
}

QPointF centre(const QSizeF& s) { return QPointF(s.width() / 2, s.height() / 2); }

void pauseGlyph(QPainter& p, const QSizeF& s) {
    const QPointF c = centre(s);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(c.x() - 6.5, c.y() - 8, 4.5, 16), 1.5, 1.5);
    p.drawRoundedRect(QRectF(c.x() + 2, c.y() - 8, 4.5, 16), 1.5, 1.5);
}

void playGlyph(QPainter& p, const QSizeF& s) {
    const QPointF c = centre(s);
    QPainterPath tri;
    tri.moveTo(c + QPointF(-5, -9));
    tri.lineTo(c + QPointF(9, 0));
    tri.lineTo(c + QPointF(-5, 9));
    tri.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(tri);
}

void clockGlyph(QPainter& p, const QSizeF& s) {
    const QPointF c = centre(s);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 2.2));
    p.drawEllipse(c, 10, 10);
    p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c, c + QPointF(0, -7));
    p.drawLine(c, c + QPointF(5, 3));
}

void dotsGlyph(QPainter& p, const QSizeF& s) {
    const QPointF c = centre(s);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    for (int i = -1; i <= 1; ++i) p.drawEllipse(c + QPointF(i * 7.5, 0), 2.6, 2.6);
}

// An arrow along the vertical axis, pointing down (install) or up (update), with a tray for install.
void arrowGlyph(QPainter& p, const QSizeF& s, bool down, bool tray) {
    const QPointF c = centre(s);
    const double dir = down ? 1 : -1;
    const double shaftTop = tray ? -10 : -9;
    p.setPen(QPen(Qt::white, 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // With the tray the shaft stops at 4 and the tip at 5, inside the tray walls that run from 4
    // to 10; without it they reach 8 and 9.
    p.drawLine(c + QPointF(0, shaftTop * dir), c + QPointF(0, (tray ? 4 : 8) * dir));
    QPainterPath head;
    const QPointF tip = c + QPointF(0, (tray ? 5 : 9) * dir);
    // The arms start 6.5 back from the tip, against dir, so they form a chevron pointing the way
    // of travel.
    head.moveTo(tip + QPointF(-6.5, -6.5 * dir));
    head.lineTo(tip);
    head.lineTo(tip + QPointF(6.5, -6.5 * dir));
    p.drawPath(head);
    if (tray) {
        QPainterPath base;
        // The tray ignores dir and always sits below the centre; the one call that asks for a tray
        // also points the arrow down.
        base.moveTo(c + QPointF(-10, 4));
        base.lineTo(c + QPointF(-10, 10));
        base.lineTo(c + QPointF(10, 10));
        base.lineTo(c + QPointF(10, 4));
        p.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(base);
    }
}

void binGlyph(QPainter& p, const QSizeF& s) {
    const QPointF c = centre(s);
    p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawLine(c + QPointF(-9, -6), c + QPointF(9, -6));
    p.drawLine(c + QPointF(-3, -9), c + QPointF(3, -9));
    QPainterPath body;
    body.moveTo(c + QPointF(-7, -6));
    body.lineTo(c + QPointF(-5.5, 10));
    body.lineTo(c + QPointF(5.5, 10));
    body.lineTo(c + QPointF(7, -6));
    p.drawPath(body);
    p.drawLine(c + QPointF(-2, -2), c + QPointF(-2, 6));
    p.drawLine(c + QPointF(2, -2), c + QPointF(2, 6));
}

// A clockwise arc with a head at its end: the retry mark of the failed upgrade check.
void retryGlyph(QPainter& p, const QPointF& c, double r, const QColor& color) {
    // In degrees with y down: the arc starts at -70, runs 290 clockwise and ends at 220, up and
    // left of the centre, leaving a 70 degree gap near the top.
    const double start = -70, sweep = 290, width = 3;
    p.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // QPainter counts sixteenths of a degree anticlockwise, so both values are negated to get a
    // clockwise arc.
    p.drawArc(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), int(-start * 16), int(-sweep * 16));
    const double end = (start + sweep) * kPi / 180;
    const QPointF tip(c.x() + r * std::cos(end), c.y() + r * std::sin(end));
    // tangent points clockwise at the end so the head carries on along the arc; normal points
    // outward from the centre and spans the head's base.
    const QPointF tangent(-std::sin(end), std::cos(end));
    const QPointF normal(std::cos(end), std::sin(end));
    // The head is 6 long (twice the stroke) with a base of 0.9 times that on each side, 10.8
    // across.
    const double h = width * 2;
    QPainterPath head;
    head.moveTo(tip + tangent * h);
    head.lineTo(tip - normal * h * 0.9);
    head.lineTo(tip + normal * h * 0.9);
    head.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(head);
}

void updateFailure(QPainter& p, const QSizeF& s) {
    const QPointF c = centre(s);
    // r is 19 on the 44 square, as in disc; the retry arc uses 0.52 of it, about 9.9.
    const double r = std::min(s.width(), s.height()) / 2 - 3;
    p.setPen(QPen(kOrange.darker(120), 1.5));
    p.setBrush(QColor(0xff, 0xf4, 0xe6));
    p.drawEllipse(c, r, r);
    retryGlyph(p, c, r * 0.52, kOrange);
}

// The icon placeholder: a grey rounded tile with a game pad.
void placeHolder(QPainter& p, const QSizeF& s) {
    QLinearGradient g(0, 0, 0, s.height());
    g.setColorAt(0, QColor(0xe6, 0xe6, 0xe6));
    g.setColorAt(1, QColor(0xc8, 0xc8, 0xc8));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(QPointF(0, 0), s), s.width() * 0.18, s.width() * 0.18);
    const QPointF c = centre(s);
    const double w = s.width() * 0.56, h = s.height() * 0.3;
    p.setBrush(QColor(0xa0, 0xa0, 0xa0));
    p.drawRoundedRect(QRectF(c.x() - w / 2, c.y() - h / 2, w, h), h / 2, h / 2);
    p.setBrush(Qt::white);
    const double arm = h * 0.22;
    // The cross bars meet 0.24 w left of centre, about 8.1 on the 60 tile: one spans from 0.36 w
    // to 0.12 w left, the other 0.12 w above and below, each arm thick, which is 22% of the pad
    // height.
    p.drawRect(QRectF(c.x() - w * 0.36, c.y() - arm / 2, w * 0.24, arm));
    p.drawRect(QRectF(c.x() - w * 0.24 - arm / 2, c.y() - w * 0.12, arm, w * 0.24));
    p.setBrush(kOrange);
    p.drawEllipse(c + QPointF(w * 0.16, h * 0.14), arm * 0.8, arm * 0.8);
    p.drawEllipse(c + QPointF(w * 0.3, -h * 0.14), arm * 0.8, arm * 0.8);
}

using Glyph = void (*)(QPainter&, const QSizeF&);

// name_default and name_pressed (or the given pressed name) of one round button.
void addButton(QList<Picture>& list, const QString& name, const QString& pressedName, const QColor& color,
               Glyph glyph) {
    // Default first. Only the default name gets the suffix; the pressed name is taken whole, as
    // with install_default_pressed.
    for (bool pressed : {false, true}) {
        list.append({pressed ? pressedName : name + QStringLiteral("_default"), kButton,
                     [color, glyph, pressed](QPainter& p, const QSizeF& s) {
                         disc(p, s, color, pressed);
                         glyph(p, s);
                     }});
    }
}

}  // namespace

QList<Picture> managementPictures() {
    QList<Picture> list;
    addButton(list, QStringLiteral("wait"), QStringLiteral("wait_pressed"), kGrey, clockGlyph);
    addButton(list, QStringLiteral("pause"), QStringLiteral("pause_pressed"), kBlue, pauseGlyph);
    addButton(list, QStringLiteral("start"), QStringLiteral("start_pressed"), kGreen, playGlyph);
    addButton(list, QStringLiteral("loading"), QStringLiteral("loading_pressed"), kGrey, dotsGlyph);
    // A captureless lambda converts to the Glyph pointer, which lets a glyph that needs extra
    // arguments be passed.
    addButton(list, QStringLiteral("install"), QStringLiteral("install_default_pressed"), kOrange,
              [](QPainter& p, const QSizeF& s) { arrowGlyph(p, s, true, true); });
    addButton(list, QStringLiteral("update"), QStringLiteral("update_pressed"), kGreen,
              [](QPainter& p, const QSizeF& s) { arrowGlyph(p, s, false, false); });
    addButton(list, QStringLiteral("update2"), QStringLiteral("update2_pressed"), kGrey,
              [](QPainter& p, const QSizeF& s) { arrowGlyph(p, s, false, false); });
    addButton(list, QStringLiteral("uninstall"), QStringLiteral("uninstall_pressed"), kRed, binGlyph);
    list.append({QStringLiteral("local_update_failure"), kButton, updateFailure});
    list.append({QStringLiteral("placeHolder"), QSizeF(60, 60), placeHolder});
    return list;
}
