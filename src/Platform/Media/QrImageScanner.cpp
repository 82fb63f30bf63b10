#include "Platform/Media/QrImageScanner.h"

#include <zbar.h>

#include <QLibrary>
#include <QtDebug>

#include <cstring>
#include <vector>

namespace media {

// In C++ the zbar header puts its C interface in namespace zbar.
using namespace zbar;

namespace {

// zbar is loaded with the first scanner rather than at start-up: only the QR reader uses it (and it
// brings the video-capture libraries with it).
struct Zbar {
    decltype(&zbar_image_scanner_create) scannerCreate = nullptr;
    decltype(&zbar_image_scanner_set_config) scannerSetConfig = nullptr;
    decltype(&zbar_image_scanner_destroy) scannerDestroy = nullptr;
    decltype(&zbar_image_create) imageCreate = nullptr;
    decltype(&zbar_image_set_format) imageSetFormat = nullptr;
    decltype(&zbar_image_set_size) imageSetSize = nullptr;
    decltype(&zbar_image_set_data) imageSetData = nullptr;
    decltype(&zbar_scan_image) scanImage = nullptr;
    decltype(&zbar_image_first_symbol) imageFirstSymbol = nullptr;
    decltype(&zbar_symbol_next) symbolNext = nullptr;
    decltype(&zbar_symbol_get_type) symbolGetType = nullptr;
    decltype(&zbar_get_symbol_name) symbolName = nullptr;
    decltype(&zbar_symbol_get_data) symbolGetData = nullptr;
    decltype(&zbar_symbol_get_data_length) symbolGetDataLength = nullptr;
    decltype(&zbar_image_destroy) imageDestroy = nullptr;
};

template <typename F>
bool resolve(QLibrary& library, F& function, const char* name) {
    function = reinterpret_cast<F>(library.resolve(name));
    return function != nullptr;
}

// Null when zbar cannot be loaded; says why once.
const Zbar* zbarLibrary() {
    static const Zbar* loaded = []() -> const Zbar* {
        static QLibrary library(QStringLiteral("zbar"), 0);
        library.setLoadHints(QLibrary::PreventUnloadHint);
        static Zbar z;
        const bool ok = library.load() && resolve(library, z.scannerCreate, "zbar_image_scanner_create") &&
                        resolve(library, z.scannerSetConfig, "zbar_image_scanner_set_config") &&
                        resolve(library, z.scannerDestroy, "zbar_image_scanner_destroy") &&
                        resolve(library, z.imageCreate, "zbar_image_create") &&
                        resolve(library, z.imageSetFormat, "zbar_image_set_format") &&
                        resolve(library, z.imageSetSize, "zbar_image_set_size") &&
                        resolve(library, z.imageSetData, "zbar_image_set_data") &&
                        resolve(library, z.scanImage, "zbar_scan_image") &&
                        resolve(library, z.imageFirstSymbol, "zbar_image_first_symbol") &&
                        resolve(library, z.symbolNext, "zbar_symbol_next") &&
                        resolve(library, z.symbolGetType, "zbar_symbol_get_type") &&
                        resolve(library, z.symbolName, "zbar_get_symbol_name") &&
                        resolve(library, z.symbolGetData, "zbar_symbol_get_data") &&
                        resolve(library, z.symbolGetDataLength, "zbar_symbol_get_data_length") &&
                        resolve(library, z.imageDestroy, "zbar_image_destroy");
        if (!ok) {
            qWarning("QR scanner: cannot load zbar: %s", qPrintable(library.errorString()));
            return nullptr;
        }
        return &z;
    }();
    return loaded;
}

zbar_image_scanner_t* asScanner(void* p) {
    return static_cast<zbar_image_scanner_t*>(p);
}

}  // namespace

QrImageScanner::QrImageScanner() {
    const Zbar* z = zbarLibrary();
    if (!z) return;
    zbar_image_scanner_t* scanner = z->scannerCreate();
    z->scannerSetConfig(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 1);
    scanner_ = scanner;
}

QrImageScanner::~QrImageScanner() {
    if (scanner_) zbarLibrary()->scannerDestroy(asScanner(scanner_));
}

bool QrImageScanner::setSymbologyConfig(int symbology, int config, int value) {
    if (!scanner_) return false;
    const int rc = zbarLibrary()->scannerSetConfig(asScanner(scanner_), static_cast<zbar_symbol_type_t>(symbology),
                                                   static_cast<zbar_config_t>(config), value);
    if (rc != 0) return false;
    configs_.insert({symbology, config}, value);
    return true;
}

std::optional<int> QrImageScanner::symbologyConfig(int symbology, int config) const {
    const auto it = configs_.constFind({symbology, config});
    if (it == configs_.cend()) return std::nullopt;
    return *it;
}

QList<QrSymbol> QrImageScanner::scanImage(const QImage& picture) {
    QList<QrSymbol> out;
    if (!scanner_ || picture.isNull() || picture.width() <= 0 || picture.height() <= 0) return out;
    const Zbar& z = *zbarLibrary();
    // zbar wants one byte per pixel without row padding.
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    const int w = grey.width();
    const int h = grey.height();
    std::vector<unsigned char> pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y)
        std::memcpy(pixels.data() + static_cast<size_t>(y) * w, grey.constScanLine(y), w);

    zbar_image_t* image = z.imageCreate();
    z.imageSetFormat(image, zbar_fourcc('Y', '8', '0', '0'));
    z.imageSetSize(image, static_cast<unsigned>(w), static_cast<unsigned>(h));
    z.imageSetData(image, pixels.data(), pixels.size(), nullptr);
    if (z.scanImage(asScanner(scanner_), image) > 0) {
        for (const zbar_symbol_t* s = z.imageFirstSymbol(image); s; s = z.symbolNext(s)) {
            QrSymbol symbol;
            symbol.type = static_cast<int>(z.symbolGetType(s));
            symbol.typeName = QString::fromLatin1(z.symbolName(z.symbolGetType(s)));
            symbol.data = QString::fromUtf8(z.symbolGetData(s), static_cast<qsizetype>(z.symbolGetDataLength(s)));
            out.append(symbol);
        }
    }
    z.imageDestroy(image);
    return out;
}

}  // namespace media
