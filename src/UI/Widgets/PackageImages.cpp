#include "UI/Widgets/PackageImages.h"

#include <QFileInfo>

#include "Platform/Core/BuildSettings.h"
#include "Platform/Core/Device.h"

QString packageImagePath(const QString& name, double scale) {
    const QString file = scale == 2.0 ? QStringLiteral("%1@2x").arg(name) : name;
    return platform::build::resourcesPath() + QStringLiteral("/images/") + file + QStringLiteral(".png");
}

QString packageImageFile(const QString& name) {
    const QString path = packageImagePath(name, platform::device::screenScale());
    return QFileInfo::exists(path) ? path : packageImagePath(name, 1.0);
}

ui::Image packageImage(const QString& name) { return ui::Image::fromFile(packageImageFile(name)); }
