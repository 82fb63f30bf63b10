#include "ImageStore.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "Random.h"

namespace portalsim {

namespace {

struct Kind {
    const char* name;
    int width;
    int height;
};

// Pixel sizes: the client shows them at scale 2.
constexpr Kind kKinds[] = {
    {"icon", 114, 114},     {"shot", 320, 480},      {"banner", 640, 286}, {"ad", 284, 130},
    {"topic", 600, 180},    {"topicicon", 100, 100}, {"album", 640, 376},  {"albumicon", 100, 100},
    {"category", 100, 100}, {"article", 160, 120},   {"avatar", 100, 100}, {"activity", 610, 270},
};

constexpr int kMaxCached = 4000;

QColor colourFrom(std::uint64_t bits) {
    return QColor::fromHsv(static_cast<int>(bits % 360), 120 + static_cast<int>((bits >> 9) % 110),
                           150 + static_cast<int>((bits >> 17) % 90));
}

// The kind's own text size, or a smaller one where the label would not fit: the text is clipped to its
// rectangle, so a word wider than that would show only its middle ("tenti" of "attention").
void fitText(QFont& font, int pixelSize, const QRect& rect, int flags, const QString& label) {
    constexpr int kSmallest = 8;
    for (; pixelSize > kSmallest; --pixelSize) {
        font.setPixelSize(pixelSize);
        const QRect needed = QFontMetrics(font).boundingRect(rect, flags, label);
        if (needed.width() <= rect.width() && needed.height() <= rect.height()) return;
    }
    font.setPixelSize(kSmallest);
}

}  // namespace

std::optional<QSize> ImageStore::sizeOf(const QString& kind) {
    for (const Kind& k : kKinds) {
        if (kind == QLatin1String(k.name)) return QSize(k.width, k.height);
    }
    return std::nullopt;
}

std::optional<QByteArray> ImageStore::png(const QString& kind, const QString& key, const QString& label) {
    const std::optional<QSize> size = sizeOf(kind);
    if (!size) return std::nullopt;
    const QString cacheKey = kind + QLatin1Char('/') + key;
    std::lock_guard lock(mutex_);
    const auto it = cache_.constFind(cacheKey);
    if (it != cache_.cend()) return *it;
    QByteArray data = render(kind, key, label, *size);
    if (cache_.size() >= kMaxCached) cache_.clear();
    cache_.insert(cacheKey, data);
    return data;
}

QByteArray ImageStore::render(const QString& kind, const QString& key, const QString& label,
                              QSize size) const {
    Random rng(mixSeed(seed_, hashText(kind), hashText(key)));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    const QColor top = colourFrom(rng.next());
    const QColor bottom = colourFrom(rng.next()).darker(140);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, size.width() * 0.3, size.height());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    p.fillRect(image.rect(), gradient);

    // A few soft shapes so pictures of one kind are told apart at a glance.
    const int shapes = rng.range(3, 6);
    for (int i = 0; i < shapes; ++i) {
        QColor c = colourFrom(rng.next());
        c.setAlpha(90);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        const int d = rng.range(size.height() / 4, size.height());
        p.drawEllipse(QPoint(rng.range(0, size.width()), rng.range(0, size.height())), d / 2, d / 2);
    }

    if (kind == QLatin1String("shot")) {
        // A phone screen: a bar on top and a grid of tiles.
        p.fillRect(QRect(0, 0, size.width(), 44), QColor(0, 0, 0, 110));
        p.setBrush(QColor(255, 255, 255, 70));
        for (int row = 0; row < 3; ++row) {
            for (int col = 0; col < 3; ++col) {
                p.drawRoundedRect(QRect(24 + col * 96, 120 + row * 110, 80, 90), 10, 10);
            }
        }
    }

    QFont font;
    font.setBold(true);
    const bool square = size.width() <= 160 && size.height() <= 160;
    const QRect textRect = image.rect().adjusted(8, 8, -8, -8);
    const int flags = Qt::AlignCenter | Qt::TextWordWrap;
    fitText(
        font,
        square ? size.height() / 3 : (kind == QLatin1String("shot") ? size.height() / 14 : size.height() / 8),
        textRect.adjusted(2, 2, -2, -2), flags, label);  // room for ink that overhangs the advance
    p.setFont(font);
    p.setPen(QColor(0, 0, 0, 90));
    p.drawText(textRect.translated(2, 2), flags, label);
    p.setPen(Qt::white);
    p.drawText(textRect, flags, label);
    p.end();

    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

QString appInitials(const QString& english) {
    QString out;
    for (const QString& word : english.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (word.front().isLetterOrNumber()) out += word.front().toUpper();
        if (out.size() == 2) break;
    }
    return out.isEmpty() ? QStringLiteral("?") : out;
}

}  // namespace portalsim
