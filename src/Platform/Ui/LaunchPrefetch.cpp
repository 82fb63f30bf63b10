#include "Platform/Ui/LaunchPrefetch.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QtEndian>

#include <fontconfig/fontconfig.h>
#include <png.h>

namespace ui {

namespace {

// Whether a PNG file names a colour space of its own (gamma, primaries or a profile) before its pixels.
bool namesColourSpace(const QByteArray& file) {
    qsizetype at = 8;  // the signature
    while (at + 8 <= file.size()) {
        const quint32 length = qFromBigEndian<quint32>(file.constData() + at);
        const QByteArrayView type(file.constData() + at + 4, 4);
        if (type == "IDAT")
            return false;
        if (type == "gAMA" || type == "cHRM" || type == "iCCP")
            return true;
        at += 12 + qsizetype(length);  // length, type, data, check sum
    }
    return false;
}

}  // namespace

Image LaunchPrefetch::decodePng(const QString& path) {
    if (path.isEmpty())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.readAll();
    // Qt's reader keeps the stored values whatever colour space a file names; libpng would convert them
    // (and it reads 16-bit channels as linear light).
    if (namesColourSpace(data))
        return {};
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, data.constData(), size_t(data.size())))
        return {};
    if ((png.format & PNG_FORMAT_FLAG_LINEAR) || png.width > 32768 || png.height > 32768) {
        png_image_free(&png);
        return {};
    }
    // QImage's 32-bit formats are words 0xAARRGGBB, whose bytes lie in memory in the machine's order.
    png.format = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
    QImage pixels(int(png.width), int(png.height), QImage::Format_ARGB32);
    if (pixels.isNull()) {
        png_image_free(&png);
        return {};
    }
    if (!png_image_finish_read(&png, nullptr, pixels.bits(), png_int_32(pixels.bytesPerLine()), nullptr))
        return {};
    bool opaque = true;
    for (int y = 0; y < pixels.height() && opaque; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            if (qAlpha(line[x]) != 255) {
                opaque = false;
                break;
            }
        }
    }
    // The forms QPixmap keeps, so that making the pixmap shares these pixels.
    if (opaque)
        pixels.reinterpretAsFormat(QImage::Format_RGB32);
    else
        pixels.convertTo(QImage::Format_ARGB32_Premultiplied);
    return Image(pixels, QFileInfo(path).completeBaseName().endsWith(QLatin1String("@2x")) ? 2.0 : 1.0);
}

LaunchPrefetch::LaunchPrefetch(const QString& launchImagePath) {
    // Qt takes the first thread that asks for its thread data as the main thread; the decoder's QFile
    // would ask from its worker, which the application object then refuses as not the main thread.
    QThread::currentThread();
    // Qt's font database loads the configuration through the same call on first use of a font and then
    // finds it loaded. Should it ask first, fontconfig loads a second one and keeps whichever is ready
    // first (it installs the configuration atomically): the same files, so the same fonts either way.
    fonts_ = std::async(std::launch::async, [] { FcInit(); });
    if (!launchImagePath.isEmpty())
        image_ = std::async(std::launch::async, [launchImagePath] { return decodePng(launchImagePath); });
}

LaunchPrefetch::~LaunchPrefetch() {
    if (image_.valid())
        image_.wait();
    if (fonts_.valid())
        fonts_.wait();
}

Image LaunchPrefetch::takeLaunchImage() {
    return image_.valid() ? image_.get() : Image();
}

void LaunchPrefetch::waitForFonts() {
    if (fonts_.valid())
        fonts_.wait();
}

}  // namespace ui
