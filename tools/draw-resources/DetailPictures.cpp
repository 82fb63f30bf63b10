// Pictures of the app detail screen: the gallery's play mark and shade, the tab buttons, the stars, the
// related tab's lines and arrow, the comment row's avatar, share switches, send and up-vote marks.
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

#include "Pictures.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

const QColor kOrange(0xfe, 0x89, 0x00);
const QColor kStar(0xff, 0xb4, 0x00);
const QColor kSina(0xe6, 0x16, 0x2d);
const QColor kTencent(0x2b, 0x8c, 0xd8);

QPainterPath star(const QPointF& c, double outer) {
    QPainterPath path;
    const double inner = outer * 0.42;
    for (int i = 0; i < 10; ++i) {
        const double r = i % 2 == 0 ? outer : inner;
        const double a = -kPi / 2 + i * kPi / 5;
        const QPointF p(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
        if (i == 0)
            path.moveTo(p);
        else
            path.lineTo(p);
    }
    path.closeSubpath();
    return path;
}

// Five stars, `level` half stars of them lit (0 to 10).
Picture stars(int level) {
    return {QStringLiteral("star%1").arg(level), QSizeF(80, 15), [level](QPainter& p, const QSizeF& s) {
                p.setRenderHint(QPainter::Antialiasing);
                const double w = s.width() / 5;
                QPainterPath all;
                for (int i = 0; i < 5; ++i) all.addPath(star(QPointF(w * i + w / 2, s.height() / 2), s.height() / 2 - 0.5));
                p.setPen(QPen(QColor(0xb0, 0x80, 0x20), 0.8));
                p.setBrush(QColor(0xd8, 0xd8, 0xd8));
                p.drawPath(all);
                p.save();
                p.setClipRect(QRectF(0, 0, w * level / 2.0, s.height()));
                p.setBrush(kStar);
                p.drawPath(all);
                p.restore();
            }};
}

void playMark(QPainter& p, const QSizeF& s) {
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(s.width() / 2, s.height() / 2);
    const double r = std::min(s.width(), s.height()) / 2 - 2;
    p.setPen(QPen(Qt::white, 3));
    p.setBrush(QColor(0, 0, 0, 120));
    p.drawEllipse(c, r, r);
    QPainterPath tri;
    tri.moveTo(c + QPointF(-r * 0.35, -r * 0.5));
    tri.lineTo(c + QPointF(r * 0.55, 0));
    tri.lineTo(c + QPointF(-r * 0.35, r * 0.5));
    tri.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(tri);
}

void galleryMask(QPainter& p, const QSizeF& s) {
    QLinearGradient g(0, 0, 0, s.height());
    g.setColorAt(0, QColor(0, 0, 0, 0));
    g.setColorAt(0.45, QColor(0, 0, 0, 110));
    g.setColorAt(1, QColor(0, 0, 0, 235));
    p.fillRect(QRectF(QPointF(0, 0), s), g);
}

void tab(QPainter& p, const QSizeF& s, bool selected) {
    QLinearGradient g(0, 0, 0, s.height());
    g.setColorAt(0, selected ? QColor(0x3a, 0x3a, 0x3a) : QColor(0x1c, 0x1c, 0x1c));
    g.setColorAt(1, selected ? QColor(0x26, 0x26, 0x26) : QColor(0x0c, 0x0c, 0x0c));
    p.fillRect(QRectF(QPointF(0, 0), s), g);
    p.fillRect(QRectF(0, 0, 0.5, s.height()), QColor(255, 255, 255, 40));
    if (selected) p.fillRect(QRectF(0, s.height() - 3, s.width(), 3), kOrange);
}

void noContent(QPainter& p, const QSizeF& s) {
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRectF(QPointF(0, 0), s), QColor(0xf0, 0xf0, 0xf0, 235));
    const QPointF c(s.width() / 2, s.height() / 2 - 20);
    p.setPen(QPen(QColor(0xb0, 0xb0, 0xb0), 3));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(c.x() - 30, c.y() - 34, 60, 68), 6, 6);
    for (int i = 0; i < 3; ++i) p.drawLine(QPointF(c.x() - 18, c.y() - 16 + i * 14), QPointF(c.x() + 18, c.y() - 16 + i * 14));
    QFont f;
    f.setPixelSize(15);
    p.setFont(f);
    p.setPen(QColor(0x77, 0x77, 0x77));
    p.drawText(QRectF(0, c.y() + 44, s.width(), 24), Qt::AlignCenter, QStringLiteral("暂无相关内容"));
}

void articleBar(QPainter& p, const QSizeF& s) {
    QLinearGradient g(0, 0, 0, s.height());
    g.setColorAt(0, QColor(0x4a, 0x4a, 0x4a));
    g.setColorAt(1, QColor(0x18, 0x18, 0x18));
    p.fillRect(QRectF(QPointF(0, 0), s), g);
    p.fillRect(QRectF(0, s.height() - 2, s.width(), 2), kOrange);
}

void face(QPainter& p, const QSizeF& s) {
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRectF(QPointF(0, 0), s), QColor(0xc8, 0xd6, 0xe4));
    const double w = s.width();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x7a, 0x92, 0xaa));
    p.drawEllipse(QPointF(w / 2, w * 0.38), w * 0.2, w * 0.2);
    p.drawEllipse(QPointF(w / 2, w * 1.02), w * 0.38, w * 0.4);
}

// A weibo mark: the service's colour in a disc (greyed when off), with an eye.
Picture service(const QString& name, const QSizeF& size, const QColor& color) {
    return {name, size, [color](QPainter& p, const QSizeF& s) {
                p.setRenderHint(QPainter::Antialiasing);
                const QPointF c(s.width() / 2, s.height() / 2);
                const double r = std::min(s.width(), s.height()) / 2 - 1;
                p.setPen(QPen(color.darker(140), 1));
                p.setBrush(color);
                p.drawEllipse(c, r, r);
                p.setPen(Qt::NoPen);
                p.setBrush(Qt::white);
                p.drawEllipse(c, r * 0.55, r * 0.38);
                p.setBrush(color.darker(150));
                p.drawEllipse(c, r * 0.22, r * 0.22);
            }};
}

void moreArrow(QPainter& p, const QSizeF& s) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x99, 0x99, 0x99), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath path;
    path.moveTo(s.width() * 0.35, s.height() * 0.2);
    path.lineTo(s.width() * 0.68, s.height() * 0.5);
    path.lineTo(s.width() * 0.35, s.height() * 0.8);
    p.drawPath(path);
}

void sendButton(QPainter& p, const QSizeF& s) {
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, s.height());
    g.setColorAt(0, kOrange.lighter(120));
    g.setColorAt(1, kOrange.darker(115));
    p.setPen(QPen(kOrange.darker(150), 1));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(0.5, 0.5, s.width() - 1, s.height() - 1), 6, 6);
}

void upVote(QPainter& p, const QSizeF& s) {
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath thumb;
    const double w = s.width(), h = s.height();
    thumb.moveTo(w * 0.1, h * 0.45);
    thumb.lineTo(w * 0.3, h * 0.45);
    thumb.lineTo(w * 0.5, h * 0.08);
    thumb.lineTo(w * 0.62, h * 0.15);
    thumb.lineTo(w * 0.56, h * 0.4);
    thumb.lineTo(w * 0.9, h * 0.4);
    thumb.lineTo(w * 0.82, h * 0.9);
    thumb.lineTo(w * 0.1, h * 0.9);
    thumb.closeSubpath();
    p.setPen(QPen(kOrange.darker(130), 1));
    p.setBrush(kOrange);
    p.drawPath(thumb);
}

QList<Picture> detailPictures() {
    QList<Picture> list{
        {QStringLiteral("app_detail_video_defalt"), QSizeF(50, 50), playMark},
        {QStringLiteral("GalleryMask"), QSizeF(320, 150), galleryMask},
        {QStringLiteral("app_detail_tab_normal"), QSizeF(107, 35), [](QPainter& p, const QSizeF& s) { tab(p, s, false); }},
        {QStringLiteral("app_detail_tab_selected"), QSizeF(107, 35), [](QPainter& p, const QSizeF& s) { tab(p, s, true); }},
        {QStringLiteral("detailNoContent"), QSizeF(320, 200), noContent},
        {QStringLiteral("evaluate_detail"), QSizeF(320, 44), articleBar},
        {QStringLiteral("commentIcon"), QSizeF(50, 50), face},
        service(QStringLiteral("sina_small"), QSizeF(20, 20), kSina),
        service(QStringLiteral("tencent_small"), QSizeF(20, 20), kTencent),
        service(QStringLiteral("comment_share_sina_on"), QSizeF(32, 32), kSina),
        service(QStringLiteral("comment_share_sina_off"), QSizeF(32, 32), QColor(0xb8, 0xb8, 0xb8)),
        service(QStringLiteral("comment_share_tencent_on"), QSizeF(32, 32), kTencent),
        service(QStringLiteral("comment_share_tencent_off"), QSizeF(32, 32), QColor(0xb8, 0xb8, 0xb8)),
        {QStringLiteral("app_detail_line"), QSizeF(320, 1),
         [](QPainter& p, const QSizeF& s) { p.fillRect(QRectF(QPointF(0, 0), s), QColor(0, 0, 0, 40)); }},
        {QStringLiteral("app_detail_more_arrow"), QSizeF(16, 16), moreArrow},
        {QStringLiteral("comment_send_bg"), QSizeF(80, 32), sendButton},
        {QStringLiteral("comment_up_vote"), QSizeF(16, 16), upVote},
    };
    for (int level = 0; level <= 10; ++level) list.append(stars(level));
    return list;
}

const PictureSet registered(&detailPictures);

}  // namespace
