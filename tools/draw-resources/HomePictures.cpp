// The home tab's pictures: the settings button with its activity mark, the lottery button's frames with
// the "NEW" flag, the QR button and the section arrow. Shapes only.
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "Pictures.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Shared dark rounded backdrop for the settings and QR buttons, inset 1 so its outline stays
// inside.
void barButton(QPainter& p, const QSizeF& s) {
    const QRectF r(1, 1, s.width() - 2, s.height() - 2);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, QColor(0x4a, 0x5a, 0x59));
    g.setColorAt(1, QColor(0x26, 0x30, 0x30));
    p.setPen(QPen(QColor(0x15, 0x1c, 0x1c), 1));
    p.setBrush(g);
    p.drawRoundedRect(r, 5, 5);
}

void settingIcon(QPainter& p, const QSizeF& s) {
    barButton(p, s);
    const QPointF c(s.width() / 2, s.height() / 2);
    QPainterPath gear;
    // Sixteen arc steps around c, alternating radius 9 and 7, make eight teeth. Each step covers
    // π/8 centred on i·π/8, and the lineTo between steps gives the teeth their straight sides.
    for (int i = 0; i < 16; ++i) {
        const double r = i % 2 == 0 ? 9.0 : 7.0;
        const double a1 = i * kPi / 8 - kPi / 16;
        const double a2 = i * kPi / 8 + kPi / 16;
        const QPointF p1(c.x() + r * std::cos(a1), c.y() + r * std::sin(a1));
        const QPointF p2(c.x() + r * std::cos(a2), c.y() + r * std::sin(a2));
        if (i == 0) {
            gear.moveTo(p1);
        } else {
            gear.lineTo(p1);
        }
        gear.lineTo(p2);
    }
    gear.closeSubpath();
    QPainterPath hole;
    hole.addEllipse(c, 3.2, 3.2);
    // Subtracting the hole makes a real gap in the shape. fillPath draws no outline.
    p.fillPath(gear.subtracted(hole), Qt::white);
}

void newsMark(QPainter& p, const QSizeF& s) {
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(QColor(0xe0, 0x2b, 0x20));
    // Inset 0.5 so the 1-wide white rim stays inside the 9 x 9 picture.
    p.drawEllipse(QRectF(0.5, 0.5, s.width() - 1, s.height() - 1));
}

void qrIcon(QPainter& p, const QSizeF& s) {
    barButton(p, s);
    const double side = 18;
    // An 18-point square centred in the button: for 36 x 30, offset (9, 6).
    const QPointF o((s.width() - side) / 2, (s.height() - side) / 2);
    // One 7 x 7 corner mark: white square, dark ring, white centre.
    const auto finder = [&p](const QPointF& at) {
        p.fillRect(QRectF(at, QSizeF(7, 7)), Qt::white);
        p.fillRect(QRectF(at + QPointF(1.2, 1.2), QSizeF(4.6, 4.6)), QColor(0x30, 0x3c, 0x3c));
        p.fillRect(QRectF(at + QPointF(2.3, 2.3), QSizeF(2.4, 2.4)), Qt::white);
    };
    finder(o);
    finder(o + QPointF(side - 7, 0));
    finder(o + QPointF(0, side - 7));
    // Offsets of the 2 x 2 white dots inside the 18-point square.
    const int cells[][2] = {{9, 9}, {11, 9}, {13, 11}, {9, 13}, {15, 13}, {11, 15}, {15, 16}, {9, 16}, {13, 14}};
    for (const auto& cell : cells) p.fillRect(QRectF(o + QPointF(cell[0], cell[1]), QSizeF(2, 2)), Qt::white);
}

// A gift box whose lid turns by frame: the lottery button's animation.
Picture lotteryFrame(int n) {
    return {QStringLiteral("lottery_icon_%1").arg(n), QSizeF(20, 20), [n](QPainter& p, const QSizeF& s) {
                // Frames 1 to 4 tilt the lid 0, -10, 10 and -18 degrees. Any other n also gets
                // -18.
                const double tilt = n == 1 ? 0 : (n == 2 ? -10 : (n == 3 ? 10 : -18));
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(0xe8, 0x3a, 0x2e));
                p.drawRoundedRect(QRectF(3, 9, 14, 10), 1.5, 1.5);
                p.setBrush(QColor(0xff, 0xd2, 0x3c));
                p.drawRect(QRectF(9, 9, 2, 10));
                p.save();
                // The lid turns about its own centre, 8 from the top, so it rocks in place on the
                // box.
                p.translate(s.width() / 2, 8);
                p.rotate(tilt);
                p.setBrush(QColor(0xf2, 0x4b, 0x3c));
                p.drawRoundedRect(QRectF(-8.5, -2.5, 17, 4.5), 1.5, 1.5);
                p.setBrush(QColor(0xff, 0xd2, 0x3c));
                p.drawRect(QRectF(-1, -2.5, 2, 4.5));
                // The bow's two loops are drawn in lid coordinates, so they tilt with the lid.
                p.drawEllipse(QPointF(-2.5, -4.5), 2.3, 1.6);
                p.drawEllipse(QPointF(2.5, -4.5), 2.3, 1.6);
                p.restore();
            }};
}

void newFlag(QPainter& p, const QSizeF& s) {
    QPainterPath tag;
    tag.moveTo(0, 0);
    tag.lineTo(s.width() - 3, 0);
    // Tag body with a 3-point point on the right.
    tag.lineTo(s.width(), s.height() / 2);
    tag.lineTo(s.width() - 3, s.height());
    tag.lineTo(0, s.height());
    tag.closeSubpath();
    p.fillPath(tag, QColor(0xe0, 0x2b, 0x20));
    QFont font;
    font.setPixelSize(8);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    // The text box leaves out 2 on the right, so the word centres on the tag's body.
    p.drawText(QRectF(0, 0, s.width() - 2, s.height()), Qt::AlignCenter, QStringLiteral("NEW"));
}

void moreArrow(QPainter& p, const QSizeF& s) {
    // No brush is needed: both strokes are lines, forming a right-pointing chevron from 35% to 70%
    // of the width.
    p.setPen(QPen(QColor(0xf2, 0x9b, 0x32), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(s.width() * 0.35, s.height() * 0.2), QPointF(s.width() * 0.7, s.height() * 0.5));
    p.drawLine(QPointF(s.width() * 0.7, s.height() * 0.5), QPointF(s.width() * 0.35, s.height() * 0.8));
}

QList<Picture> homePictures() {
    QList<Picture> out{
        {QStringLiteral("settingicon"), QSizeF(36, 30), settingIcon},
        {QStringLiteral("settingnews"), QSizeF(9, 9), newsMark},
        {QStringLiteral("QCcode"), QSizeF(36, 30), qrIcon},
        {QStringLiteral("flag_NEW"), QSizeF(24, 11), newFlag},
        {QStringLiteral("recommend_more_arrow"), QSizeF(12, 12), moreArrow},
    };
    // Appends lottery_icon_1 through lottery_icon_4 after the fixed pictures.
    for (int n = 1; n <= 4; ++n) out.append(lotteryFrame(n));
    return out;
}

// homePictures is in an anonymous namespace, so this file-scope object, built during static
// initialisation, is the only place outside the function that refers to it.
static const PictureSet registered(&homePictures);

}  // namespace
