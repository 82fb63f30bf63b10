#include "ShellPictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

const QColor kOrange(0xfe, 0x89, 0x00);
const QColor kIconGrey(0x9a, 0x9a, 0x9a);
const QColor kDark(0x1e, 0x1e, 0x1e);

void verticalGradient(QPainter& p, const QRectF& r, const QColor& top, const QColor& bottom) {
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillRect(r, g);
}

// ---- bars

void navigationBackground(QPainter& p, const QSizeF& s) {
    verticalGradient(p, QRectF(QPointF(0, 0), s), QColor(0x3a, 0x3a, 0x3a), QColor(0x16, 0x16, 0x16));
    p.fillRect(QRectF(0, 0, s.width(), 1), QColor(255, 255, 255, 40));
    p.fillRect(QRectF(0, s.height() - 2, s.width(), 2), kOrange);
}

void navigationButton(QPainter& p, const QSizeF& s) {
    const QRectF r(0.5, 0.5, s.width() - 1, s.height() - 1);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, QColor(0x4a, 0x4a, 0x4a));
    g.setColorAt(1, QColor(0x22, 0x22, 0x22));
    p.setPen(QPen(QColor(0, 0, 0, 200), 1));
    p.setBrush(g);
    p.drawRoundedRect(r, 5, 5);
    p.setPen(QPen(QColor(255, 255, 255, 50), 1));
    p.drawLine(QPointF(5, 1.5), QPointF(s.width() - 5, 1.5));
}

void tabBackground(QPainter& p, const QSizeF& s) {
    verticalGradient(p, QRectF(QPointF(0, 0), s), QColor(0x2c, 0x2c, 0x2c), QColor(0x05, 0x05, 0x05));
    p.fillRect(QRectF(0, 0, s.width(), 1), QColor(255, 255, 255, 60));
}

void tabSelection(QPainter& p, const QSizeF& s) {
    QRadialGradient g(QPointF(s.width() / 2, s.height() / 2), s.width() / 2);
    g.setColorAt(0, QColor(kOrange.red(), kOrange.green(), kOrange.blue(), 90));
    g.setColorAt(1, QColor(kOrange.red(), kOrange.green(), kOrange.blue(), 0));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(2, 3, s.width() - 4, s.height() - 6), 6, 6);
    p.fillRect(QRectF(8, s.height() - 3, s.width() - 16, 2), kOrange);
}

// ---- tab icons (30 x 30)

QPainterPath star(const QPointF& c, double outer, double inner) {
    QPainterPath path;
    for (int i = 0; i < 10; ++i) {
        const double r = i % 2 ? inner : outer;
        const double a = -kPi / 2 + i * kPi / 5;
        const QPointF pt(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
        if (i == 0)
            path.moveTo(pt);
        else
            path.lineTo(pt);
    }
    path.closeSubpath();
    return path;
}

void iconBest(QPainter& p, const QColor& c) {
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(star(QPointF(15, 15.5), 12.5, 5.2));
}

void iconCategory(QPainter& p, const QColor& c) {
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 2; ++col) p.drawRoundedRect(QRectF(4 + col * 12, 4 + row * 12, 10, 10), 2.5, 2.5);
}

void iconSearch(QPainter& p, const QColor& c) {
    p.setPen(QPen(c, 3.2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(12.5, 12.5), 8, 8);
    p.drawLine(QPointF(18.5, 18.5), QPointF(26, 26));
}

void iconBt(QPainter& p, const QColor& c) {
    QPainterPath bolt;
    bolt.moveTo(17.5, 2);
    bolt.lineTo(6, 17);
    bolt.lineTo(14, 17);
    bolt.lineTo(11.5, 28);
    bolt.lineTo(24, 12);
    bolt.lineTo(16, 12);
    bolt.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(bolt);
}

void iconManage(QPainter& p, const QColor& c) {
    p.setPen(QPen(c, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(15, 3), QPointF(15, 17));
    p.drawPolyline(QPolygonF({QPointF(9, 11.5), QPointF(15, 17.5), QPointF(21, 11.5)}));
    p.drawPolyline(QPolygonF({QPointF(4, 19), QPointF(4, 26), QPointF(26, 26), QPointF(26, 19)}));
}

using IconDraw = void (*)(QPainter&, const QColor&);

Picture tabIcon(const QString& name, IconDraw draw, bool pressed) {
    return {name, QSizeF(30, 30), [draw, pressed](QPainter& p, const QSizeF&) {
                if (pressed) {
                    // A soft glow behind the lit icon.
                    QRadialGradient g(QPointF(15, 15), 15);
                    g.setColorAt(0, QColor(kOrange.red(), kOrange.green(), kOrange.blue(), 70));
                    g.setColorAt(1, QColor(kOrange.red(), kOrange.green(), kOrange.blue(), 0));
                    p.setPen(Qt::NoPen);
                    p.setBrush(g);
                    p.drawEllipse(QPointF(15, 15), 15, 15);
                }
                draw(p, pressed ? kOrange : kIconGrey);
            }};
}

// ---- the screen saver's picture (120 x 120): a download arrow in a ring

void saverPicture(QPainter& p, const QSizeF& s) {
    const QPointF c(s.width() / 2, s.height() / 2);
    QRadialGradient glow(c, s.width() / 2);
    glow.setColorAt(0, QColor(0x2a, 0x9d, 0xf4, 90));
    glow.setColorAt(1, QColor(0x2a, 0x9d, 0xf4, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(c, s.width() / 2, s.height() / 2);
    p.setPen(QPen(QColor(0x2a, 0x9d, 0xf4), 5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, 46, 46);
    p.setPen(QPen(Qt::white, 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(c.x(), c.y() - 26), QPointF(c.x(), c.y() + 14));
    p.drawPolyline(QPolygonF({QPointF(c.x() - 18, c.y() - 2), QPointF(c.x(), c.y() + 16), QPointF(c.x() + 18, c.y() - 2)}));
    p.setPen(QPen(QColor(255, 255, 255, 160), 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(c.x() - 22, c.y() + 28), QPointF(c.x() + 22, c.y() + 28));
}

// ---- first-use guides: the screen dimmed but for a spotlight on the feature, an arrow to it and a
// finger that taps or swipes there. Spots are given on the 480-point screen and follow a taller one.

struct GuideSpot {
    QPointF spot;      // centre of the spotlight
    double radius;
    bool swipe;        // a finger swiping left along a row instead of tapping
    bool fromBottom;   // the spot keeps its distance to the bottom edge on a taller screen
};

const GuideSpot kGuideSpots[] = {
    {QPointF(278, 132), 26, false, false},   // hot attention: a topic's follow button
    {QPointF(287, 117), 22, false, false},   // album keeping: the first card's keep button (star)
    {QPointF(160, 118), 34, true, false},    // management: swipe a row for its actions
    {QPointF(160, 116), 44, true, false},    // hot attention list: swipe the first topic open to follow it
    {QPointF(160, 458), 30, false, true},    // app detail: the download button in the bottom bar
    {QPointF(160, 128), 34, true, false},    // favourites: swipe a row to remove it
};

void finger(QPainter& p, const QPointF& tip) {
    p.setPen(QPen(QColor(0x33, 0x33, 0x33), 1.5));
    p.setBrush(QColor(0xff, 0xe0, 0xc4));
    p.drawRoundedRect(QRectF(tip.x() - 7, tip.y(), 14, 34), 7, 7);
    p.drawRoundedRect(QRectF(tip.x() - 12, tip.y() + 22, 28, 30), 10, 10);
}

void guide(QPainter& p, const QSizeF& s, const GuideSpot& g) {
    QPointF spot = g.spot;
    if (g.fromBottom) spot.setY(s.height() - (480 - spot.y()));
    QPainterPath dim;
    dim.addRect(QRectF(QPointF(0, 0), s));
    QPainterPath hole;
    if (g.swipe) {
        hole.addRoundedRect(QRectF(6, spot.y() - g.radius, s.width() - 12, 2 * g.radius), 10, 10);
    } else {
        hole.addEllipse(spot, g.radius, g.radius);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 165));
    p.drawPath(dim.subtracted(hole));

    QPen ring(QColor(255, 255, 255, 230), 2.5, Qt::DashLine, Qt::RoundCap);
    p.setPen(ring);
    p.setBrush(Qt::NoBrush);
    p.drawPath(hole);

    // A curved arrow from the middle of the screen towards the spot.
    const QPointF from(s.width() / 2, s.height() / 2 + (spot.y() < s.height() / 2 ? 40 : -60));
    const QPointF to = g.swipe ? QPointF(s.width() / 2, spot.y() + g.radius + 14)
                               : spot + QPointF(spot.x() > s.width() / 2 ? -g.radius - 10 : g.radius + 10,
                                                spot.y() < s.height() / 2 ? g.radius : -g.radius);
    QPainterPath arrow;
    arrow.moveTo(from);
    arrow.quadTo(QPointF(from.x() - 60, (from.y() + to.y()) / 2), to);
    p.setPen(QPen(kOrange, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(arrow);
    const double angle = arrow.angleAtPercent(1) * kPi / 180;
    const QPointF dir(std::cos(angle), -std::sin(angle));
    const QPointF normal(-dir.y(), dir.x());
    QPainterPath head;
    head.moveTo(to + dir * 12);
    head.lineTo(to + normal * 8);
    head.lineTo(to - normal * 8);
    head.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(kOrange);
    p.drawPath(head);

    if (g.swipe) {
        p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(s.width() - 60, spot.y()), QPointF(80, spot.y()));
        p.drawPolyline(QPolygonF({QPointF(92, spot.y() - 10), QPointF(80, spot.y()), QPointF(92, spot.y() + 10)}));
        finger(p, QPointF(s.width() - 70, spot.y() - 4));
    } else {
        finger(p, spot + QPointF(g.radius * 0.3, g.radius * 0.3));
    }
}

// ---- launch pictures: the logo on a dark ground (the spinner turns in the middle, below the logo)

void launch(QPainter& p, const QSizeF& s) {
    verticalGradient(p, QRectF(QPointF(0, 0), s), QColor(0x2b, 0x2b, 0x2b), QColor(0x05, 0x05, 0x05));
    const QPointF c(s.width() / 2, s.height() / 2 - 110);
    QRadialGradient glow(c, 120);
    glow.setColorAt(0, QColor(kOrange.red(), kOrange.green(), kOrange.blue(), 70));
    glow.setColorAt(1, QColor(0, 0, 0, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(c, 120, 120);
    const QRectF tile(c.x() - 48, c.y() - 48, 96, 96);
    QLinearGradient body(tile.topLeft(), tile.bottomLeft());
    body.setColorAt(0, QColor(0xff, 0xa6, 0x2b));
    body.setColorAt(1, QColor(0xe0, 0x6a, 0x00));
    p.setBrush(body);
    p.drawRoundedRect(tile, 20, 20);
    // A "Y" of three strokes, and a play mark in its fork.
    p.setPen(QPen(Qt::white, 11, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(c.x() - 24, c.y() - 26), QPointF(c.x(), c.y() + 2), QPointF(c.x() + 24, c.y() - 26)}));
    p.drawLine(QPointF(c.x(), c.y() + 2), QPointF(c.x(), c.y() + 30));
    // A row of dots under the logo: the portal's pages.
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 3; ++i) {
        p.setBrush(i == 1 ? kOrange : QColor(0x66, 0x66, 0x66));
        p.drawEllipse(QPointF(c.x() - 16 + i * 16, c.y() + 76), 4, 4);
    }
}

}  // namespace

QList<Picture> shellPictures() {
    QList<Picture> out = {
        {QStringLiteral("app_navigation_bg"), QSizeF(320, 44), navigationBackground},
        {QStringLiteral("app_navigation_btn_bg"), QSizeF(40, 30), navigationButton},
        {QStringLiteral("masterTab_BG"), QSizeF(320, 49), tabBackground},
        {QStringLiteral("masterSelectBG"), QSizeF(64, 49), tabSelection},
        {QStringLiteral("下载屏保"), QSizeF(120, 120), saverPicture},
        {QStringLiteral("Default"), QSizeF(320, 480), launch},
        {QStringLiteral("Default-568h"), QSizeF(320, 568), launch},
    };
    const struct {
        const char* name;
        IconDraw draw;
    } icons[] = {{"best", iconBest}, {"category", iconCategory}, {"search", iconSearch}, {"BT", iconBt}, {"mamage", iconManage}};
    for (const auto& icon : icons) {
        out.append(tabIcon(QString::fromLatin1(icon.name), icon.draw, false));
        out.append(tabIcon(QString::fromLatin1(icon.name) + QStringLiteral("_pressed"), icon.draw, true));
    }
    const char* const guides[] = {"热门关注", "合辑收藏", "管理", "热门关注列表", "应用详情", "收藏页"};
    for (int i = 0; i < 6; ++i) {
        const GuideSpot spot = kGuideSpots[i];
        auto draw = [spot](QPainter& p, const QSizeF& s) { guide(p, s, spot); };
        out.append({QString::fromUtf8(guides[i]) + QStringLiteral("_4"), QSizeF(320, 480), draw});
        out.append({QString::fromUtf8(guides[i]) + QStringLiteral("_5"), QSizeF(320, 568), draw});
    }
    return out;
}
