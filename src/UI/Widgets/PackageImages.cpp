#include "UI/Widgets/PackageImages.h"

#include <QFileInfo>

#include "Platform/Core/BuildSettings.h"
#include "Platform/Core/Device.h"

QString packageImagePath(const QString& name, double scale) {
    const QString file = scale == 2.0 ? QStringLiteral("%1@2x").arg(name) : name;
    return platform::build::resourcesPath() + QStringLiteral("/images/") + file + QStringLiteral(".png");
}

ui::Image packageImage(const QString& name) {
    const double scale = platform::device::screenScale();
    const QString path = packageImagePath(name, scale);
    if (QFileInfo::exists(path)) return ui::Image::fromFile(path);
    return ui::Image::fromFile(packageImagePath(name, 1.0));
}
