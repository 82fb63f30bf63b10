#include "Platform/Core/BuildSettings.h"

#include <QDir>

#include "yoquel/BuildConfig.h"

namespace platform::build {

namespace {
// The environment wins when set and not empty; read at each call so a test or a demo can switch hosts.
QString overridable(const char* envName, const char* builtIn) {
    const QString env = qEnvironmentVariable(envName);
    return env.isEmpty() ? QString::fromUtf8(builtIn) : env;
}
}  // namespace

QString apiHost() { return overridable("YOQUEL_API_HOST", yoquel::config::kApiHost); }
QString webHost() { return overridable("YOQUEL_WEB_HOST", yoquel::config::kWebHost); }
QString videoHost() { return overridable("YOQUEL_VIDEO_HOST", yoquel::config::kVideoHost); }
QString pictureHost() { return overridable("YOQUEL_PICTURE_HOST", yoquel::config::kPictureHost); }
QStringList portalHosts() {
    QStringList hosts{apiHost(), webHost(), pictureHost(), videoHost()};
    hosts.removeDuplicates();
    return hosts;
}
QString channelCode() { return QString::fromUtf8(yoquel::config::kChannelCode); }
QString clientTagFormat() { return QString::fromUtf8(yoquel::config::kClientTag); }
QByteArray payloadKey() { return QByteArray(yoquel::config::kPayloadKey); }
QString keychainService() { return QString::fromUtf8(yoquel::config::kKeychainService); }
QString bundleVersion() { return QString::fromUtf8(yoquel::config::kBundleVersion); }
QString bundleIdentifier() { return QString::fromUtf8(yoquel::config::kBundleIdentifier); }
QString deviceName() { return QString::fromUtf8(yoquel::config::kDeviceName); }
QString shareAppKey() { return QString::fromUtf8(yoquel::config::kShareAppKey); }
QString sinaAppKey() { return QString::fromUtf8(yoquel::config::kSinaAppKey); }
QString sinaAppSecret() { return QString::fromUtf8(yoquel::config::kSinaAppSecret); }
QString sinaRedirectUri() { return QString::fromUtf8(yoquel::config::kSinaRedirect); }
QString tencentAppKey() { return QString::fromUtf8(yoquel::config::kTencentAppKey); }
QString tencentAppSecret() { return QString::fromUtf8(yoquel::config::kTencentAppSecret); }
QString tencentRedirectUri() { return QString::fromUtf8(yoquel::config::kTencentRedirect); }

QString resourcesPath() {
    const QString env = qEnvironmentVariable("YOQUEL_RESOURCES");
    if (!env.isEmpty()) return QDir::cleanPath(env);
    return QString::fromUtf8(yoquel::config::kSourceDir) + QStringLiteral("/resources");
}

}  // namespace platform::build
