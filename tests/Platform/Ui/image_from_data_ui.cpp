// Pictures from bytes nobody vouches for: the header is read first, the decode is scaled while reading and
// bounded, and what is refused or broken gives no picture at all (never a blank one of the declared size).
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <cstring>
#include <stop_token>
#include <vector>

#include <jpeglib.h>

#include "Platform/Ui/Image.h"
#include "Platform/Ui/JpegReader.h"
#include "UiCoreFixture.h"
#include "support/HostileCorpus.h"
#include "support/ProgressiveJpeg.h"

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
                                           "picture-jpeg-multiscan-32000x32000.jpg",
                                           "picture-jpeg-multiscan-444-32000x32000.jpg",
                                           "picture-jpeg-multiscan-sof1-32000x32000.jpg",
                                           "picture-jpeg-multiscan-arithmetic-32000x32000.jpg",
                                           "picture-gif-65535x65535.gif",
                                           "picture-gif-16x16-frame-65535x65535.gif",
                                           "picture-bmp-30000x30000.bmp"));

// Sequential files whose first scan names one of their three channels: libjpeg holds all three whole
// (3 GB at 32000 x 32000) however far it scales the output down. Past the judge of the budget, the cap on
// libjpeg's working memory refuses them as it sets its buffers up.
class MultiScanJpegTest : public ImageFromDataTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(MultiScanJpegTest, IsHeldWholeAndRefusedByTheDecodersMemoryCapAlone) {
    QBuffer device;
    device.setData(testsupport::hostile::read(QString::fromLatin1(GetParam())));
    device.open(QIODevice::ReadOnly);
    ui::JpegReader jpeg(&device);
    ASSERT_TRUE(jpeg.readHeader());
    EXPECT_EQ(jpeg.size(), QSize(32000, 32000));
    EXPECT_TRUE(jpeg.holdsWholePicture());
    EXPECT_TRUE(jpeg.read(QSize(4000, 4000)).isNull());
}

INSTANTIATE_TEST_SUITE_P(Corpus, MultiScanJpegTest,
                         ::testing::Values("picture-jpeg-multiscan-32000x32000.jpg",
                                           "picture-jpeg-multiscan-444-32000x32000.jpg",
                                           "picture-jpeg-multiscan-sof1-32000x32000.jpg",
                                           "picture-jpeg-multiscan-arithmetic-32000x32000.jpg"));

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

// JPEGs written by libjpeg as cameras and editors write them.
struct JpegShape {
    bool progressive = false;
    bool fullChroma = false;   // 4:4:4 instead of 4:2:0
    enum { Colour, Grey, Cmyk } channels = Colour;
};

QByteArray jpegOf(const QImage& picture, JpegShape shape, int quality = 85) {
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    jpeg_compress_struct c{};
    jpeg_error_mgr errors{};
    c.err = jpeg_std_error(&errors);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = JDIMENSION(rgb.width());
    c.image_height = JDIMENSION(rgb.height());
    c.input_components = shape.channels == JpegShape::Grey ? 1 : shape.channels == JpegShape::Cmyk ? 4 : 3;
    c.in_color_space = shape.channels == JpegShape::Grey ? JCS_GRAYSCALE : shape.channels == JpegShape::Cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    if (shape.fullChroma || shape.channels == JpegShape::Cmyk) {
        for (int i = 0; i < c.num_components; ++i)
            c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
    }
    if (shape.progressive)
        jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    std::vector<JSAMPLE> row(size_t(rgb.width()) * 4);
    while (c.next_scanline < c.image_height) {
        const uchar* in = rgb.constScanLine(int(c.next_scanline));
        for (int x = 0; shape.channels != JpegShape::Colour && x < rgb.width(); ++x) {
            const uchar r = in[3 * x], g = in[3 * x + 1], b = in[3 * x + 2];
            if (shape.channels == JpegShape::Grey) {
                row[x] = JSAMPLE((r * 11 + g * 16 + b * 5) / 32);
            } else {
                // As Adobe writes it: inverted ink, no black.
                row[4 * x] = r, row[4 * x + 1] = g, row[4 * x + 2] = b, row[4 * x + 3] = 255;
            }
        }
        JSAMPROW line = shape.channels == JpegShape::Colour ? const_cast<uchar*>(in) : row.data();
        jpeg_write_scanlines(&c, &line, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    const QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(size));
    std::free(out);
    return bytes;
}

// JPEGs go through libjpeg directly: every layout a genuine picture comes in decodes, scaled to what it is
// drawn at, in the right colours; up to the budget, where libjpeg holds the most it may (a progressive
// CMYK picture of 16 Mpx: 128 MiB of coefficients), within the cap on its memory.
TEST_F(ImageFromDataTest, GenuineJpegsOfEveryLayoutDecodeWithinTheCap) {
    const struct {
        const char* what;
        QSize source;
        JpegShape shape;
        QSize drawn;
        QSize pixels;
    } cases[] = {
        {"baseline 4:2:0 drawn smaller", QSize(1600, 1200), {}, QSize(400, 300), QSize(400, 300)},
        {"baseline 4:4:4 drawn at 3/8", QSize(1600, 1200), {false, true}, QSize(600, 450), QSize(600, 450)},
        {"progressive, at its size", QSize(640, 480), {true}, QSize(), QSize(640, 480)},
        {"grey", QSize(800, 600), {false, false, JpegShape::Grey}, QSize(200, 150), QSize(200, 150)},
        {"cmyk", QSize(800, 600), {false, false, JpegShape::Cmyk}, QSize(200, 150), QSize(200, 150)},
        {"large baseline, decoded at 1/4 and smoothed", QSize(6000, 4000), {}, QSize(640, 960), QSize(1440, 960)},
        {"progressive 4:4:4 at the budget", QSize(4096, 4096), {true, true}, QSize(114, 114), QSize(114, 114)},
        {"progressive cmyk at the budget", QSize(4096, 4096), {true, false, JpegShape::Cmyk}, QSize(114, 114), QSize(114, 114)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray bytes = jpegOf(halves(c.source.width(), c.source.height()), c.shape);
        const Image image = Image::fromData(bytes, 2, c.drawn);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSizeF(c.source) / 2);
        const QImage pixels = image.toImage();
        EXPECT_EQ(pixels.size(), c.pixels);
        const QColor left = pixels.pixelColor(pixels.width() / 8, pixels.height() / 2);
        const QColor right = pixels.pixelColor(pixels.width() * 7 / 8, pixels.height() / 2);
        if (pixels.format() == QImage::Format_RGB32) {
            EXPECT_EQ(qAlpha(reinterpret_cast<const QRgb*>(pixels.constScanLine(0))[0]), 255) << "opaque as RGB32 must be";
        }
        if (c.shape.channels == JpegShape::Grey) {
            EXPECT_NEAR(left.red(), 255 * 11 / 32, 8);
            EXPECT_NEAR(right.red(), 255 * 5 / 32, 8);
            EXPECT_EQ(left.red(), left.blue());
        } else {
            EXPECT_GT(left.red(), 200);
            EXPECT_LT(left.blue(), 60);
            EXPECT_GT(right.blue(), 200);
            EXPECT_LT(right.red(), 60);
        }
    }
}

// The cap is what refuses a picture libjpeg would hold whole past it: the same progressive file decodes
// under the cap and fails, at once, under a cap smaller than its coefficients.
TEST_F(ImageFromDataTest, ThePictureLibjpegHoldsWholeMustFitTheCap) {
    const QByteArray bytes = jpegOf(halves(1024, 1024), {true, true});   // 6 MiB of coefficients
    for (const long cap : {ui::JpegReader::kMaxDecoderBytes, 4L * 1024 * 1024}) {
        QBuffer device;
        device.setData(bytes);
        device.open(QIODevice::ReadOnly);
        ui::JpegReader jpeg(&device, cap);
        ASSERT_TRUE(jpeg.readHeader());
        EXPECT_TRUE(jpeg.holdsWholePicture());
        EXPECT_EQ(jpeg.read(QSize(128, 128)).isNull(), cap != ui::JpegReader::kMaxDecoderBytes) << cap;
    }
}

// A JPEG cut short shows what arrived, the rest grey, at its declared size; one cut in its headers is none.
TEST_F(ImageFromDataTest, AJpegCutShortShowsWhatArrived) {
    QImage picture(256, 256, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    const QByteArray whole = jpegOf(picture, {});
    const qsizetype scan = whole.indexOf("\xff\xda");
    const Image cut = Image::fromData(whole.left(scan + (whole.size() - scan) / 3), 1);
    ASSERT_FALSE(cut.isNull());
    EXPECT_EQ(cut.size(), QSizeF(256, 256));
    const QImage pixels = cut.toImage();
    EXPECT_GT(pixels.pixelColor(128, 8).blue(), 200) << "the rows that arrived";
    const QColor missing = pixels.pixelColor(128, 248);
    EXPECT_NEAR(missing.blue(), 128, 8) << "rows that did not arrive";
    EXPECT_EQ(missing.red(), missing.blue());
    EXPECT_TRUE(Image::fromData(whole.left(scan), 1).isNull());
}

// Every scan walks every block however few bytes it holds: a file of more scans than pictures have is
// refused as it reaches them, also at a size it is drawn well under.
TEST_F(ImageFromDataTest, AJpegOfMoreScansThanPicturesHaveIsRefused) {
    const int limit = ui::JpegReader::kMaxScans;
    const struct {
        const char* what;
        int scans;  // the DC scan and the rest
        bool decodes;
    } cases[] = {
        {"as many as a picture may have", limit, true},
        {"one more", limit + 1, false},
        {"thousands", 3000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Image image = Image::fromData(
            testsupport::progressiveJpegWithScans(QSize(256, 256), c.scans - 1), 2, QSize(64, 64));
        ASSERT_EQ(!image.isNull(), c.decodes);
        if (c.decodes) {
            EXPECT_EQ(image.size(), QSizeF(128, 128));
            EXPECT_NEAR(image.toImage().pixelColor(10, 10).red(), 128, 2);
        }
    }
}

// Hands its bytes over in small pieces, as a slow source would, and asks the decode to stop once `stopAt`
// of them are out.
class StoppingDevice : public QIODevice {
public:
    static constexpr qint64 kPiece = 512;
    StoppingDevice(QByteArray bytes, qint64 stopAt) : bytes_(std::move(bytes)), stopAt_(stopAt) {
        open(ReadOnly);
    }
    bool isSequential() const override { return true; }
    qint64 handedOver() const { return handed_; }
    std::stop_source stop;

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const qint64 n = std::min({maxSize, kPiece, qint64(bytes_.size()) - handed_});
        std::memcpy(data, bytes_.constData() + handed_, size_t(n));
        handed_ += n;
        if (handed_ >= stopAt_) stop.request_stop();
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray bytes_;
    qint64 stopAt_;
    qint64 handed_ = 0;
};

// A decode nobody wants any more stops where it is, with no picture, and reads no further in the file.
TEST_F(ImageFromDataTest, AJpegDecodeAskedToStopEndsWhereItIs) {
    const QByteArray bytes = testsupport::progressiveJpegWithScans(QSize(1024, 1024), 250);
    ASSERT_GT(bytes.size(), 8 * StoppingDevice::kPiece);
    for (const qint64 stopAt : {qint64(0), bytes.size() / 3, qint64(bytes.size())}) {
        SCOPED_TRACE(stopAt);
        StoppingDevice device(bytes, stopAt);
        ui::JpegReader jpeg(&device);
        ASSERT_TRUE(jpeg.readHeader());
        const QImage pixels = jpeg.read(QSize(128, 128), device.stop.get_token());
        EXPECT_TRUE(pixels.isNull());
        if (stopAt < bytes.size())
            EXPECT_LE(device.handedOver(), std::max(stopAt, StoppingDevice::kPiece) + StoppingDevice::kPiece);
    }
    // Not asked to stop, the same file decodes.
    StoppingDevice device(bytes, bytes.size() + 1);
    ui::JpegReader jpeg(&device);
    ASSERT_TRUE(jpeg.readHeader());
    EXPECT_EQ(jpeg.read(QSize(128, 128), device.stop.get_token()).size(), QSize(128, 128));
}

// A GIF of a logical screen holding frames of the given sizes, each of colour 1 after a graphic control
// extension. The pixels are literal codes (clear, pixel, pixel): whole for small frames, none for large
// ones, which only their descriptors have to declare.
QByteArray gifOf(const QSize& screen, const QList<QSize>& frames) {
    QByteArray gif("GIF89a");
    const auto le16 = [&gif](int v) {
        gif.append(char(v & 0xff));
        gif.append(char(v >> 8));
    };
    le16(screen.width());
    le16(screen.height());
    gif.append("\x80\x00\x00" "\x00\x00\x00\xff\xff\xff", 9);
    for (const QSize& frame : frames) {
        gif.append("\x21\xf9\x04\x00\x0a\x00\x00\x00" "\x2c", 9);
        for (const int v : {0, 0, frame.width(), frame.height()})
            le16(v);
        gif.append("\x00\x02", 2);
        QByteArray codes;
        quint32 acc = 0;
        int bits = 0;
        const auto put = [&](int code) {
            acc |= quint32(code) << bits;
            for (bits += 3; bits >= 8; bits -= 8, acc >>= 8)
                codes.append(char(acc & 0xff));
        };
        const qint64 pixels = qint64(frame.width()) * frame.height();
        for (qint64 p = 0; pixels <= 4096 && p < pixels; p += 2) {
            put(4);
            put(1);
            if (p + 1 < pixels)
                put(1);
        }
        put(5);
        if (bits)
            codes.append(char(acc & 0xff));
        for (qsizetype i = 0; i < codes.size(); i += 255) {
            gif.append(char(std::min<qsizetype>(255, codes.size() - i)));
            gif.append(codes.mid(i, 255));
        }
        gif.append('\x00');
    }
    gif.append('\x3b');
    return gif;
}

// A GIF's decoder works through each frame at the frame's own size, whatever the logical screen says.
TEST_F(ImageFromDataTest, AGifFrameCountsByItsOwnSize) {
    const QSize pastBudget(4100, 4100);   // 16.8 Mpx
    const struct {
        const char* what;
        QSize screen;
        QList<QSize> frames;
        bool decodes;
    } cases[] = {
        {"one frame filling the screen", QSize(16, 16), {QSize(16, 16)}, true},
        {"two frames within the screen", QSize(16, 16), {QSize(16, 16), QSize(8, 8)}, true},
        {"a frame past the budget on a small screen", QSize(16, 16), {pastBudget}, false},
        {"a later frame past the budget", QSize(16, 16), {QSize(16, 16), pastBudget}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Image image = Image::fromData(gifOf(c.screen, c.frames), 1);
        EXPECT_EQ(!image.isNull(), c.decodes);
        if (c.decodes) {
            EXPECT_EQ(image.size(), QSizeF(c.screen));
            EXPECT_EQ(image.toImage().pixelColor(3, 3), QColor(Qt::white));
        }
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
