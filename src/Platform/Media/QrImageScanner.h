#pragma once

#include <QImage>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

#include <optional>

namespace media {

// One decoded code: its symbology (zbar's number and name) and its data as text.
struct QrSymbol {
    int type = 0;
    QString typeName;
    QString data;
};

// The image scanner of the QR reader: zbar over a picture. Every symbology zbar knows is on unless
// switched off with setSymbologyConfig. Not thread-safe: one scanner per thread.
class QrImageScanner {
public:
    // zbar's symbology numbers and configuration keys, as the platform's reader exposes them.
    static constexpr int kSymbologyNone = 0;
    static constexpr int kSymbologyI25 = 25;
    static constexpr int kSymbologyQR = 64;
    static constexpr int kConfigEnable = 0;

    QrImageScanner();
    ~QrImageScanner();
    QrImageScanner(const QrImageScanner&) = delete;
    QrImageScanner& operator=(const QrImageScanner&) = delete;

    // zbar_image_scanner_set_config; false when zbar refused the setting.
    bool setSymbologyConfig(int symbology, int config, int value);
    // The value this scanner was set to for the pair; absent when it was never set.
    std::optional<int> symbologyConfig(int symbology, int config) const;

    // The codes found in the picture (converted to 8-bit grey), in zbar's order; none for a null picture.
    QList<QrSymbol> scanImage(const QImage& image);

private:
    void* scanner_ = nullptr;  // zbar_image_scanner_t
    QMap<QPair<int, int>, int> configs_;
};

}  // namespace media
