#include "Service/SharedFunctions.h"

#include <QDir>

#include "Platform/Core/Sandbox.h"
#include "Platform/Core/Values.h"
#include "Platform/Net/Reachability.h"

namespace {

// The count goes through a single-precision float first, as the download screens always showed it.
QString formatBytes(float value, const char* kb, const char* mb, const char* gb) {
    const double k = static_cast<double>(value) / 1024.0;
    if (k > 1048576.0) return platform::values::format(gb, k / 1024.0 / 1024.0);
    if (k > 1024.0) return platform::values::format(mb, k / 1024.0);
    return platform::values::format(kb, k);
}

}  // namespace

QString formatByteSize(std::int64_t bytes) {
    if (bytes < 0) return QString();
    return formatBytes(static_cast<float>(bytes), "%.2f KB", "%.2f MB", "%.2f GB");
}

QString formatByteSpeed(std::uint64_t bytesPerSecond) {
    return formatBytes(static_cast<float>(bytesPerSecond), "%.2f KB/s", "%.2f MB/s", "%.2f GB/s");
}

QString formatMegabyteSize(std::int64_t megabytes) {
    if (megabytes < 0) return QString();
    const float m = static_cast<float>(megabytes);
    if (m > 1024.0f) return platform::values::format("%.2f GB", static_cast<double>(m) / 1024.0);
    return platform::values::format("%.0f MB", static_cast<double>(m));
}

QColor colorFromHexString(const QString& hex) {
    bool ok = false;
    const uint rgb = hex.toUInt(&ok, 16);
    if (!ok) return QColor(0, 0, 0);
    return QColor::fromRgbF(static_cast<float>((rgb >> 16) & 0xff) / 255.0f,
                            static_cast<float>((rgb >> 8) & 0xff) / 255.0f,
                            static_cast<float>(rgb & 0xff) / 255.0f, 1.0f);
}

int displayWidthOfString(const QString& text) {
    int width = 0;
    for (const QChar c : text) width += c.unicode() > 127 ? 2 : 1;
    return width;
}

bool isNetworkReachable() {
    return platform::Reachability::shared().isReachable();
}

QString appDatabasePath() {
    return QDir(platform::sandbox::documentsPath()).filePath(QStringLiteral("AppData.db"));
}
