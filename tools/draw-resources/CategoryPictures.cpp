// Pictures of the category tab: the group row's panel, the long back button, the follow, followed and
// delete buttons of the swiped-open rows, the album filter's arrows, the album card's keep marks and
// placeholder, and the fold marks of the album description.
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <functional>

#include "Pictures.h"

namespace {

const QColor kBlue(0x00, 0xc0, 0xff);
const QColor kOrange(0xfe, 0x89, 0x00);
const QColor kTeal(0x53, 0x6c, 0x6b);
const QColor kDark(0x1c, 0x26, 0x26);

void rowPanel(QPainter& p, const QSizeF& s) {
    QLinearGradient g(0, 0, 0, s.height());
    g.setColorAt(0, QColor(0x2a, 0x3a, 0x3a));
    g.setColorAt(1, QColor(0x16, 0x20, 0x20));
    p.setPen(QPen(kTeal, 1));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(0.5, 0.5, s.width() - 1, s.height() - 1), 6, 6);
    p.setPen(QPen(QColor(255, 255, 255, 40), 1));
    p.drawLine(QPointF(8, 1.5), QPointF(s.width() - 8, 1.5));
}

// A back button: a left-pointing body with a dark gradient.
void backButton(QPainter& p, const QSizeF& s) {
    QPainterPath path;
    const double w = s.width(), h = s.height();
    path.moveTo(1, h / 2);
    path.lineTo(12, 1);
    path.lineTo(w - 5, 1);
    path.quadTo(w - 1, 1, w - 1, 5);
    path.lineTo(w - 1, h - 5);
    path.quadTo(w - 1, h - 1, w - 5, h - 1);
    path.lineTo(12, h - 1);
    path.closeSubpath();
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, QColor(0x3c, 0x4c, 0x4c));
    g.setColorAt(1, QColor(0x1a, 0x24, 0x24));
    p.setPen(QPen(QColor(0x0c, 0x12, 0x12), 1));
    p.setBrush(g);
    p.drawPath(path);
}

// A rounded pill button with a glyph and a text drawn as simple shapes (the caption is the button's picture).
void pill(QPainter& p, const QSizeF& s, const QColor& color, const std::function<void(QPainter&, const QPointF&)>& glyph) {
    QLinearGradient g(0, 0, 0, s.height());
    g.setColorAt(0, color.lighter(120));
    g.setColorAt(1, color.darker(120));
    p.setPen(QPen(color.darker(160), 1));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(1, 1, s.width() - 2, s.height() - 2), s.height() / 2 - 1, s.height() / 2 - 1);
    glyph(p, QPointF(s.width() / 2, s.height() / 2));
}

void plusGlyph(QPainter& p, const QPointF& c) {
    p.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c + QPointF(-9, 0), c + QPointF(9, 0));
    p.drawLine(c + QPointF(0, -9), c + QPointF(0, 9));
}

void tickGlyph(QPainter& p, const QPointF& c) {
    p.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    path.moveTo(c + QPointF(-9, 0));
    path.lineTo(c + QPointF(-3, 7));
    path.lineTo(c + QPointF(10, -7));
    p.drawPath(path);
}

void binGlyph(QPainter& p, const QPointF& c) {
    p.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawLine(c + QPointF(-10, -7), c + QPointF(10, -7));
    p.drawLine(c + QPointF(-3, -10), c + QPointF(3, -10));
    p.drawRect(QRectF(c.x() - 7, c.y() - 5, 14, 15));
    p.drawLine(c + QPointF(-2.5, -2), c + QPointF(-2.5, 7));
    p.drawLine(c + QPointF(2.5, -2), c + QPointF(2.5, 7));
}

void chevron(QPainter& p, const QSizeF& s, bool down, const QColor& color, double half) {
    const QPointF c(s.width() / 2, s.height() / 2);
    const double d = down ? 1 : -1;
    p.setPen(QPen(color, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    path.moveTo(c + QPointF(-half, -d * half / 2));
    path.lineTo(c + QPointF(0, d * half / 2));
    path.lineTo(c + QPointF(half, -d * half / 2));
    p.drawPath(path);
}

// A star on a dark disc: hollow for "keep", filled orange for "kept".
void keepMark(QPainter& p, const QSizeF& s, bool kept) {
    const QPointF c(s.width() / 2, s.height() / 2);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 110));
    p.drawEllipse(c, s.height() / 2 - 1, s.height() / 2 - 1);
    QPainterPath star;
    const double r1 = s.height() / 2 - 4, r2 = r1 * 0.45;
    for (int i = 0; i < 10; ++i) {
        const double a = -M_PI / 2 + i * M_PI / 5;
        const double r = i % 2 ? r2 : r1;
        const QPointF pt = c + QPointF(r * std::cos(a), r * std::sin(a));
        i ? star.lineTo(pt) : star.moveTo(pt);
    }
    star.closeSubpath();
    p.setPen(QPen(kept ? kOrange.darker(130) : Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(kept ? QBrush(kOrange) : QBrush(Qt::NoBrush));
    p.drawPath(star);
}

void albumPlaceholder(QPainter& p, const QSizeF& s) {
    QLinearGradient g(0, 0, s.width(), s.height());
    g.setColorAt(0, QColor(0x24, 0x34, 0x34));
    g.setColorAt(1, QColor(0x10, 0x18, 0x18));
    p.fillRect(QRectF(QPointF(0, 0), s), g);
    // Three stacked cards.
    const QPointF c(s.width() / 2, s.height() / 2);
    p.setPen(QPen(kTeal.lighter(150), 2));
    for (int i = 2; i >= 0; --i) {
        p.setBrush(QColor(0x2e, 0x42, 0x42).lighter(100 + i * 12));
        p.drawRoundedRect(QRectF(c.x() - 36 + i * 8, c.y() - 26 + i * 8, 60, 40), 4, 4);
    }
}

void foldMark(QPainter& p, const QSizeF& s, bool unfolded) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 120));
    p.drawRoundedRect(QRectF(0, 0, s.width(), s.height()), 4, 4);
    chevron(p, s, !unfolded, kBlue, 5);
}

QList<Picture> categoryPictures() {
    QList<Picture> out;
    out.append({QStringLiteral("category_cell_bg"), QSizeF(300, 113), rowPanel});
    out.append({QStringLiteral("app_navigation_back_button_long_bg"), QSizeF(80, 30), backButton});
    out.append({QStringLiteral("category_attention_gz"), QSizeF(95, 40),
                [](QPainter& p, const QSizeF& s) { pill(p, s, kBlue.darker(115), plusGlyph); }});
    out.append({QStringLiteral("category_attention_ygz"), QSizeF(95, 40),
                [](QPainter& p, const QSizeF& s) { pill(p, s, QColor(0x3c, 0xb8, 0x4a), tickGlyph); }});
    out.append({QStringLiteral("category_favorite_delete"), QSizeF(95, 40),
                [](QPainter& p, const QSizeF& s) { pill(p, s, QColor(0xe0, 0x4a, 0x3c), binGlyph); }});
    out.append({QStringLiteral("category_album_down"), QSizeF(50, 43),
                [](QPainter& p, const QSizeF& s) { chevron(p, s, true, kBlue, 7); }});
    out.append({QStringLiteral("category_album_up"), QSizeF(50, 43),
                [](QPainter& p, const QSizeF& s) { chevron(p, s, false, kBlue, 7); }});
    out.append({QStringLiteral("category_album_keep"), QSizeF(30, 26),
                [](QPainter& p, const QSizeF& s) { keepMark(p, s, false); }});
    out.append({QStringLiteral("category_album_keep_ed"), QSizeF(30, 26),
                [](QPainter& p, const QSizeF& s) { keepMark(p, s, true); }});
    out.append({QStringLiteral("category_album_icon_bg"), QSizeF(300, 155), albumPlaceholder});
    out.append({QStringLiteral("category_detail_btn_display"), QSizeF(22, 14),
                [](QPainter& p, const QSizeF& s) { foldMark(p, s, true); }});
    out.append({QStringLiteral("category_detail_btn_hidden"), QSizeF(22, 14),
                [](QPainter& p, const QSizeF& s) { foldMark(p, s, false); }});
    return out;
}

const PictureSet registered(&categoryPictures);

}  // namespace
