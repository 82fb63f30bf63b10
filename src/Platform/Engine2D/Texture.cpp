#include "Platform/Engine2D/Texture.h"

#include <QFileInfo>

#include "Platform/Engine2D/Director.h"

namespace engine2d {

namespace {
Texture2D::PixelFormat gDefaultFormat = Texture2D::PixelFormat::RGBA8888;
bool gPvrPremultiplied = false;
}  // namespace

Texture2D::PixelFormat Texture2D::defaultAlphaPixelFormat() {
    return gDefaultFormat;
}
void Texture2D::setDefaultAlphaPixelFormat(PixelFormat format) {
    gDefaultFormat = format;
}
bool Texture2D::pvrImagesHavePremultipliedAlpha() {
    return gPvrPremultiplied;
}
void Texture2D::setPVRImagesHavePremultipliedAlpha(bool premultiplied) {
    gPvrPremultiplied = premultiplied;
}

FileUtils& FileUtils::sharedFileUtils() {
    static FileUtils utils;
    return utils;
}

ui::Image FileUtils::imageForFile(const QString& file, qreal contentScale) const {
    if (file.isEmpty()) return {};
    if (contentScale >= 2 && !retinaSuffix_.isEmpty()) {
        const QFileInfo info(file);
        const QString dir = info.path() == QLatin1String(".") ? QString() : info.path() + QLatin1Char('/');
        const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
        const ui::Image retina = ui::Image::named(dir + info.completeBaseName() + retinaSuffix_ + suffix);
        // A retina file is drawn at half its pixel size.
        if (!retina.isNull()) return ui::Image(retina.toImage(), 2.0);
    }
    return ui::Image::named(file);
}

TextureCache& TextureCache::sharedTextureCache() {
    static TextureCache cache;
    return cache;
}

std::shared_ptr<Texture2D> TextureCache::addImage(const QString& file) {
    if (auto found = textures_.value(file)) return found;
    const ui::Image image =
        FileUtils::sharedFileUtils().imageForFile(file, Director::sharedDirector().contentScaleFactor());
    if (image.isNull()) return nullptr;
    auto texture = std::make_shared<Texture2D>(image);
    textures_.insert(file, texture);
    return texture;
}

}  // namespace engine2d
