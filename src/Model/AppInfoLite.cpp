#include "Model/AppInfoLite.h"

#include <algorithm>

#include "Platform/Core/Values.h"

using platform::values::format;

QString AppInfoLite::sizeFormat(const QString& megabytes) {
    if (megabytes.isEmpty()) return QString();
    // A negative size, or one past the float's range, is no size: never "-1.0MB" or "infGB".
    const std::optional<double> size = platform::values::sizeOrCount(platform::values::floatValue(megabytes));
    if (!size) return QString();
    const float m = static_cast<float>(*size);
    if (m / 1024 > 1) return format("%.2fGB", static_cast<double>(m / 1024));
    return format("%.1fMB", static_cast<double>(m));
}

QString AppInfoLite::countFormat(int count) {
    if (count < 0) return QString();
    if (count < 10001) return format("%d次下载", count);
    return format("%.2f万次下载", static_cast<double>(static_cast<float>(count) / 10000.0f));
}

int AppInfoLite::appStarFormat() const {
    const float level = std::min(appStar * 2, 10.0f);
    // Formatting rounds an exact half to the even neighbour; reading the text back keeps that rule.
    return platform::values::intValue(format("%.0f", static_cast<double>(level)));
}
