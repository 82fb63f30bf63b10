#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace platform::build {

// Values fixed at build time (CMake cache variables). YOQUEL_API_HOST, YOQUEL_WEB_HOST,
// YOQUEL_VIDEO_HOST and YOQUEL_PICTURE_HOST override the four hosts at run time. Secrets are returned,
// never logged.
QString apiHost();
QString webHost();
QString videoHost();
QString pictureHost();
// The portal's own hosts as they stand now (API, web, picture and video; "host" or "host:port"), the only
// ones pages built from portal text may load anything from.
QStringList portalHosts();
QString channelCode();
QString clientTagFormat();   // "YQ_IPHONE %@"
QByteArray payloadKey();
QString keychainService();
QString bundleVersion();
QString bundleIdentifier();
QString deviceName();
QString shareAppKey();
QString sinaAppKey();
QString sinaAppSecret();
QString sinaRedirectUri();
QString tencentAppKey();
QString tencentAppSecret();
QString tencentRedirectUri();

// Folder of the application's resources (images, layouts, templates, strings, font): YOQUEL_RESOURCES,
// else the source tree's resources/.
QString resourcesPath();

}  // namespace platform::build
