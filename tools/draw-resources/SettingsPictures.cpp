#include "SettingsPictures.h"
#include "PictureText.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <functional>

namespace {

constexpr double kPi = 3.14159265358979323846;

const QColor kOrange(0xfe, 0x89, 0x00);
const QColor kGreen(0x45, 0xba, 0x5b);
const QColor kBlue(0x2f, 0x9b, 0xe0);
const QColor kRed(0xe0, 0x3c, 0x31);
const QColor kSky(0x1f, 0xa0, 0xd6);
const QColor kPurple(0x8e, 0x5c, 0xd1);
const QColor kTeal(0x1c, 0xb0, 0xa4);

using Glyph = std::function<void(QPainter&, const QPointF& centre)>;

// A row icon: a rounded tile in its colour with a white glyph.
Picture rowIcon(const char* name, const QColor& color, Glyph glyph) {
    return {QString::fromUtf8(name), QSizeF(29, 29), [color, glyph](QPainter& p, const QSizeF& s) {
                const QRectF r(1, 1, s.width() - 2, s.height() - 2);
                QLinearGradient g(r.topLeft(), r.bottomLeft());
                g.setColorAt(0, color.lighter(125));
                g.setColorAt(1, color.darker(115));
                p.setPen(QPen(color.darker(150), 0.8));
                p.setBrush(g);
                p.drawRoundedRect(r, 6, 6);
                p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                p.setBrush(Qt::NoBrush);
                glyph(p, QPointF(s.width() / 2, s.height() / 2));
            }};
}

void flag(QPainter& p, const QPointF& c) {  // activities
    p.drawLine(c + QPointF(-6, 8), c + QPointF(-6, -8));
    QPainterPath cloth;
    cloth.moveTo(c + QPointF(-6, -8));
    cloth.lineTo(c + QPointF(7, -5));
    cloth.lineTo(c + QPointF(-6, 1));
    cloth.closeSubpath();
    p.fillPath(cloth, Qt::white);
}

void arrowDown(QPainter& p, const QPointF& c) {  // desktop download
    p.drawLine(c + QPointF(0, -8), c + QPointF(0, 4));
    p.drawLine(c + QPointF(-5, -1), c + QPointF(0, 4));
    p.drawLine(c + QPointF(5, -1), c + QPointF(0, 4));
    p.drawLine(c + QPointF(-8, 8), c + QPointF(8, 8));
}

void gauge(QPainter& p, const QPointF& c) {  // save traffic
    p.drawArc(QRectF(c.x() - 8, c.y() - 6, 16, 16), 0, 180 * 16);
    p.drawLine(c + QPointF(0, 2), c + QPointF(-5, -3));
    p.setBrush(Qt::white);
    p.drawEllipse(c + QPointF(0, 2), 1.5, 1.5);
}

void badge(QPainter& p, const QPointF& c) {  // desktop badge
    p.drawRoundedRect(QRectF(c.x() - 8, c.y() - 5, 13, 13), 3, 3);
    p.setBrush(Qt::white);
    p.drawEllipse(c + QPointF(5, -5), 3.5, 3.5);
}

void wifi(QPainter& p, const QPointF& c) {
    for (int i = 1; i <= 3; ++i) {
        const double r = 3.5 * i;
        p.drawArc(QRectF(c.x() - r, c.y() + 6 - r, 2 * r, 2 * r), 45 * 16, 90 * 16);
    }
    p.setBrush(Qt::white);
    p.drawEllipse(c + QPointF(0, 6), 1.5, 1.5);
}

void box(QPainter& p, const QPointF& c) {  // delete package
    p.drawRect(QRectF(c.x() - 6, c.y() - 4, 12, 12));
    p.drawLine(c + QPointF(-8, -4), c + QPointF(8, -4));
    p.drawLine(c + QPointF(-3, -8), c + QPointF(3, -8));
    p.drawLine(c + QPointF(-2, 0), c + QPointF(-2, 5));
    p.drawLine(c + QPointF(2, 0), c + QPointF(2, 5));
}

void broom(QPainter& p, const QPointF& c) {  // clear cache
    p.drawLine(c + QPointF(6, -8), c + QPointF(-1, 1));
    QPainterPath head;
    head.moveTo(c + QPointF(-1, 1));
    head.lineTo(c + QPointF(-8, 8));
    head.lineTo(c + QPointF(2, 8));
    head.closeSubpath();
    p.fillPath(head, Qt::white);
}

void eye(QPainter& p, const QPointF& c) {  // weibo
    p.drawEllipse(c + QPointF(-1, 1), 8, 6);
    p.setBrush(Qt::white);
    p.drawEllipse(c + QPointF(-1, 1), 2.5, 2.5);
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(c.x() + 2, c.y() - 10, 8, 8), 0, 90 * 16);
}

void bubble(QPainter& p, const QPointF& c) {  // feedback
    p.drawRoundedRect(QRectF(c.x() - 8, c.y() - 7, 16, 11), 3, 3);
    p.drawLine(c + QPointF(-3, 4), c + QPointF(-5, 8));
    p.drawLine(c + QPointF(-4, -2), c + QPointF(4, -2));
}

void info(QPainter& p, const QPointF& c) {  // about
    p.drawEllipse(c, 8.5, 8.5);
    p.drawLine(c + QPointF(0, -1), c + QPointF(0, 5));
    p.setBrush(Qt::white);
    p.drawEllipse(c + QPointF(0, -4.5), 1.2, 1.2);
}

void turn(QPainter& p, const QSizeF& s) {
    p.setPen(QPen(QColor(0xc8, 0xc8, 0xc8), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(2, 2), QPointF(s.width() - 2, s.height() / 2));
    p.drawLine(QPointF(s.width() - 2, s.height() / 2), QPointF(2, s.height() - 2));
}

// The feedback boxes: a light panel with a soft inner rim, tiled behind the editors.
void inputBox(QPainter& p, const QSizeF& s) {
    const QRectF r(0.5, 0.5, s.width() - 1, s.height() - 1);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, QColor(0xea, 0xea, 0xea));
    g.setColorAt(0.08, Qt::white);
    g.setColorAt(1, QColor(0xf7, 0xf7, 0xf7));
    p.setPen(QPen(QColor(0x9a, 0x9a, 0x9a), 1));
    p.setBrush(g);
    p.drawRoundedRect(r, 6, 6);
}

// The credits picture: a controller emblem on a glow above the credits.
void aboutPicture(QPainter& p, const QSizeF& s) {
    const QPointF c(s.width() / 2, 110);
    QRadialGradient glow(c, 110);
    glow.setColorAt(0, QColor(kOrange.red(), kOrange.green(), kOrange.blue(), 120));
    glow.setColorAt(1, QColor(kOrange.red(), kOrange.green(), kOrange.blue(), 0));
    p.fillRect(QRectF(QPointF(0, 0), s), glow);

    QPainterPath pad;
    pad.addRoundedRect(QRectF(c.x() - 60, c.y() - 30, 120, 60), 30, 30);
    QLinearGradient body(c - QPointF(0, 30), c + QPointF(0, 30));
    body.setColorAt(0, kOrange.lighter(120));
    body.setColorAt(1, kOrange.darker(120));
    p.setPen(QPen(kOrange.darker(160), 1.5));
    p.setBrush(body);
    p.drawPath(pad);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(c.x() - 38, c.y() - 4, 20, 8));
    p.drawRect(QRectF(c.x() - 32, c.y() - 10, 8, 20));
    for (int i = 0; i < 4; ++i) {
        const double a = kPi / 2 * i;
        p.drawEllipse(c + QPointF(32 + 9 * std::cos(a), 9 * std::sin(a)), 4, 4);
    }
    // The credits, in words.
    drawWords(p, QStringLiteral("Yoquel游戏中心"), QRectF(0, 190, s.width(), 30), 22);
    const char* const lines[] = {"海量精品游戏，一键下载安装", "应用更新提醒，存档随包导入", "玩贪吃蛇，赢抽奖机会",
                                 "感谢您的使用与支持"};
    double y = 232;
    for (const char* line : lines) {
        drawWords(p, QString::fromUtf8(line), QRectF(20, y, s.width() - 40, 20), 14, QColor(0xdd, 0xdd, 0xdd));
        y += 24;
    }
}

}  // namespace

QList<Picture> settingsPictures() {
    return {
        rowIcon("活动中心", kRed, flag),
        rowIcon("桌面下载", kBlue, arrowDown),
        rowIcon("节省流量", kGreen, gauge),
        rowIcon("桌面提示", kOrange, badge),
        rowIcon("仅用WIFI", kSky, wifi),
        rowIcon("删除安装包", kPurple, box),
        rowIcon("清除缓存", kTeal, broom),
        rowIcon("绑定新浪", QColor(0xe6, 0x16, 0x2d), eye),
        rowIcon("绑定腾讯", QColor(0x2b, 0x8c, 0xd8), eye),
        rowIcon("意见反馈", kGreen.darker(110), bubble),
        rowIcon("关于我们", kBlue.darker(110), info),
        {QStringLiteral("turn"), QSizeF(9, 14), turn},
        {QStringLiteral("submitText"), QSizeF(300, 150), inputBox},
        {QStringLiteral("contactText"), QSizeF(300, 36), inputBox},
        {QStringLiteral("aboutImg"), QSizeF(320, 360), aboutPicture},
    };
}
