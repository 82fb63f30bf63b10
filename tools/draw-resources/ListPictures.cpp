// The catalogue lists' pictures: the star rows of the ratings, the icon and banner placeholders, the row's
// download button and the section separator. Shapes only.
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "Pictures.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
const QColor kStarGold(0xff, 0xb9, 0x1e);
const QColor kStarEmpty(0x6a, 0x7c, 0x7b);

// Builds a closed ten-point star. Even points lie on radius outer and odd ones on inner = 0.45 ×
// outer, 36° (π/5) apart, starting straight up at −π/2 because y grows downward. With outer 5.5,
// as the star row uses, the inner points sit 2.475 from c.
QPainterPath starPath(const QPointF& c, double outer) {
    QPainterPath path;
    const double inner = outer * 0.45;
    for (int i = 0; i < 10; ++i) {
        const double r = i % 2 == 0 ? outer : inner;
        const double a = -kPi / 2 + i * kPi / 5;
        const QPointF pt(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
        if (i == 0) {
            path.moveTo(pt);
        } else {
            path.lineTo(pt);
        }
    }
    path.closeSubpath();
    return path;
}

// Five stars, `level` half stars of them gold.
Picture starRow(int level) {
    // Each level becomes its own picture named with that level. At 66×11 one step is 13.2 wide,
    // and each star's outer radius is half the height, 5.5.
    return {QStringLiteral("cell_star_%1").arg(level), QSizeF(66, 11), [level](QPainter& p, const QSizeF& s) {
                const double step = s.width() / 5;
                for (int i = 0; i < 5; ++i) {
                    const QPointF c(step * i + step / 2, s.height() / 2 + 0.3);
                    const QPainterPath star = starPath(c, s.height() / 2);
                    // Every star is first filled grey and gold is then painted over it through a
                    // clip, so a half star is gold on its left half and grey on its right.
                    p.fillPath(star, kStarEmpty);
                    // Half stars for star i. Level 7 gives 2, 2, 2, 1, 0 for i = 0..4, three and a
                    // half gold stars; level 0 gives none and level 10 gives all five.
                    const int halves = std::clamp(level - 2 * i, 0, 2);
                    if (halves == 0) continue;
                    // save/restore limits the clip to this star; without it the next star's gold
                    // would stay clipped to this star's rectangle.
                    p.save();
                    const double w = halves == 2 ? step : step / 2;
                    p.setClipRect(QRectF(c.x() - step / 2, 0, w, s.height()));
                    p.fillPath(star, kStarGold);
                    p.restore();
                }
            }};
}

// Fills the whole picture with a top-to-bottom grey-green gradient; radius 0 gives square corners.
// The pen is left off and the brush set, and pad then replaces the brush.
void placeholderTile(QPainter& p, const QSizeF& s, double radius) {
    const QRectF r(0, 0, s.width(), s.height());
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, QColor(0x4c, 0x5d, 0x5c));
    g.setColorAt(1, QColor(0x33, 0x40, 0x3f));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(r, radius, radius);
}

// A game pad, the placeholder's mark.
void pad(QPainter& p, const QPointF& c, double scale) {
    // All sizes are multiples of scale around c. The body is 28×16 scale units, and the cross on
    // the left and the two buttons on the right are drawn in the tile's dark colour.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x8d, 0xa3, 0xa1));
    p.drawRoundedRect(QRectF(c.x() - 14 * scale, c.y() - 8 * scale, 28 * scale, 16 * scale), 7 * scale, 7 * scale);
    p.setBrush(QColor(0x33, 0x40, 0x3f));
    p.drawRect(QRectF(c.x() - 9 * scale, c.y() - 1 * scale, 7 * scale, 2 * scale));
    p.drawRect(QRectF(c.x() - 6.5 * scale, c.y() - 3.5 * scale, 2 * scale, 7 * scale));
    p.drawEllipse(c + QPointF(6 * scale, -2 * scale), 1.6 * scale, 1.6 * scale);
    p.drawEllipse(c + QPointF(9 * scale, 1.5 * scale), 1.6 * scale, 1.6 * scale);
}

void iconPlaceholder(QPainter& p, const QSizeF& s) {
    placeholderTile(p, s, 10);
    // scale is width/60, so the 60×60 icon gets scale 1; the banner and the ad use fixed scales
    // instead.
    pad(p, QPointF(s.width() / 2, s.height() / 2), s.width() / 60);
}

void bannerPlaceholder(QPainter& p, const QSizeF& s) {
    placeholderTile(p, s, 0);
    pad(p, QPointF(s.width() / 2, s.height() / 2), 1.6);
}

void adPlaceholder(QPainter& p, const QSizeF& s) {
    placeholderTile(p, s, 10);
    pad(p, QPointF(s.width() / 2, s.height() / 2), 1.0);
}

// Draws a radius-15 orange disc at the centre with a white rim that is less opaque when pressed.
// Over it goes a down arrow, its shaft running from 8 above to 5 below centre with two head
// strokes, above a bar 9 below centre. Sizes are fixed, so the 44×44 picture keeps about 7 of
// margin around the disc.
void downButton(QPainter& p, const QSizeF& s, bool pressed) {
    const QPointF c(s.width() / 2, s.height() / 2);
    const QColor fill = pressed ? QColor(0xd8, 0x74, 0x00) : QColor(0xfe, 0x89, 0x00);
    p.setPen(QPen(QColor(255, 255, 255, pressed ? 150 : 220), 1.5));
    p.setBrush(fill);
    p.drawEllipse(c, 15, 15);
    p.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(c + QPointF(0, -8), c + QPointF(0, 5));
    p.drawLine(c + QPointF(-5, 0), c + QPointF(0, 5));
    p.drawLine(c + QPointF(5, 0), c + QPointF(0, 5));
    p.drawLine(c + QPointF(-7, 9), c + QPointF(7, 9));
}

// Splits the height into two stacked bands, dark above and light below; at the 320×1 size each
// band is half a pixel tall.
void separator(QPainter& p, const QSizeF& s) {
    p.fillRect(QRectF(0, 0, s.width(), s.height() / 2), QColor(0x1c, 0x26, 0x26));
    p.fillRect(QRectF(0, s.height() / 2, s.width(), s.height() / 2), QColor(0x53, 0x6c, 0x6b));
}

// Builds 17 entries in order: the eleven star rows for levels 0 to 10, the icon, banner and ad
// placeholders, the download button plain and pressed, and the separator. Each entry pairs a name
// and a size with the function that draws it.
QList<Picture> listPictures() {
    QList<Picture> out;
    for (int level = 0; level <= 10; ++level) out.append(starRow(level));
    out.append({QStringLiteral("app_icon_placeholder"), QSizeF(60, 60), iconPlaceholder});
    out.append({QStringLiteral("app_scorlladicon_placeholder"), QSizeF(320, 143), bannerPlaceholder});
    out.append({QStringLiteral("app_adicon_placeholder"), QSizeF(142, 65), adPlaceholder});
    out.append({QStringLiteral("app_list_down"), QSizeF(44, 44),
                [](QPainter& p, const QSizeF& s) { downButton(p, s, false); }});
    out.append({QStringLiteral("app_list_down_pressed"), QSizeF(44, 44),
                [](QPainter& p, const QSizeF& s) { downButton(p, s, true); }});
    out.append({QStringLiteral("cell_separate"), QSizeF(320, 1), separator});
    return out;
}

// A namespace-scope static, so it is constructed with listPictures during static initialisation;
// the language sets no order between it and statics in other files.
static const PictureSet registered(&listPictures);

}  // namespace
