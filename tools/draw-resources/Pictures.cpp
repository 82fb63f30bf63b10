/*
 * Draws the general widget pictures and keeps the registry through which picture files hand in
 * their lists. widgetPictures builds its list from small painters that each draw into the size
 * given with the entry, sharing an arc-with-head helper and gradient button helpers. A picture
 * file registers a list-building function by defining a PictureSet object. registeredPictures
 * later calls every registered function in turn and joins the results, so the lists are built only
 * when it runs, not at registration.
 */
#include "Pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

const QColor kOrange(0xff, 0x8a, 0x00);
const QColor kBlue(0x3a, 0x8e, 0xe6);
const QColor kGrey(0x9a, 0x9a, 0x9a);

// A circular arrow: an arc of `sweep` degrees from `start` (clockwise on screen) with a head at its end.
void circularArrow(QPainter& p, const QPointF& c, double r, double start, double sweep, const QColor& color,
                   double width) {
    QPen pen(color, width, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const QRectF box(c.x() - r, c.y() - r, 2 * r, 2 * r);
    // QPainter counts angles anticlockwise in sixteenths; negative spans run clockwise.
    p.drawArc(box, int(-start * 16), int(-sweep * 16));
    // For srRefresh, start -60 plus sweep 290 ends at 230 degrees, up and left of the centre (cos
    // -0.64, sin -0.77 with y down); the other 70 degrees run from there clockwise back to the
    // start.
    const double end = (start + sweep) * kPi / 180;
    const QPointF tip(c.x() + r * std::cos(end), c.y() + r * std::sin(end));
    // The head points along the tangent (clockwise direction).
    const QPointF tangent(-std::sin(end), std::cos(end));
    const QPointF normal(std::cos(end), std::sin(end));
    // The head is 2.2 pen widths long with a base of 0.9 times that on each side: for srRefresh's
    // 1.8 pen, about 4 long and 7.1 wide.
    const double h = width * 2.2;
    QPainterPath head;
    head.moveTo(tip + tangent * h);
    head.lineTo(tip - normal * h * 0.9);
    head.lineTo(tip + normal * h * 0.9);
    head.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(head);
}

void roundedButton(QPainter& p, const QRectF& r, double radius, const QColor& top, const QColor& bottom,
                   const QColor& edge) {
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.setPen(QPen(edge, 1));
    p.setBrush(g);
    // Inset by half a unit so the 1-wide edge stroke lies wholly inside r.
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

// A navigation back button: a rounded body with a pointed left end.
void backButtonShape(QPainter& p, const QSizeF& s, const QColor& top, const QColor& bottom, const QColor& edge) {
    // point is where the straight top and bottom begin; the left tip sits at half height. For 50
    // by 30 the tip is at (0.5, 15) and slants to (11, 0.5) and (11, 29.5); the right corners are
    // quadratic curves of size 5.
    const double w = s.width(), h = s.height(), r = 5, point = 11;
    QPainterPath path;
    path.moveTo(0.5, h / 2);
    path.lineTo(point, 0.5);
    path.lineTo(w - r - 0.5, 0.5);
    path.quadTo(w - 0.5, 0.5, w - 0.5, r + 0.5);
    path.lineTo(w - 0.5, h - r - 0.5);
    path.quadTo(w - 0.5, h - 0.5, w - r - 0.5, h - 0.5);
    path.lineTo(point, h - 0.5);
    path.closeSubpath();
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.setPen(QPen(edge, 1));
    p.setBrush(g);
    p.drawPath(path);
}

void srRefresh(QPainter& p, const QSizeF& s) {
    // On the 17 square, radius 5.5 plus half the 1.8 pen reaches 6.4 from the centre at 8.5,
    // inside the picture.
    circularArrow(p, QPointF(s.width() / 2, s.height() / 2), 5.5, -60, 290, QColor(0x70, 0x70, 0x70), 1.8);
}

// Loading frame i of 30: an orange ring filling clockwise over a pale track around a small game pad; the
// last frame is the whole ring.
void loadingFrame(QPainter& p, const QSizeF& s, int i) {
    const QPointF c(s.width() / 2, s.height() / 2);
    const double r = 19;
    const QRectF box(c.x() - r, c.y() - r, 2 * r, 2 * r);
    p.setBrush(Qt::NoBrush);
    // The track is drawn first so the orange arc covers it.
    p.setPen(QPen(QColor(0xe2, 0xe2, 0xe2), 4));
    p.drawEllipse(box);
    p.setPen(QPen(kOrange, 4, Qt::SolidLine, i == 29 ? Qt::FlatCap : Qt::RoundCap));
    // The arc starts at 12 o'clock (90 degrees in Qt's anticlockwise count), and a negative span
    // runs clockwise, growing 12 degrees a frame: i 0 gives -192 sixteenths, i 14 gives -2880
    // (half), i 29 gives -5760, the full ring.
    p.drawArc(box, 90 * 16, -int(360.0 * 16 * (i + 1) / 30));
    // Game pad: a rounded body, a cross on the left, two buttons on the right.
    const QRectF pad(c.x() - 11, c.y() - 6, 22, 12);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x8c, 0x8c, 0x8c));
    p.drawRoundedRect(pad, 6, 6);
    p.setBrush(Qt::white);
    // Both cross bars are centred on x c-5.5, y c.
    p.drawRect(QRectF(c.x() - 8.5, c.y() - 1, 6, 2));
    p.drawRect(QRectF(c.x() - 6.5, c.y() - 3, 2, 6));
    p.setBrush(kOrange);
    p.drawEllipse(QPointF(c.x() + 4, c.y() + 1.5), 1.6, 1.6);
    p.drawEllipse(QPointF(c.x() + 7, c.y() - 1.5), 1.6, 1.6);
}

void loadingBackground(QPainter& p, const QSizeF& s) {
    QRadialGradient g(QPointF(s.width() / 2, s.height() / 2), s.width() / 2);
    g.setColorAt(0, QColor(0xf7, 0xf7, 0xf7));
    g.setColorAt(1, QColor(0xe4, 0xe4, 0xe4));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRect(QRectF(QPointF(0, 0), s));
}

// The app background tile: dark slate with a faint diagonal weave. The screens over it write their titles
// in white and tint their rows with a tenth of white, so the ground must be dark.
void appBackground(QPainter& p, const QSizeF& s) {
    // The weave stays faint: bars stretch the tile over their whole width.
    p.fillRect(QRectF(QPointF(0, 0), s), QColor(0x2c, 0x31, 0x36));
    p.setPen(QPen(QColor(0x28, 0x2d, 0x32), 1));
    p.drawLine(QPointF(0, s.height()), QPointF(s.width(), 0));
    p.setPen(QPen(QColor(0x30, 0x35, 0x3a), 1));
    p.drawLine(QPointF(0, 0), QPointF(s.width() / 2, s.height() / 2));
}

void mainScreenBackground(QPainter& p, const QSizeF& s) {
    QLinearGradient g(0, 0, 0, s.height());
    g.setColorAt(0, QColor(0xf4, 0xf4, 0xf2));
    g.setColorAt(1, QColor(0xdc, 0xdc, 0xd8));
    p.fillRect(QRectF(QPointF(0, 0), s), g);
}

// No network: three Wi-Fi arcs and a dot, crossed by a red bar, above a shadowed plate.
void noNetworkPrompt(QPainter& p, const QSizeF& s) {
    // The arcs' centre is at (width/2, 70), that is (54, 70) on the 108-wide picture.
    const QPointF c(s.width() / 2, 70);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 25));
    p.drawEllipse(QPointF(s.width() / 2, 100), 40, 6);
    for (int k = 0; k < 3; ++k) {
        // Radii 18, 32 and 46; each arc spans 45 to 135 degrees, the upward quarter, so the outer
        // one tops out at y 24.
        const double r = 18 + k * 14;
        p.setPen(QPen(QColor(0xb4, 0xb4, 0xb4), 7, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), 45 * 16, 90 * 16);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xb4, 0xb4, 0xb4));
    p.drawEllipse(c, 6, 6);
    p.setPen(QPen(QColor(0xe0, 0x4a, 0x3c), 7, Qt::SolidLine, Qt::RoundCap));
    // Drawn last, so the red bar crosses over the arcs and the dot.
    p.drawLine(QPointF(22, 16), QPointF(86, 82));
}

void reloadButton(QPainter& p, const QSizeF& s, bool pressed) {
    const QPointF c(s.width() / 2, s.height() / 2);
    // On 59 by 61, r is 28.5, one inside half the narrower side; the arrow uses half of it, 14.25,
    // and ends at 210 degrees (start -80 plus 290).
    const double r = std::min(s.width(), s.height()) / 2 - 1;
    QRadialGradient g(c - QPointF(0, r / 2), r * 1.6);
    g.setColorAt(0, pressed ? kBlue.darker(125) : kBlue.lighter(125));
    g.setColorAt(1, pressed ? kBlue.darker(160) : kBlue);
    p.setPen(QPen(kBlue.darker(150), 1));
    p.setBrush(g);
    p.drawEllipse(c, r, r);
    circularArrow(p, c, r * 0.5, -80, 290, Qt::white, 3.2);
}

void deleteButton(QPainter& p, const QSizeF& s) {
    const QPointF c(s.width() / 2, s.height() / 2);
    const double r = s.width() / 2 - 1.5;
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(QColor(0x22, 0x22, 0x22, 230));
    p.drawEllipse(c, r, r);
    p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap));
    // The cross arms reach 0.42 r from the centre on each axis: r 13.5 on the 30 picture gives
    // about 5.7.
    const double d = r * 0.42;
    p.drawLine(c + QPointF(-d, -d), c + QPointF(d, d));
    p.drawLine(c + QPointF(-d, d), c + QPointF(d, -d));
}

void failedIcon(QPainter& p, const QSizeF& s) {
    const QPointF c(s.width() / 2, s.height() / 2);
    const double r = s.width() / 2 - 2;
    p.setPen(QPen(QColor(0xc8, 0xc8, 0xc8), 3));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r, r);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xc8, 0xc8, 0xc8));
    // On the 60 picture r is 28: the bar starts 15.4 above the centre and is 21 long, ending 5.6
    // below it; the dot's centre is 12.6 below with radius 3, leaving a gap of 4.
    p.drawRoundedRect(QRectF(c.x() - 2.5, c.y() - r * 0.55, 5, r * 0.75), 2.5, 2.5);
    p.drawEllipse(QPointF(c.x(), c.y() + r * 0.45), 3, 3);
}

void orangeButton(QPainter& p, const QSizeF& s) {
    // Radius 6 on a 13-wide button nearly rounds its ends fully.
    roundedButton(p, QRectF(QPointF(0, 0), s), 6, kOrange.lighter(115), kOrange.darker(110), kOrange.darker(140));
}

}  // namespace

QList<Picture> widgetPictures() {
    QList<Picture> list;
    list.append({QStringLiteral("sr_refresh"), QSizeF(17, 17), srRefresh});
    // Thirty frames, loading_0 to loading_29; i is captured by value so each painter draws its own
    // frame.
    for (int i = 0; i < 30; ++i) {
        list.append({QStringLiteral("loading_%1").arg(i), QSizeF(46, 46),
                     [i](QPainter& p, const QSizeF& s) { loadingFrame(p, s, i); }});
    }
    list.append({QStringLiteral("loading_BG"), QSizeF(60, 60), loadingBackground});
    list.append({QStringLiteral("loading_failed"), QSizeF(60, 60), failedIcon});
    list.append({QStringLiteral("appBackground-iphone"), QSizeF(20, 20), appBackground});
    list.append({QStringLiteral("main_screen_background"), QSizeF(320, 480), mainScreenBackground});
    list.append({QStringLiteral("prompt"), QSizeF(108, 111), noNetworkPrompt});
    list.append({QStringLiteral("reload_default"), QSizeF(59, 61),
                 [](QPainter& p, const QSizeF& s) { reloadButton(p, s, false); }});
    list.append({QStringLiteral("reload_pressed"), QSizeF(59, 61),
                 [](QPainter& p, const QSizeF& s) { reloadButton(p, s, true); }});
    list.append({QStringLiteral("delete_default"), QSizeF(30, 30), deleteButton});
    list.append({QStringLiteral("app_navigation_back_button_bg"), QSizeF(50, 30),
                 [](QPainter& p, const QSizeF& s) {
                     backButtonShape(p, s, QColor(0x4a, 0x5a, 0x6e), QColor(0x2c, 0x38, 0x48), QColor(0x1c, 0x24, 0x30));
                 }});
    list.append({QStringLiteral("btn_back_bg"), QSizeF(50, 30),
                 [](QPainter& p, const QSizeF& s) {
                     backButtonShape(p, s, QColor(0x5c, 0x8a, 0xc0), QColor(0x34, 0x62, 0x9c), QColor(0x24, 0x48, 0x78));
                 }});
    // Each colour moves one step darker: the top and the edge are btn_back_bg's bottom and edge.
    list.append({QStringLiteral("btn_back_bg_selected"), QSizeF(50, 30),
                 [](QPainter& p, const QSizeF& s) {
                     backButtonShape(p, s, QColor(0x34, 0x62, 0x9c), QColor(0x24, 0x48, 0x78), QColor(0x18, 0x34, 0x58));
                 }});
    list.append({QStringLiteral("smallButtonOrange"), QSizeF(13, 24), orangeButton});
    return list;
}

namespace {
// A function-local static is built on its first call, so a PictureSet constructed in another file
// before this file's globals still finds a live list.
QList<QList<Picture> (*)()>& pictureSets() {
    static QList<QList<Picture> (*)()> sets;
    return sets;
}
}  // namespace

// Only the pointer is stored; the function runs when registeredPictures is called.
PictureSet::PictureSet(QList<Picture> (*pictures)()) { pictureSets().append(pictures); }

QList<Picture> registeredPictures() {
    QList<Picture> all;
    // Calls each function in registration order and appends the result; registering one function
    // twice gives its pictures twice, and nothing here checks names.
    for (auto* pictures : pictureSets()) all += pictures();
    return all;
}
