#include "Service/UIDeviceHardware.h"

#include "Platform/Core/Device.h"
#include "Platform/Core/Values.h"

QString UIDeviceHardware::platform() const {
    return platform::device::hardwareMachine();
}

QString UIDeviceHardware::platformString() const {
    return platformString(platform());
}

QString UIDeviceHardware::platformString(const QString& m) {
    const auto starts = [&m](const char* prefix) { return m.startsWith(QLatin1String(prefix)); };
    if (starts("iPad1")) return QStringLiteral("iPad 1");
    if (starts("iPad2")) {
        // The model number follows the comma ("iPad2,5" is the first mini).
        return platform::values::intValue(m.mid(6)) < 5 ? QStringLiteral("iPad 2")
                                                        : QStringLiteral("iPad mini");
    }
    if (starts("iPad3")) return QStringLiteral("iPad 3");
    if (starts("iPad4")) return QStringLiteral("iPad 4");
    if (starts("iPad")) return m;
    if (m == QLatin1String("iPhone1,1")) return QStringLiteral("iPhone 1G");
    if (m == QLatin1String("iPhone1,2")) return QStringLiteral("iPhone 3G");
    if (starts("iPhone2")) return QStringLiteral("iPhone 3GS");
    if (starts("iPhone3")) return QStringLiteral("iPhone 4");
    if (starts("iPhone4")) return QStringLiteral("iPhone 4S");
    if (starts("iPhone5")) return QStringLiteral("iPhone 5");
    if (starts("iPhone")) return m;
    for (int n = 1; n <= 5; ++n) {
        if (m.startsWith(QStringLiteral("iPod%1").arg(n))) return QStringLiteral("iPod Touch %1G").arg(n);
    }
    if (starts("iPod")) return m;
    if (m == QLatin1String("i386") || m == QLatin1String("x86_64")) return QStringLiteral("iOS Simulator");
    return m;
}
