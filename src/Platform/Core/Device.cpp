#include "Platform/Core/Device.h"

namespace platform::device {

namespace {
QString fromEnv(const char* name, const char* fallback) {
    const QString env = qEnvironmentVariable(name);
    return env.isEmpty() ? QString::fromLatin1(fallback) : env;
}
}  // namespace

QString model() { return fromEnv("YOQUEL_DEVICE_MODEL", "iPhone"); }
QString systemName() { return QStringLiteral("iPhone OS"); }
QString systemVersion() { return fromEnv("YOQUEL_SYSTEM_VERSION", "6.1.3"); }
QString hardwareMachine() { return fromEnv("YOQUEL_DEVICE_MACHINE", "iPhone5,2"); }

bool isPadIdiom() {
    return qEnvironmentVariable("YOQUEL_DEVICE_IDIOM").compare(QLatin1String("pad"), Qt::CaseInsensitive) == 0;
}

double screenScale() { return 2.0; }

}  // namespace platform::device
