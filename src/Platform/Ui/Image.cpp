#include "Platform/Ui/Image.h"

#include "Platform/Core/MainThread.h"
#include "Platform/Ui/JpegReader.h"
#include "Platform/Ui/PaintBands.h"
#include "yoquel/BuildConfig.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>
#include <list>
#include <optional>

namespace ui {

namespace {

// Decoded pictures are kept in the form the raster pixmap draws from (opaque RGB32, else premultiplied
// ARGB32), so the pixmap made for drawing shares their pixels instead of holding a converted copy.
void prepareForDrawing(QImage& pixels) {
    if (pixels.format() != QImage::Format_ARGB32)
        return;
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            if (qAlpha(line[x]) != 0xff) {
                pixels.convertTo(QImage::Format_ARGB32_Premultiplied);
                return;
            }
        }
    }
    pixels.reinterpretAsFormat(QImage::Format_RGB32);
}

// The pixels of a picture and the size in pixels it stands for. A picture from outside may be decoded at
// fewer pixels than its header declares; it keeps the declared size, so it lays out as the full picture
// would and is drawn stretched from the pixels it has. Shared by the stretchable forms of one picture.
class Pixels {
public:
    explicit Pixels(QImage image) : image_(std::move(image)), size_(image_.size()) {}
    Pixels(QImage image, const QSize& fullSize) : image_(std::move(image)), size_(fullSize) {}

    QSize size() const { return size_; }
    qsizetype bytes() const { return image_.sizeInBytes(); }
    const QImage& image() const { return image_; }

private:
    QImage image_;
    QSize size_;
};

// The most pixels a GIF's decoder works through: the logical screen, or a frame the file places on it,
// judged by the frame's own size (a frame may be far larger than the screen it is drawn into). `head` is
// the file's beginning; a decode of the first frame goes no further than the frames it describes. A head
// that ends before any frame while more of the file follows counts as too much.
qint64 gifWork(const QByteArray& head, bool headIsWholeFile, const QSize& screen) {
    const auto byte = [&head](qsizetype i) { return i < head.size() ? int(uchar(head[i])) : 0; };
    const auto colourTable = [](int flags) { return flags & 0x80 ? 3 * (2 << (flags & 7)) : 0; };
    // Past a run of data sub-blocks; false when the head ends inside it.
    const auto skipSubBlocks = [&](qsizetype& i) {
        while (i < head.size()) {
            const int length = byte(i++);
            if (length == 0)
                return true;
            i += length;
        }
        return false;
    };
    qint64 work = qint64(screen.width()) * screen.height();
    bool frameSeen = false;
    qsizetype i = 13 + colourTable(byte(10));
    while (i < head.size()) {
        const int block = byte(i);
        if (block == 0x21) {   // extension: label, then sub-blocks
            i += 2;
            if (!skipSubBlocks(i))
                break;
        } else if (block == 0x2c) {   // image descriptor: position, size, flags
            if (i + 10 > head.size())
                break;
            work = std::max(work, qint64(byte(i + 5) | byte(i + 6) << 8) * (byte(i + 7) | byte(i + 8) << 8));
            frameSeen = true;
            i += 10 + colourTable(byte(i + 9)) + 1;   // and the LZW code size
            if (!skipSubBlocks(i))
                break;
        } else {
            break;   // the trailer, or no GIF block: the decoder stops there too
        }
    }
    return frameSeen || headIsWholeFile ? work : std::numeric_limits<qint64>::max();
}

// The size within the budget that covers `cover` of a picture of `full` pixels (aspect kept, never enlarged;
// an empty `cover` leaves the budget alone to decide).
QSize scaledWithinBudget(const QSize& full, const QSize& cover) {
    const qreal area = qreal(full.width()) * full.height();
    qreal factor = 1.0;
    if (cover.isValid() && !cover.isEmpty())
        factor = std::min<qreal>(1.0, std::max(qreal(cover.width()) / full.width(), qreal(cover.height()) / full.height()));
    if (area * factor * factor > qreal(Image::kMaxDecodedPixels))
        factor = std::sqrt(qreal(Image::kMaxDecodedPixels) / area);
    return QSize(std::max(1, int(std::floor(full.width() * factor))), std::max(1, int(std::floor(full.height() * factor))));
}

qint64 area(const QSize& size) { return qint64(size.width()) * size.height(); }

// libjpeg reduces while it decodes a JPEG that streams; one it holds whole (see JpegReader) costs its
// whole size at any output size.
QImage readJpeg(QIODevice* device, const QSize& cover, QSize* declared, std::stop_token stop) {
    JpegReader jpeg(device);
    if (!jpeg.readHeader())
        return {};
    const QSize full = jpeg.size();
    if (declared)
        *declared = full;
    const QSize scaled = scaledWithinBudget(full, cover);
    if (area(jpeg.holdsWholePicture() ? full : JpegReader::decodedSize(full, scaled)) > Image::kMaxSourcePixels)
        return {};
    return jpeg.read(scaled, std::move(stop));
}

}  // namespace

struct Image::Data {
    std::shared_ptr<const Pixels> pixels;
    qreal scale = 1.0;
    EdgeInsets caps;
    bool stretchable = false;
    int leftCap = 0;
    int topCap = 0;
    QString path;
    mutable std::optional<QPixmap> pixmap;
};

namespace {

QString& rootOverride() {
    static QString root;
    return root;
}

// Pictures read by name are shared while anything holds them. Of those nothing holds, the most recently
// asked small ones (icons, bar pieces) stay decoded up to a budget; a full-screen page or an animation's
// frames of a screen that is gone do not stay resident.
constexpr qsizetype kKeptPicturesBytes = 512 * 1024;
constexpr qsizetype kLargestKeptPictureBytes = 128 * 1024;

template <typename Data>
struct NamedPictures {
    QHash<QString, std::weak_ptr<const Data>> shared;
    std::list<std::pair<QString, std::shared_ptr<const Data>>> kept;   // most recent first
    QHash<QString, typename decltype(kept)::iterator> keptByName;
    qsizetype keptBytes = 0;

    void keep(const QString& name, const std::shared_ptr<const Data>& d, qsizetype bytes) {
        if (auto it = keptByName.constFind(name); it != keptByName.constEnd()) {
            kept.splice(kept.begin(), kept, *it);
            return;
        }
        if (bytes > kLargestKeptPictureBytes)
            return;
        kept.emplace_front(name, d);
        keptByName.insert(name, kept.begin());
        keptBytes += bytes;
        while (keptBytes > kKeptPicturesBytes && kept.size() > 1) {
            keptBytes -= kept.back().second->pixels->bytes();
            keptByName.remove(kept.back().first);
            kept.pop_back();
        }
    }
    void clear() {
        shared.clear();
        kept.clear();
        keptByName.clear();
        keptBytes = 0;
    }
};

template <typename Data>
NamedPictures<Data>& namedPictures() {
    static NamedPictures<Data> c;
    return c;
}

qreal scaleFromFileName(const QString& path) {
    const QString base = QFileInfo(path).completeBaseName();
    if (base.endsWith(QLatin1String("@3x")))
        return 3.0;
    return base.endsWith(QLatin1String("@2x")) ? 2.0 : 1.0;
}

}  // namespace

Image::Image(const QImage& pixels, qreal scale) {
    if (pixels.isNull())
        return;
    auto d = std::make_shared<Data>();
    d->pixels = std::make_shared<const Pixels>(pixels);
    d->scale = scale > 0 ? scale : 1.0;
    d_ = std::move(d);
}

QString Image::resourceRoot() {
    if (!rootOverride().isEmpty())
        return rootOverride();
    const QString env = qEnvironmentVariable("YOQUEL_RESOURCES");
    if (!env.isEmpty())
        return env;
    return QString::fromUtf8(yoquel::config::kSourceDir) + QStringLiteral("/resources");
}

void Image::setResourceRoot(const QString& path) {
    rootOverride() = path;
    clearCache();
}

void Image::clearCache() { namedPictures<Data>().clear(); }

Image Image::named(const QString& name) {
    if (name.isEmpty())
        return {};
    auto& pictures = namedPictures<Data>();
    if (auto it = pictures.shared.constFind(name); it != pictures.shared.constEnd()) {
        if (std::shared_ptr<const Data> d = it->lock()) {
            pictures.keep(name, d, d->pixels->bytes());
            return Image(std::move(d));
        }
        pictures.shared.erase(it);
    }

    const QString dir = resourceRoot() + QStringLiteral("/images/");
    QStringList candidates;
    const QFileInfo info(name);
    const QString suffix = info.suffix().toLower();
    const bool hasExt = suffix == QLatin1String("png") || suffix == QLatin1String("jpg") ||
                        suffix == QLatin1String("jpeg") || suffix == QLatin1String("gif");
    const QString base = hasExt ? name.left(name.size() - info.suffix().size() - 1) : name;
    const QStringList exts = hasExt ? QStringList{info.suffix()} : QStringList{QStringLiteral("png"), QStringLiteral("jpg")};
    for (const QString& ext : exts) {
        if (!base.endsWith(QLatin1String("@2x")))
            candidates << base + QStringLiteral("@2x.") + ext;
        candidates << base + QLatin1Char('.') + ext;
    }
    for (const QString& c : std::as_const(candidates)) {
        const QString path = QDir::isAbsolutePath(c) ? c : dir + c;
        if (!QFileInfo::exists(path))
            continue;
        Image img = fromFile(path);
        if (!img.isNull()) {
            pictures.shared.insert(name, img.d_);
            pictures.keep(name, img.d_, img.d_->pixels->bytes());
            return img;
        }
    }
    return {};
}

Image Image::fromFile(const QString& path) {
    QImage pixels;
    if (path.isEmpty() || !pixels.load(path))
        return {};
    prepareForDrawing(pixels);
    auto d = std::make_shared<Data>();
    d->pixels = std::make_shared<const Pixels>(std::move(pixels));
    d->scale = scaleFromFileName(path);
    d->path = path;
    return Image(std::shared_ptr<const Data>(std::move(d)));
}

QImage Image::readBounded(QIODevice* device, const QSize& cover, QSize* declared, std::stop_token stop) {
    if (!device || !device->isOpen())
        return {};
    // Looked at before the reader moves on in the device.
    const qint64 start = device->pos();
    constexpr qint64 kHeadBytes = 512 * 1024;
    const QByteArray head = device->peek(kHeadBytes);
    QImageReader reader(device);
    const QByteArray format = reader.format();
    if (format == "jpeg") {
        if (!device->isSequential() && !device->seek(start))
            return {};
        return readJpeg(device, cover, declared, std::move(stop));
    }
    if (format != "png" && format != "gif" && format != "bmp")
        return {};
    const QSize full = reader.size();
    if (!full.isValid() || full.isEmpty())
        return {};
    if (declared)
        *declared = full;

    // Every reader but libjpeg's decodes the whole picture, whatever size it is asked for.
    const bool headIsWholeFile = !device->isSequential() && start + head.size() >= device->size();
    if ((format == "gif" ? gifWork(head, headIsWholeFile, full) : area(full)) > kMaxSourcePixels)
        return {};
    const QSize scaled = scaledWithinBudget(full, cover);
    if (scaled != full)
        reader.setScaledSize(scaled);
    QImage pixels;
    if (stop.stop_requested() || !reader.read(&pixels) || pixels.isNull())
        return {};
    prepareForDrawing(pixels);
    return pixels;
}

Image Image::fromData(const QByteArray& data, qreal scale, const QSize& maxPixelSize, std::stop_token stop) {
    if (data.isEmpty())
        return {};
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QSize declared;
    QImage pixels = readBounded(&buffer, maxPixelSize, &declared, std::move(stop));
    if (pixels.isNull())
        return {};
    auto d = std::make_shared<Data>();
    d->pixels = std::make_shared<const Pixels>(std::move(pixels), declared);
    d->scale = scale > 0 ? scale : 1.0;
    return Image(std::shared_ptr<const Data>(std::move(d)));
}

QSizeF Image::size() const {
    if (!d_)
        return {};
    const QSize pixels = d_->pixels->size();
    return QSizeF(pixels.width() / d_->scale, pixels.height() / d_->scale);
}

qreal Image::scale() const { return d_ ? d_->scale : 1.0; }
QImage Image::toImage() const { return d_ ? d_->pixels->image() : QImage(); }
qsizetype Image::byteCount() const { return d_ ? d_->pixels->bytes() : 0; }
QString Image::sourcePath() const { return d_ ? d_->path : QString(); }

QPixmap Image::pixmap() const {
    YOQUEL_ASSERT_MAIN_THREAD();
    if (!d_)
        return {};
    if (!d_->pixmap)
        d_->pixmap = QPixmap::fromImage(d_->pixels->image());
    return *d_->pixmap;
}

Image Image::stretchableImage(int leftCapWidth, int topCapHeight) const {
    if (!d_)
        return {};
    const QSizeF s = size();
    auto d = std::make_shared<Data>(*d_);
    d->pixmap.reset();
    d->stretchable = true;
    d->leftCap = std::max(0, leftCapWidth);
    d->topCap = std::max(0, topCapHeight);
    // The platform stretches the one point after the left (top) cap; a zero cap stretches the whole axis.
    const qreal right = leftCapWidth > 0 ? std::max<qreal>(0, s.width() - leftCapWidth - 1) : 0;
    const qreal bottom = topCapHeight > 0 ? std::max<qreal>(0, s.height() - topCapHeight - 1) : 0;
    d->caps = EdgeInsets(d->topCap, d->leftCap, bottom, right);
    d->pixmap = d_->pixmap;
    return Image(std::shared_ptr<const Data>(std::move(d)));
}

Image Image::resizableImage(const EdgeInsets& capInsets) const {
    if (!d_)
        return {};
    auto d = std::make_shared<Data>(*d_);
    d->stretchable = true;
    d->caps = capInsets;
    d->leftCap = int(capInsets.left);
    d->topCap = int(capInsets.top);
    return Image(std::shared_ptr<const Data>(std::move(d)));
}

Image Image::rotatedBy90(bool clockwise) const {
    if (!d_)
        return {};
    QTransform turn;
    turn.rotate(clockwise ? 90 : -90);
    const QSize full = d_->pixels->size();
    auto d = std::make_shared<Data>();
    d->pixels = std::make_shared<const Pixels>(d_->pixels->image().transformed(turn), full.transposed());
    d->scale = d_->scale;
    return Image(std::shared_ptr<const Data>(std::move(d)));
}

Image Image::withPixels(const QImage& pixels) const {
    if (!d_)
        return {};
    auto d = std::make_shared<Data>();
    d->pixels = std::make_shared<const Pixels>(pixels, d_->pixels->size());
    d->scale = d_->scale;
    return Image(std::shared_ptr<const Data>(std::move(d)));
}

EdgeInsets Image::capInsets() const { return d_ ? d_->caps : EdgeInsets(); }
int Image::leftCapWidth() const { return d_ ? d_->leftCap : 0; }
int Image::topCapHeight() const { return d_ ? d_->topCap : 0; }
bool Image::isStretchable() const { return d_ && d_->stretchable; }

void Image::drawAtPoint(QPainter* painter, const QPointF& point, qreal opacity) const {
    if (!d_ || !painter)
        return;
    drawInRect(painter, QRectF(point, size()), opacity);
}

void Image::drawInRect(QPainter* painter, const QRectF& rect, qreal opacity) const {
    if (!d_ || !painter || rect.isEmpty())
        return;
    const QPixmap pm = pixmap();
    const qreal oldOpacity = painter->opacity();
    if (opacity < 1.0)
        painter->setOpacity(oldOpacity * opacity);
    const bool smooth = painter->testRenderHint(QPainter::SmoothPixmapTransform);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    const EdgeInsets c = d_->caps;
    if (!d_->stretchable || c.isZero()) {
        paint::drawPixmap(painter, rect, pm, QRectF(pm.rect()));
    } else {
        // Pixels per point of the pixels held (fewer than the scale says for a picture decoded scaled).
        const QSizeF points = size();
        const qreal sxk = points.width() > 0 ? pm.width() / points.width() : d_->scale;
        const qreal syk = points.height() > 0 ? pm.height() / points.height() : d_->scale;
        // Caps never exceed the target; when they would, they shrink in proportion.
        qreal l = c.left, r = c.right, t = c.top, b = c.bottom;
        if (l + r > rect.width() && l + r > 0) {
            const qreal k = rect.width() / (l + r);
            l *= k;
            r *= k;
        }
        if (t + b > rect.height() && t + b > 0) {
            const qreal k = rect.height() / (t + b);
            t *= k;
            b *= k;
        }
        const qreal pw = pm.width(), ph = pm.height();
        const qreal sx[4] = {0, c.left * sxk, pw - c.right * sxk, pw};
        const qreal sy[4] = {0, c.top * syk, ph - c.bottom * syk, ph};
        const qreal dx[4] = {rect.left(), rect.left() + l, rect.right() - r, rect.right()};
        const qreal dy[4] = {rect.top(), rect.top() + t, rect.bottom() - b, rect.bottom()};
        for (int row = 0; row < 3; ++row) {
            for (int col = 0; col < 3; ++col) {
                const QRectF src(sx[col], sy[row], sx[col + 1] - sx[col], sy[row + 1] - sy[row]);
                const QRectF dst(dx[col], dy[row], dx[col + 1] - dx[col], dy[row + 1] - dy[row]);
                if (src.width() <= 0 || src.height() <= 0 || dst.width() <= 0 || dst.height() <= 0)
                    continue;
                painter->drawPixmap(dst, pm, src);
            }
        }
    }
    painter->setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    painter->setOpacity(oldOpacity);
}

QByteArray Image::pngData() const {
    if (!d_)
        return {};
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    d_->pixels->image().save(&buf, "PNG");
    return out;
}

QByteArray Image::jpegData(qreal quality) const {
    if (!d_)
        return {};
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    d_->pixels->image().save(&buf, "JPG", int(std::clamp<qreal>(quality, 0, 1) * 100));
    return out;
}

}  // namespace ui
