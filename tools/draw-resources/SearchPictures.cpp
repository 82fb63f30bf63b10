// The search tab's pictures: the keyword field's background and magnifier, the history row's delete mark
// and the no-results picture. Shapes only.
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "Pictures.h"

namespace {

const QColor kInk(0x11, 0x38, 0x4a);

void magnifier(QPainter& p, const QPointF& centre, qreal radius, const QPen& pen) {
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, radius, radius);
    const qreal d = radius * 0.72;
    p.drawLine(centre + QPointF(d, d), centre + QPointF(radius * 1.7, radius * 1.7));
}

QList<Picture> searchPictures() {
    QList<Picture> out;
    out.append({QStringLiteral("searchC_BG"), QSizeF(240, 33), [](QPainter& p, const QSizeF& s) {
                    const QRectF r(0.5, 1.5, s.width() - 1, s.height() - 3);
                    QLinearGradient g(r.topLeft(), r.bottomLeft());
                    g.setColorAt(0, QColor(0xdf, 0xe9, 0xec));
                    g.setColorAt(1, QColor(0xf7, 0xfa, 0xfb));
                    p.setPen(QPen(QColor(0x0c, 0x24, 0x2c), 1));
                    p.setBrush(g);
                    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
                    // A soft inner shadow along the top edge.
                    p.setPen(QPen(QColor(0, 0, 0, 40), 1));
                    p.drawLine(QPointF(r.left() + 14, r.top() + 1.5), QPointF(r.right() - 14, r.top() + 1.5));
                }});
    out.append({QStringLiteral("searchC_Button"), QSizeF(30, 33), [](QPainter& p, const QSizeF& s) {
                    magnifier(p, QPointF(s.width() / 2 - 1.5, s.height() / 2 - 2), 6,
                              QPen(kInk, 2.2, Qt::SolidLine, Qt::RoundCap));
                }});
    out.append({QStringLiteral("delhistory_default"), QSizeF(24, 24), [](QPainter& p, const QSizeF& s) {
                    const QPointF c(s.width() / 2, s.height() / 2);
                    p.setPen(QPen(QColor(0x9f, 0xb8, 0xbc), 1.2));
                    p.setBrush(QColor(0x2c, 0x4d, 0x57));
                    p.drawEllipse(c, 10.5, 10.5);
                    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
                    p.drawLine(c + QPointF(-4.5, -4.5), c + QPointF(4.5, 4.5));
                    p.drawLine(c + QPointF(4.5, -4.5), c + QPointF(-4.5, 4.5));
                }});
    out.append({QStringLiteral("noSearchData"), QSizeF(320, 180), [](QPainter& p, const QSizeF& s) {
                    const QPointF c(s.width() / 2 - 12, s.height() / 2 - 14);
                    // A faint shelf of empty rows behind a large magnifier with a cross in its glass.
                    p.setPen(Qt::NoPen);
                    p.setBrush(QColor(255, 255, 255, 28));
                    for (int i = 0; i < 3; ++i)
                        p.drawRoundedRect(QRectF(40, 30 + i * 44, s.width() - 80, 30), 6, 6);
                    p.setBrush(QColor(0x1f, 0x3c, 0x46, 230));
                    p.drawEllipse(c, 46, 46);
                    magnifier(p, c, 40, QPen(QColor(0xcf, 0xe3, 0xe7), 7, Qt::SolidLine, Qt::RoundCap));
                    p.setPen(QPen(QColor(0x9c, 0xc5, 0xcc), 6, Qt::SolidLine, Qt::RoundCap));
                    p.drawLine(c + QPointF(-14, -14), c + QPointF(14, 14));
                    p.drawLine(c + QPointF(14, -14), c + QPointF(-14, 14));
                }});
    return out;
}

const PictureSet registered(&searchPictures);

}  // namespace
