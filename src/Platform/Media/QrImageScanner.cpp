#include "Platform/Media/QrImageScanner.h"

#include <zbar.h>

#include <cstring>
#include <vector>

namespace media {

// In C++ the zbar header puts its C interface in namespace zbar.
using namespace zbar;

namespace {
zbar_image_scanner_t* asScanner(void* p) {
    return static_cast<zbar_image_scanner_t*>(p);
}
}  // namespace

QrImageScanner::QrImageScanner() {
    zbar_image_scanner_t* scanner = zbar_image_scanner_create();
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 1);
    scanner_ = scanner;
}

QrImageScanner::~QrImageScanner() {
    zbar_image_scanner_destroy(asScanner(scanner_));
}

bool QrImageScanner::setSymbologyConfig(int symbology, int config, int value) {
    const int rc =
        zbar_image_scanner_set_config(asScanner(scanner_), static_cast<zbar_symbol_type_t>(symbology),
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
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0) return out;
    // zbar wants one byte per pixel without row padding.
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    const int w = grey.width();
    const int h = grey.height();
    std::vector<unsigned char> pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y)
        std::memcpy(pixels.data() + static_cast<size_t>(y) * w, grey.constScanLine(y), w);

    zbar_image_t* image = zbar_image_create();
    zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(image, static_cast<unsigned>(w), static_cast<unsigned>(h));
    zbar_image_set_data(image, pixels.data(), pixels.size(), nullptr);
    if (zbar_scan_image(asScanner(scanner_), image) > 0) {
        for (const zbar_symbol_t* s = zbar_image_first_symbol(image); s; s = zbar_symbol_next(s)) {
            QrSymbol symbol;
            symbol.type = static_cast<int>(zbar_symbol_get_type(s));
            symbol.typeName = QString::fromLatin1(zbar_get_symbol_name(zbar_symbol_get_type(s)));
            symbol.data = QString::fromUtf8(zbar_symbol_get_data(s),
                                            static_cast<qsizetype>(zbar_symbol_get_data_length(s)));
            out.append(symbol);
        }
    }
    zbar_image_destroy(image);
    return out;
}

}  // namespace media
