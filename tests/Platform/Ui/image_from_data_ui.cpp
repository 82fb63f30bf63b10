// Pictures from bytes nobody vouches for: the header is read first, the decode is scaled while reading and
// bounded, and what is refused or broken gives no picture at all (never a blank one of the declared size).
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include "Platform/Ui/Image.h"
#include "UiCoreFixture.h"
#include "support/HostileCorpus.h"

namespace {

using ui::Image;

class ImageFromDataTest : public uitest::UiCoreTest {
protected:
    static QByteArray encode(const QImage& image, const char* format) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(image.save(&buffer, format, 90));
        return bytes;
    }
    // Left half red, right half blue, so a scaled decode can be told from a crop.
    static QImage halves(int w, int h) {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(Qt::red);
        QPainter(&image).fillRect(w / 2, 0, w - w / 2, h, Qt::blue);
        return image;
    }
};

// The corpus's pictures that declare more than any screen draws, with a few bytes of pixels or none.
class HostilePictureTest : public ImageFromDataTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(HostilePictureTest, IsRefusedFromItsHeaderAndGivesNoPicture) {
    const QByteArray bytes = testsupport::hostile::read(QString::fromLatin1(GetParam()));
    ASSERT_FALSE(bytes.isEmpty()) << "corpus file missing; run make_corpus.py";
    for (const QSize& drawn : {QSize(), QSize(114, 114), QSize(640, 960)}) {
        const Image image = Image::fromData(bytes, 2, drawn);
        EXPECT_TRUE(image.isNull()) << drawn.width() << "x" << drawn.height() << ": " << image.size().width()
                                    << " x " << image.size().height() << " points";
        EXPECT_EQ(image.byteCount(), 0);
    }
    QBuffer device;
    device.setData(bytes);
    device.open(QIODevice::ReadOnly);
    EXPECT_TRUE(Image::readBounded(&device, QSize(100, 100)).isNull());
}

INSTANTIATE_TEST_SUITE_P(Corpus, HostilePictureTest,
                         ::testing::Values("picture-png-20000x20000.png", "picture-png-20000x20000-cut.png",
                                           "picture-jpeg-60000x60000.jpg",
                                           "picture-jpeg-progressive-8000x8000.jpg",
                                           "picture-gif-65535x65535.gif", "picture-bmp-30000x30000.bmp"));

// A genuine picture is decoded to cover what it is drawn at (aspect kept, never enlarged, never past the
// budget) and keeps its declared size in points, so it lays out as before.
TEST_F(ImageFromDataTest, AGenuinePictureIsDecodedAtTheSizeItIsDrawn) {
    const struct {
        const char* what;
        QSize source;
        const char* format;
        QSize drawn;
        QSize pixels;
    } cases[] = {
        {"png icon drawn smaller", QSize(1000, 500), "PNG", QSize(114, 114), QSize(228, 114)},
        {"jpeg screenshot drawn smaller", QSize(1600, 1200), "JPG", QSize(400, 300), QSize(400, 300)},
        {"drawn larger than it is", QSize(60, 40), "PNG", QSize(640, 960), QSize(60, 40)},
        {"no drawn size: the budget", QSize(4000, 1000), "PNG", QSize(), QSize(2896, 724)},
        {"drawn past the budget", QSize(4000, 3000), "JPG", QSize(4000, 3000), QSize(1672, 1254)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Image image = Image::fromData(encode(halves(c.source.width(), c.source.height()), c.format), 2, c.drawn);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSizeF(c.source) / 2) << "declared size in points at scale 2";
        const QImage pixels = image.toImage();
        EXPECT_EQ(pixels.size(), c.pixels);
        EXPECT_LE(qint64(pixels.width()) * pixels.height(), Image::kMaxDecodedPixels);
        EXPECT_EQ(image.byteCount(), pixels.sizeInBytes());
        // The whole picture, scaled: red on the left, blue on the right.
        const QColor left = pixels.pixelColor(pixels.width() / 8, pixels.height() / 2);
        const QColor right = pixels.pixelColor(pixels.width() * 7 / 8, pixels.height() / 2);
        EXPECT_GT(left.red(), 200);
        EXPECT_LT(left.blue(), 60);
        EXPECT_GT(right.blue(), 200);
        EXPECT_LT(right.red(), 60);
    }
}

// A picture with fewer pixels than it declares is drawn over its whole rectangle.
TEST_F(ImageFromDataTest, APictureDecodedScaledFillsTheRectItIsDrawnIn) {
    const Image image = Image::fromData(encode(halves(800, 400), "PNG"), 2, QSize(80, 40));
    ASSERT_EQ(image.toImage().size(), QSize(80, 40));
    QImage canvas(400, 200, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        image.drawInRect(&painter, QRectF(0, 0, 400, 200));
    }
    EXPECT_EQ(canvas.pixelColor(10, 100), QColor(Qt::red));
    EXPECT_EQ(canvas.pixelColor(390, 100), QColor(Qt::blue));
    EXPECT_EQ(canvas.pixelColor(390, 195), QColor(Qt::blue));

    // A copy made from its pixels (a button's darkened look) keeps its size, and turned, its turned size.
    QImage tinted = image.toImage();
    tinted.fill(Qt::darkGray);
    EXPECT_EQ(image.withPixels(tinted).size(), image.size());
    EXPECT_EQ(image.withPixels(tinted).scale(), image.scale());
    EXPECT_EQ(image.rotatedBy90().size(), image.size().transposed());
}

// Bytes that are broken further on, or in a format the client does not take from outside, give no picture.
TEST_F(ImageFromDataTest, BrokenOrUnexpectedBytesGiveNoPicture) {
    const QByteArray png = encode(halves(64, 64), "PNG");
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"png cut short in the pixels", png.left(png.indexOf("IDAT") + 8)},
        {"xpm text", encode(halves(8, 8), "XPM")},
        {"not a picture", QByteArray("<html>not found</html>")},
        {"nothing", QByteArray()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(Image::fromData(c.bytes, 2).isNull());
    }
}

}  // namespace
