// The QR reader: zbar over pictures (QR codes of any text, Interleaved 2 of 5 off on request), and the
// modal reader controller fed with pictures and files as the window's file chooser would feed it.
#include <gtest/gtest.h>
#include <QDir>

#include <QPointer>

#include <cstring>

#include "Platform/Media/QrImageScanner.h"
#include "Platform/Media/QrReaderController.h"
#include "Platform/Media/QrTestPictures.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Button.h"
#include "Platform/Ui/Image.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/Window.h"
#include "support/TestSupport.h"

namespace {

using media::QrImageScanner;

TEST(QrImageScanner, ReadsTheTextOfQrCodesWhateverItHolds) {
    // The texts cover an address, non-ASCII text, markup characters and a 300-character string.
    // Each must come back exactly, as one symbol.
    const QStringList texts{
        QStringLiteral("http://127.0.0.1:18080/apps/-1001-game.html"),
        QStringLiteral("游戏中心 二维码"),
        QStringLiteral("javascript:alert(1)//\"><script>"),
        QString(300, QLatin1Char('x')),
    };
    QrImageScanner scanner;
    for (const QString& text : texts) {
        const QList<media::QrSymbol> symbols = scanner.scanImage(qrtest::qrPicture(text));
        ASSERT_EQ(symbols.size(), 1) << text.toStdString();
        EXPECT_EQ(symbols.first().data, text);
        EXPECT_EQ(symbols.first().type, QrImageScanner::kSymbologyQR);
        EXPECT_EQ(symbols.first().typeName, QStringLiteral("QR-Code"));
    }
}

TEST(QrImageScanner, FindsNothingInABlankOrNullPicture) {
    QrImageScanner scanner;
    // Both a blank white picture and a null image give no symbols.
    QImage blank(200, 200, QImage::Format_RGB32);
    blank.fill(Qt::white);
    EXPECT_TRUE(scanner.scanImage(blank).isEmpty());
    EXPECT_TRUE(scanner.scanImage(QImage()).isEmpty());
}

TEST(QrImageScanner, InterleavedTwoOfFiveIsReadUntilSwitchedOff) {
    // Ten digits make five digit pairs, each drawn as interleaved bars and spaces.
    const QImage bars = qrtest::i25Picture(QStringLiteral("1234567890"));
    {
        QrImageScanner scanner;
        const QList<media::QrSymbol> symbols = scanner.scanImage(bars);
        ASSERT_EQ(symbols.size(), 1);  // the drawing itself is a readable code
        EXPECT_EQ(symbols.first().data, QStringLiteral("1234567890"));
        EXPECT_EQ(symbols.first().type, QrImageScanner::kSymbologyI25);
    }
    QrImageScanner scanner;
    // Switching I25's enable setting to 0 must succeed and read back as 0.
    EXPECT_TRUE(scanner.setSymbologyConfig(QrImageScanner::kSymbologyI25, QrImageScanner::kConfigEnable, 0));
    EXPECT_EQ(scanner.symbologyConfig(QrImageScanner::kSymbologyI25, QrImageScanner::kConfigEnable), 0);
    EXPECT_TRUE(scanner.scanImage(bars).isEmpty());
    // The other symbologies stay on.
    EXPECT_EQ(scanner.scanImage(qrtest::qrPicture(QStringLiteral("still read"))).size(), 1);
}

// Counts the delegate's calls so tests can check how many results and cancels arrived.
class RecordingDelegate : public media::QrReaderDelegate {
public:
    void readerDidFinishPicking(media::QrReaderController*, const media::QrReaderResult& result) override {
        results.append(result);
    }
    void readerDidCancel(media::QrReaderController*) override { ++cancels; }
    QList<media::QrReaderResult> results;
    int cancels = 0;
};

class QrReaderTest : public testsupport::SandboxTest {
protected:
    void SetUp() override {
        SandboxTest::SetUp();
        // Set before any reader is made, so the reader runs with no camera, as the test's
        // isUsingCamera check expects. It is unset in TearDown so other tests don't see it.
        qputenv("YOQUEL_CAMERA", "none");
        ui::Application::shared().reset();
        window = std::make_unique<ui::Window>();
        window->makeKeyAndVisible();
        root = new ui::ViewController();
        window->setRootViewController(root);
    }
    void TearDown() override {
        window.reset();
        ui::Application::shared().reset();
        qunsetenv("YOQUEL_CAMERA");
        SandboxTest::TearDown();
    }
    // Presented without animation. The reader is returned only once it is visible.
    media::QrReaderController* present() {
        auto* reader = new media::QrReaderController();
        reader->setReaderDelegate(&delegate);
        root->presentViewController(reader, false);
        EXPECT_TRUE(testsupport::waitUntil([&] { return reader->isVisible(); }));
        return reader;
    }

    std::unique_ptr<ui::Window> window;
    ui::ViewController* root = nullptr;
    RecordingDelegate delegate;
};

TEST_F(QrReaderTest, WithoutACameraItAsksForAPictureAndReadsTheFirstWithACode) {
    media::QrReaderController* reader = present();
    EXPECT_FALSE(reader->isUsingCamera());
    ASSERT_TRUE(reader->readerView());
    EXPECT_FALSE(reader->readerView()->pickButton()->isHidden());
    EXPECT_FALSE(reader->readerView()->promptLabel()->isHidden());

    QImage blank(100, 100, QImage::Format_RGB32);
    blank.fill(Qt::white);
    // A picture without a code returns false, reports nothing to the delegate, updates the prompt
    // text and leaves the reader reading.
    EXPECT_FALSE(reader->scanPicture(blank));
    EXPECT_TRUE(delegate.results.isEmpty());
    EXPECT_TRUE(reader->readerView()->promptLabel()->text().contains(QStringLiteral("没有找到二维码")));
    EXPECT_TRUE(reader->isReading());

    const QString path = home() + QStringLiteral("/code.png");
    ASSERT_TRUE(qrtest::qrPicture(QStringLiteral("first")).save(path));
    // The file route gives one result, carrying the decoded text and a non-null image.
    EXPECT_TRUE(reader->scanPictureFile(path));
    ASSERT_EQ(delegate.results.size(), 1);
    EXPECT_EQ(delegate.results.first().symbols.first().data, QStringLiteral("first"));
    EXPECT_FALSE(delegate.results.first().image.isNull());

    // Reading stopped with the first code: a second picture before the delegate dismissed it goes nowhere.
    EXPECT_FALSE(reader->scanPicture(qrtest::qrPicture(QStringLiteral("second"))));
    EXPECT_EQ(delegate.results.size(), 1);
}

TEST_F(QrReaderTest, AMissingOrBrokenFileIsNoCode) {
    media::QrReaderController* reader = present();
    // A missing file and an undecodable one are both treated as no code, and reading goes on.
    EXPECT_FALSE(reader->scanPictureFile(home() + QStringLiteral("/absent.png")));
    const QString broken = home() + QStringLiteral("/broken.png");
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The bytes begin like a PNG but hold no picture.
    f.write("\x89PNG not really");
    f.close();
    EXPECT_FALSE(reader->scanPictureFile(broken));
    EXPECT_TRUE(delegate.results.isEmpty());
    EXPECT_TRUE(reader->isReading());
}

TEST_F(QrReaderTest, ItsOwnControlsCancelAndCanBeHidden) {
    media::QrReaderController* reader = present();
    ASSERT_TRUE(reader->showsReaderControls());
    // The bar's cancel button at the foot of the screen.
    const QPointF cancel(40, reader->view()->bounds().height() - 22);
    window->tap(reader->view()->convertPointToView(cancel, nullptr));
    EXPECT_EQ(delegate.cancels, 1);

    // With its controls hidden, the same tap reaches no cancel button, so the count stays at 1.
    reader->setShowsReaderControls(false);
    window->tap(reader->view()->convertPointToView(cancel, nullptr));
    EXPECT_EQ(delegate.cancels, 1);
}

// A photo too large to decode whole (past Qt's allocation limit) is read scaled down, and its code found.
TEST_F(QrReaderTest, ACodeInALargePhotoIsFound) {
    media::QrReaderController* reader = present();
    const QString text = QStringLiteral("http://web.example/apps-1001-ok");
    const QString path = home() + QStringLiteral("/photo.jpg");
    {
        // 12000×11000 one-byte pixels, 132,000,000 in all. Row y gets 150 + (y / 97) % 60, so the
        // grey steps every 97 rows through 150 to 209; y = 200, for example, gives 152.
        QImage photo(12000, 11000, QImage::Format_Grayscale8);
        for (int y = 0; y < photo.height(); ++y)
            std::memset(photo.scanLine(y), 150 + (y / 97) % 60, photo.width());   // bands, not a flat page
        // 48-pixel modules, converted to one byte per pixel so rows can be copied straight in.
        const QImage code = qrtest::qrPicture(text, 48).convertToFormat(QImage::Format_Grayscale8);
        ASSERT_FALSE(code.isNull());
        for (int y = 0; y < code.height(); ++y)
            std::memcpy(photo.scanLine(4000 + y) + 5000, code.constScanLine(y), code.width());
        ASSERT_TRUE(photo.save(path, "JPG", 85));
    }
    EXPECT_TRUE(reader->scanPictureFile(path));
    ASSERT_EQ(delegate.results.size(), 1);
    EXPECT_EQ(delegate.results.first().symbols.first().data, text);
    // The product is taken in qint64 because the width times the height of a large image can
    // overflow int.
    EXPECT_LE(qint64(delegate.results.first().image.width()) * delegate.results.first().image.height(),
              ui::Image::kMaxDecodedPixels);
}

}  // namespace
