#pragma once

#include <QHash>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>
#include <QtMath>

#include <compare>

namespace ui {

// Fixed sizes of the phone's chrome, in points.
inline constexpr qreal kStatusBarHeight = 20;
inline constexpr qreal kNavigationBarHeight = 44;
inline constexpr qreal kTabBarHeight = 49;
inline constexpr qreal kScreenWidth = 320;
inline constexpr qreal kScreenHeight = 480;
inline constexpr qreal kTallScreenHeight = 568;

struct EdgeInsets {
    qreal top = 0;
    qreal left = 0;
    qreal bottom = 0;
    qreal right = 0;

    constexpr EdgeInsets() = default;
    constexpr EdgeInsets(qreal t, qreal l, qreal b, qreal r) : top(t), left(l), bottom(b), right(r) {}
    constexpr bool isZero() const { return top == 0 && left == 0 && bottom == 0 && right == 0; }
    friend constexpr bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};

// The rectangle r shrunk by the insets (negative insets grow it).
inline QRectF insetRect(const QRectF& r, const EdgeInsets& e) {
    return QRectF(r.x() + e.left, r.y() + e.top, r.width() - e.left - e.right, r.height() - e.top - e.bottom);
}

// A row in a sectioned list.
struct IndexPath {
    int section = 0;
    int row = 0;

    constexpr IndexPath() = default;
    constexpr IndexPath(int s, int r) : section(s), row(r) {}
    static constexpr IndexPath forRow(int row, int section) { return IndexPath(section, row); }
    friend constexpr auto operator<=>(const IndexPath&, const IndexPath&) = default;
};

inline size_t qHash(const IndexPath& p, size_t seed = 0) {
    return ::qHash((quint64(quint32(p.section)) << 32) | quint32(p.row), seed);
}

inline constexpr QRectF rectMake(qreal x, qreal y, qreal w, qreal h) { return QRectF(x, y, w, h); }
inline QPointF rectCenter(const QRectF& r) { return r.center(); }
inline qreal midX(const QRectF& r) { return r.x() + r.width() / 2; }
inline qreal midY(const QRectF& r) { return r.y() + r.height() / 2; }
inline qreal maxX(const QRectF& r) { return r.x() + r.width(); }
inline qreal maxY(const QRectF& r) { return r.y() + r.height(); }
// Smallest rectangle on whole points that holds r.
inline QRectF integralRect(const QRectF& r) {
    const qreal x0 = std::floor(r.left()), y0 = std::floor(r.top());
    return QRectF(x0, y0, std::ceil(r.right()) - x0, std::ceil(r.bottom()) - y0);
}
inline QRectF rectWithOrigin(const QRectF& r, const QPointF& o) { return QRectF(o, r.size()); }
inline QRectF rectWithSize(const QRectF& r, const QSizeF& s) { return QRectF(r.topLeft(), s); }
// Rounds to the device pixel grid at the given scale.
inline qreal alignToPixel(qreal v, qreal scale = 2.0) { return std::round(v * scale) / scale; }

// Affine transforms. Composition follows the platform: concat(a, b) applies a, then b.
inline QTransform makeScale(qreal sx, qreal sy) { return QTransform::fromScale(sx, sy); }
inline QTransform makeRotation(qreal radians) {
    QTransform t;
    t.rotateRadians(radians);
    return t;
}
inline QTransform makeTranslation(qreal tx, qreal ty) { return QTransform::fromTranslate(tx, ty); }
inline QTransform concat(const QTransform& a, const QTransform& b) { return a * b; }
// Rotation angle (radians) and uniform scale a transform carries.
inline qreal rotationOf(const QTransform& t) { return std::atan2(t.m12(), t.m11()); }
inline qreal scaleOf(const QTransform& t) { return std::hypot(t.m11(), t.m12()); }

}  // namespace ui
