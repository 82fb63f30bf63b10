// The launch picture read on a worker thread by libpng alone: the same pixels, size and scale as the
// ordinary reader gives, stored so that the first draw copies nothing, and absent (so the caller falls
// back to the ordinary reader) for files that way would read differently.
#include <gtest/gtest.h>

#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPixmap>

#include <ostream>

#include "Platform/Ui/Image.h"
#include "Platform/Ui/LaunchPrefetch.h"
#include "support/TestSupport.h"

namespace {

using namespace ui;

// A 7 x 5 picture with a gradient, so a swapped channel, row or premultiplication shows.
QImage sample(QImage::Format format, bool translucent) {
    // The picture is built in ARGB32 so each pixel's alpha can be set directly, then converted to
    // the asked format on return. With x in 0..6 and y in 0..4, red runs 0..180, green 0..160,
    // blue 200..80 and the translucent alpha 60..180, so no channel leaves 0..255.
    QImage pixels(7, 5, QImage::Format_ARGB32);
    for (int y = 0; y < pixels.height(); ++y) {
        for (int x = 0; x < pixels.width(); ++x)
            pixels.setPixel(x, y, qRgba(30 * x, 40 * y, 200 - 20 * x, translucent ? 60 + 30 * y : 255));
    }
    // For the grey and palette cases this conversion changes the stored pixels, which is why tests
    // compare against the ordinary reader on the same file and not against this image.
    return pixels.convertToFormat(format);
}

struct PngCase {
    const char* name;
    QImage::Format format;
    // Chooses the alpha ramp in sample rather than full opacity.
    bool translucent;
    bool opaqueForm;  // kept as RGB32 rather than premultiplied
};

// Lets GoogleTest print a failing case by its name instead of as raw bytes.
std::ostream& operator<<(std::ostream& os, const PngCase& c) { return os << c.name; }

class DecodedPngTest : public testsupport::SandboxTest, public ::testing::WithParamInterface<PngCase> {
protected:
    // EXPECT, not ASSERT, because GoogleTest's ASSERT macros only work in functions returning
    // void.
    QString write(const QImage& pixels, const QString& name) {
        const QString path = QDir(home()).filePath(name);
        EXPECT_TRUE(pixels.save(path, "PNG"));
        return path;
    }
};

TEST_P(DecodedPngTest, SamePixelsSizeAndScaleAsTheOrdinaryReader) {
    const PngCase& c = GetParam();
    // The "@2x" in the file name is what the scale check below expects to turn into 2.0; the test
    // without it expects 1.0.
    const QString path = write(sample(c.format, c.translucent), QStringLiteral("pic@2x.png"));
    const Image ordinary = Image::fromFile(path);
    const Image fast = LaunchPrefetch::decodePng(path);
    ASSERT_FALSE(ordinary.isNull());
    ASSERT_FALSE(fast.isNull());
    EXPECT_EQ(fast.size(), ordinary.size());
    EXPECT_EQ(fast.scale(), 2.0);
    // The stored format is checked on its own because the conversion in the next check would hide
    // it.
    EXPECT_EQ(fast.toImage().format(), c.opaqueForm ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    // Both sides are converted to one format so that only pixel values are compared.
    EXPECT_EQ(fast.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
              ordinary.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

// The name generator labels each instance by PngCase::name, so a failure reads as ".../grey"
// rather than as an index.
INSTANTIATE_TEST_SUITE_P(Formats, DecodedPngTest,
                         ::testing::Values(PngCase{"opaque_rgba", QImage::Format_ARGB32, false, true},
                                           PngCase{"translucent_rgba", QImage::Format_ARGB32, true, false},
                                           PngCase{"rgb", QImage::Format_RGB32, false, true},
                                           PngCase{"grey", QImage::Format_Grayscale8, false, true},
                                           PngCase{"palette", QImage::Format_Indexed8, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

class DecodedPngFallbackTest : public testsupport::SandboxTest {};

// Five inputs that must give a null image: a file tagged Adobe RGB, one with 16-bit channels,
// bytes that are not a PNG, a path with no file and an empty path.
TEST_F(DecodedPngFallbackTest, AbsentWhereTheOrdinaryReaderWouldGiveOtherPixels) {
    const QString dir = home();
    QImage wide = sample(QImage::Format_ARGB32, false);
    wide.setColorSpace(QColorSpace::AdobeRgb);
    ASSERT_TRUE(wide.save(dir + QStringLiteral("/wide.png"), "PNG"));
    ASSERT_TRUE(sample(QImage::Format_RGBA64, true).save(dir + QStringLiteral("/deep.png"), "PNG"));
    QFile text(dir + QStringLiteral("/text.png"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();

    EXPECT_TRUE(LaunchPrefetch::decodePng(dir + QStringLiteral("/wide.png")).isNull());
    EXPECT_TRUE(LaunchPrefetch::decodePng(dir + QStringLiteral("/deep.png")).isNull());
    EXPECT_TRUE(LaunchPrefetch::decodePng(dir + QStringLiteral("/text.png")).isNull());
    EXPECT_TRUE(LaunchPrefetch::decodePng(dir + QStringLiteral("/missing.png")).isNull());
    EXPECT_TRUE(LaunchPrefetch::decodePng(QString()).isNull());
    // The ordinary reader still reads the first two: the caller's fallback shows them.
    EXPECT_FALSE(Image::fromFile(dir + QStringLiteral("/wide.png")).isNull());
    EXPECT_FALSE(Image::fromFile(dir + QStringLiteral("/deep.png")).isNull());
}

TEST_F(DecodedPngFallbackTest, FirstDrawSharesThePixelsInsteadOfCopyingThem) {
    for (const bool translucent : {false, true}) {
        // The name differs per pass, so the second pass never reads the file the first one saved.
        const QString path = QDir(home()).filePath(QStringLiteral("pic%1.png").arg(translucent));
        ASSERT_TRUE(sample(QImage::Format_ARGB32, translucent).save(path, "PNG"));
        const Image fast = LaunchPrefetch::decodePng(path);
        ASSERT_FALSE(fast.isNull());
        EXPECT_EQ(fast.scale(), 1.0);  // no "@2x" in the name
        // Equal addresses mean the pixmap's image and the stored image share one buffer; a copy
        // would give two. Both passes run because opaque and translucent pictures are stored in
        // different formats.
        EXPECT_EQ(fast.pixmap().toImage().constBits(), fast.toImage().constBits()) << "translucent " << translucent;
    }
}

TEST_F(DecodedPngFallbackTest, PrefetchHandsOverTheLaunchPictureOnce) {
    const QString path = QDir(home()).filePath(QStringLiteral("Default@2x.png"));
    ASSERT_TRUE(sample(QImage::Format_ARGB32, false).save(path, "PNG"));
    LaunchPrefetch prefetch(path);
    // Taking the image hands it over: the second call below returns null.
    const Image first = prefetch.takeLaunchImage();
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first.toImage().convertToFormat(QImage::Format_ARGB32), Image::fromFile(path).toImage().convertToFormat(QImage::Format_ARGB32));
    EXPECT_TRUE(prefetch.takeLaunchImage().isNull());

    // A missing file and an empty path both give a null image instead of failing.
    LaunchPrefetch unreadable(QDir(home()).filePath(QStringLiteral("missing.png")));
    EXPECT_TRUE(unreadable.takeLaunchImage().isNull());
    LaunchPrefetch none{QString()};
    EXPECT_TRUE(none.takeLaunchImage().isNull());
}

}  // namespace
