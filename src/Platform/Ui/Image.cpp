#include "Platform/Ui/Image.h"

#include "Platform/Core/MainThread.h"
#include "Platform/Ui/PaintBands.h"
#include "yoquel/BuildConfig.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QPainter>

#include <optional>

namespace ui {

struct Image::Data {
    QImage pixels;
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

QHash<QString, Image>& cache() {
    static QHash<QString, Image> c;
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
    d->pixels = pixels;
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

void Image::clearCache() { cache().clear(); }

Image Image::named(const QString& name) {
    if (name.isEmpty())
        return {};
    if (auto it = cache().constFind(name); it != cache().constEnd())
        return *it;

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
            cache().insert(name, img);
            return img;
        }
    }
    return {};
}

Image Image::fromFile(const QString& path) {
    QImage pixels;
    if (path.isEmpty() || !pixels.load(path))
        return {};
    auto d = std::make_shared<Data>();
    d->pixels = std::move(pixels);
    d->scale = scaleFromFileName(path);
    d->path = path;
    return Image(std::shared_ptr<const Data>(std::move(d)));
}

Image Image::fromData(const QByteArray& data, qreal scale) {
    QImage pixels;
    if (data.isEmpty() || !pixels.loadFromData(data))
        return {};
    return Image(pixels, scale);
}

QSizeF Image::size() const {
    if (!d_)
        return {};
    return QSizeF(d_->pixels.width() / d_->scale, d_->pixels.height() / d_->scale);
}

qreal Image::scale() const { return d_ ? d_->scale : 1.0; }
QImage Image::toImage() const { return d_ ? d_->pixels : QImage(); }
QString Image::sourcePath() const { return d_ ? d_->path : QString(); }

QPixmap Image::pixmap() const {
    YOQUEL_ASSERT_MAIN_THREAD();
    if (!d_)
        return {};
    if (!d_->pixmap)
        d_->pixmap = QPixmap::fromImage(d_->pixels);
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
    return Image(d_->pixels.transformed(turn), d_->scale);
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
        const qreal s = d_->scale;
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
        const qreal sx[4] = {0, c.left * s, pw - c.right * s, pw};
        const qreal sy[4] = {0, c.top * s, ph - c.bottom * s, ph};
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
    d_->pixels.save(&buf, "PNG");
    return out;
}

QByteArray Image::jpegData(qreal quality) const {
    if (!d_)
        return {};
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    d_->pixels.save(&buf, "JPG", int(std::clamp<qreal>(quality, 0, 1) * 100));
    return out;
}

}  // namespace ui
