#pragma once

// Real zip packages for the install tests, written with minizip: an app's Payload/<Name>.app with its
// Info.plist (binary or XML) and icon, optional save data, and hostile entries (names that leave their
// folder, links, lying sizes).

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>
#include <QVariantMap>

#include <minizip/zip.h>
#include <zlib.h>

#include <optional>
#include <vector>

#include "Platform/Core/PropertyList.h"

namespace insttest {

struct ZipEntry {
    QByteArray name;
    QByteArray data;
    bool symlink = false;                 // stored as a Unix link whose target is data
    std::optional<quint64> declaredSize;  // a header that lies about the entry's length
};

inline bool writeZip(const QString& path, const std::vector<ZipEntry>& entries) {
    zipFile zf = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zf) return false;
    bool ok = true;
    for (const ZipEntry& e : entries) {
        zip_fileinfo info{};
        const bool folder = e.name.endsWith('/');
        const unsigned mode = e.symlink ? 0120777 : folder ? 040755 : 0100644;
        info.external_fa = static_cast<uLong>(mode) << 16;
        const bool raw = e.declaredSize.has_value();
        // Version made by: Unix (3), so the mode bits count.
        ok = ok && zipOpenNewFileInZip4_64(zf, e.name.constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                                           raw ? 0 : Z_DEFLATED, raw ? 0 : Z_DEFAULT_COMPRESSION, raw ? 1 : 0,
                                           -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0,
                                           (3 << 8) | 20, 0, 0) == ZIP_OK;
        if (!e.data.isEmpty()) {
            ok = ok &&
                 zipWriteInFileInZip(zf, e.data.constData(), static_cast<unsigned>(e.data.size())) == ZIP_OK;
        }
        if (raw) {
            const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(e.data.constData()),
                                    static_cast<uInt>(e.data.size()));
            ok = ok && zipCloseFileInZipRaw64(zf, *e.declaredSize, crc) == ZIP_OK;
        } else {
            ok = ok && zipCloseFileInZip(zf) == ZIP_OK;
        }
    }
    return zipClose(zf, nullptr) == ZIP_OK && ok;
}

inline QByteArray pngIcon(const QColor& color, int side = 8) {
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

struct AppShape {
    QString bundleId;
    QString version = QStringLiteral("1.0");
    QString displayName;                      // CFBundleDisplayName (left out when null)
    QString folder = QStringLiteral("Game");  // Payload/<folder>.app
    bool xmlPlist = false;
    QColor iconColor = Qt::red;
};

inline QByteArray infoPlist(const AppShape& shape) {
    QVariantMap info{
        {QStringLiteral("CFBundleIdentifier"), shape.bundleId},
        {QStringLiteral("CFBundleShortVersionString"), shape.version},
        {QStringLiteral("CFBundleVersion"), shape.version},
        {QStringLiteral("CFBundleName"), shape.folder},
        {QStringLiteral("CFBundleExecutable"), shape.folder},
        {QStringLiteral("CFBundleIconFiles"), QVariantList{QStringLiteral("Icon.png")}},
    };
    if (!shape.displayName.isNull()) info.insert(QStringLiteral("CFBundleDisplayName"), shape.displayName);
    return shape.xmlPlist ? platform::plist::toXml(info) : platform::plist::toBinary(info);
}

// Payload/, Payload/<folder>.app/ with Info.plist, the icon and an executable.
inline std::vector<ZipEntry> appEntries(const AppShape& shape) {
    const QByteArray app = "Payload/" + shape.folder.toUtf8() + ".app/";
    return {
        {"Payload/", {}},
        {app, {}},
        {app + "Info.plist", infoPlist(shape)},
        {app + "Icon.png", pngIcon(shape.iconColor)},
        {app + shape.folder.toUtf8(), QByteArray("\xCE\xFA\xED\xFE", 4) + QByteArray(256, 'x')},
    };
}

// The save data of the portal's packages.
inline std::vector<ZipEntry> saveDataEntries() {
    return {
        {"Container/", {}},
        {"Container/Documents/", {}},
        {"Container/Documents/save.dat", "level=7"},
        {"Container/Library/", {}},
        {"Container/Library/Preferences/", {}},
        {"Container/Library/Preferences/prefs.plist", "<plist/>"},
        {"Container/tmp/", {}},
    };
}

inline std::vector<ZipEntry> operator+(std::vector<ZipEntry> a, const std::vector<ZipEntry>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace insttest
