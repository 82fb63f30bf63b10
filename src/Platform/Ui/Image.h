#pragma once

#include "Platform/Ui/Geometry.h"

#include <QByteArray>
#include <QImage>
#include <QPixmap>
#include <QString>

#include <memory>

class QPainter;

namespace ui {

// An immutable picture with a scale (pixels per point) and optional cap insets for stretching. Copies
// share the pixels; a default-constructed Image is absent (isNull).
class Image {
public:
    Image() = default;
    explicit Image(const QImage& pixels, qreal scale = 1.0);

    // Looks the name up under the resource folder's images/: "name@2x.png" first, then "name.png";
    // a name with an extension or a path below images/ works too. A result is shared while anything
    // holds it; after that, recent small ones stay cached (up to a budget) and the rest are read again.
    static Image named(const QString& name);
    // A file by path; "@2x" in the file name gives scale 2. Not cached.
    static Image fromFile(const QString& path);
    // Compressed bytes (PNG, JPEG, GIF ...). The pixels are decoded when first drawn or asked for; bytes
    // whose header does not read give an absent picture.
    static Image fromData(const QByteArray& data, qreal scale = 1.0);

    // Folder that holds images/ (default: YOQUEL_RESOURCES, else the source tree's resources/).
    static QString resourceRoot();
    static void setResourceRoot(const QString& path);
    static void clearCache();

    bool isNull() const { return !d_; }
    QSizeF size() const;     // points
    qreal scale() const;
    QImage toImage() const;  // the pixels
    qsizetype byteCount() const;   // the pixels' size in memory once decoded
    QPixmap pixmap() const;  // the pixels as a pixmap, made once per image (main thread)
    // Where the picture came from ("" when made in memory); handy in tests.
    QString sourcePath() const;

    // Stretchable forms: the caps are drawn at their size, the middle stretched.
    Image stretchableImage(int leftCapWidth, int topCapHeight) const;   // middle 1 pt as the platform does
    Image resizableImage(const EdgeInsets& capInsets) const;
    EdgeInsets capInsets() const;
    int leftCapWidth() const;
    int topCapHeight() const;
    bool isStretchable() const;

    // Drawing in points: at its size, or into rect (stretching the middle when cap insets are set).
    void drawAtPoint(QPainter* painter, const QPointF& point, qreal opacity = 1.0) const;
    void drawInRect(QPainter* painter, const QRectF& rect, qreal opacity = 1.0) const;

    // The picture turned a quarter turn (clockwise, or anticlockwise), at the same scale; the caps are
    // dropped. Absent for an absent picture.
    Image rotatedBy90(bool clockwise = true) const;

    QByteArray pngData() const;
    QByteArray jpegData(qreal quality) const;   // quality 0..1

    // The same pixels (copies are equal).
    friend bool operator==(const Image& a, const Image& b) { return a.d_ == b.d_; }

private:
    struct Data;
    explicit Image(std::shared_ptr<const Data> d) : d_(std::move(d)) {}
    std::shared_ptr<const Data> d_;
};

}  // namespace ui
