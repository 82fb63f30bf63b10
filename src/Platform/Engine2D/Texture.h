#pragma once

#include <QHash>
#include <QSizeF>
#include <QString>

#include <memory>

#include "Platform/Ui/Image.h"

namespace engine2d {

// A picture the engine draws from. The engine paints with QPainter, so a texture is the kit's image (its
// pixels and point size); the pixel-format settings below are kept for the host that sets them and change
// nothing in how a picture is drawn: a QPainter-drawn view has no GL surface format to honour them.
class Texture2D {
public:
    enum class PixelFormat { RGBA8888, RGB565, RGBA4444, RGB5A1, A8 };

    explicit Texture2D(const ui::Image& image) : image_(image) {}

    const ui::Image& image() const { return image_; }
    QSizeF contentSize() const { return image_.size(); }

    static PixelFormat defaultAlphaPixelFormat();
    static void setDefaultAlphaPixelFormat(PixelFormat format);
    static bool pvrImagesHavePremultipliedAlpha();
    static void setPVRImagesHavePremultipliedAlpha(bool premultiplied);

private:
    ui::Image image_;
};

// Where the engine looks for a picture file. On a retina screen the retina suffix is tried first
// ("name-hd.png"), then the plain name (which the kit's lookup resolves to "name@2x.png" or "name.png").
// With fallback suffixes on, a pad screen would also fall back from its own suffixes to the phone ones;
// this is a phone, so the pad suffixes are kept and never looked up.
class FileUtils {
public:
    static FileUtils& sharedFileUtils();

    bool isEnableFallbackSuffixes() const { return fallback_; }
    void setEnableFallbackSuffixes(bool enable) { fallback_ = enable; }
    QString iPhoneRetinaDisplaySuffix() const { return retinaSuffix_; }
    void setiPhoneRetinaDisplaySuffix(const QString& suffix) { retinaSuffix_ = suffix; }
    QString iPadSuffix() const { return padSuffix_; }
    void setiPadSuffix(const QString& suffix) { padSuffix_ = suffix; }
    QString iPadRetinaDisplaySuffix() const { return padRetinaSuffix_; }
    void setiPadRetinaDisplaySuffix(const QString& suffix) { padRetinaSuffix_ = suffix; }

    // The picture for a file name at the given content scale; absent when none is found.
    ui::Image imageForFile(const QString& file, qreal contentScale) const;

private:
    bool fallback_ = false;
    QString retinaSuffix_ = QStringLiteral("-hd");
    QString padSuffix_ = QStringLiteral("-ipad");
    QString padRetinaSuffix_ = QStringLiteral("-ipadhd");
};

// Textures by file name, loaded once.
class TextureCache {
public:
    static TextureCache& sharedTextureCache();

    // Absent when the picture cannot be found.
    std::shared_ptr<Texture2D> addImage(const QString& file);
    std::shared_ptr<Texture2D> textureForKey(const QString& file) const { return textures_.value(file); }
    void removeAllTextures() { textures_.clear(); }

private:
    QHash<QString, std::shared_ptr<Texture2D>> textures_;
};

}  // namespace engine2d
