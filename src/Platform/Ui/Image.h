#pragma once

#include "Platform/Ui/Geometry.h"

#include <QByteArray>
#include <QImage>
#include <QPixmap>
#include <QString>

#include <memory>
#include <stop_token>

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
    // Compressed bytes from outside (PNG, JPEG, GIF, BMP), decoded now through readBounded: at most at
    // maxPixelSize (the pixels the picture is drawn at), within the pixel budget. The picture keeps the
    // size its header declares, so layouts do not change with the decode. Bytes that are refused or do not
    // decode give an absent picture, and so does a decode stopped through `stop` (see readBounded). Any
    // thread: a decode may take a second; the pixmap is made later, on the main thread.
    static Image fromData(const QByteArray& data, qreal scale = 1.0, const QSize& maxPixelSize = QSize(),
                          std::stop_token stop = {});

    // Pictures whose header may say anything are read header first and decoded scaled while reading: to
    // no more than kMaxDecodedPixels, and only when the decoder has at most kMaxSourcePixels to work
    // through on the way (a JPEG that streams is decoded at down to 1/8 of its size; one that libjpeg
    // holds whole, and every other format, in full; a GIF's frames count by their own sizes). libjpeg's
    // own working memory is capped besides (JpegReader).
    static constexpr qint64 kMaxDecodedPixels = 2 * 1024 * 1024;
    static constexpr qint64 kMaxSourcePixels = 16 * 1024 * 1024;
    // Decodes the picture in `device` at the smallest size that covers `cover` (aspect kept, never
    // enlarged; an empty `cover` leaves the budget alone to decide). Null when the format is not one of
    // PNG, JPEG, GIF and BMP, when the header does not read or declares too much, or when the decode
    // fails (a JPEG of more scans than JpegReader::kMaxScans among them). `declared` receives the header's
    // size when it read. A decode asked to stop through `stop` gives null too: a JPEG where it is, within a
    // row of blocks; other formats only before they begin. Any thread.
    static QImage readBounded(QIODevice* device, const QSize& cover = QSize(), QSize* declared = nullptr,
                              std::stop_token stop = {});

    // Folder that holds images/ (default: YOQUEL_RESOURCES, else the source tree's resources/).
    static QString resourceRoot();
    static void setResourceRoot(const QString& path);
    static void clearCache();

    bool isNull() const { return !d_; }
    QSizeF size() const;     // points
    qreal scale() const;
    QImage toImage() const;  // the pixels; fewer than size() x scale for a picture decoded reduced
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
    // Other pixels of the same shape (a tinted copy, say) standing in for this picture's: its size and
    // scale stay, also for a picture decoded with fewer pixels than its size.
    Image withPixels(const QImage& pixels) const;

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
