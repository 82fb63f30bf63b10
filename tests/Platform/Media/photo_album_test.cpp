// The photo album: pictures become numbered PNG files in the sandbox, and failures reach the completion.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

#include "Platform/Core/Sandbox.h"
#include "Platform/Media/PhotoAlbum.h"
#include "support/TestSupport.h"

namespace {

using media::PhotoAlbum;

class PhotoAlbumTest : public testsupport::SandboxTest {
protected:
    // A null path restores the default album after a test that redirected it.
    void TearDown() override {
        PhotoAlbum::setAlbumPath(QString());
        SandboxTest::TearDown();
    }
    // The completion must not have run during saveImage itself. If it never arrives, an empty
    // Result is returned after the failed wait.
    PhotoAlbum::Result save(const QImage& image) {
        std::optional<PhotoAlbum::Result> result;
        PhotoAlbum::saveImage(image, [&](const PhotoAlbum::Result& r) { result = r; });
        EXPECT_FALSE(result.has_value()) << "the completion comes in a later turn";
        EXPECT_TRUE(testsupport::waitUntil([&] { return result.has_value(); }));
        return result.value_or(PhotoAlbum::Result{});
    }
    // A 320×480 red picture with one yellow row at y = 240, so reading the file back checks that
    // both colours survived.
    static QImage board() {
        QImage image(320, 480, QImage::Format_ARGB32);
        image.fill(QColor(200, 30, 30));
        for (int x = 0; x < 320; ++x) image.setPixelColor(x, 240, Qt::yellow);
        return image;
    }
};

TEST_F(PhotoAlbumTest, SavesNumberedPngsInTheSandbox) {
    const PhotoAlbum::Result first = save(board());
    ASSERT_TRUE(first.ok()) << qPrintable(first.error.value_or(QString()));
    EXPECT_TRUE(first.path.startsWith(platform::sandbox::homePath()));
    const QImage back(first.path, "PNG");
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.size(), QSize(320, 480));
    EXPECT_EQ(back.pixelColor(10, 240), QColor(Qt::yellow));
    EXPECT_EQ(back.pixelColor(10, 10), QColor(200, 30, 30));

    const PhotoAlbum::Result second = save(board());
    ASSERT_TRUE(second.ok());
    EXPECT_NE(second.path, first.path);
    // In a fresh sandbox, numbering starts at IMG_0001.PNG and goes up by one per save.
    EXPECT_EQ(QFileInfo(first.path).fileName(), QStringLiteral("IMG_0001.PNG"));
    EXPECT_EQ(QFileInfo(second.path).fileName(), QStringLiteral("IMG_0002.PNG"));
}

TEST_F(PhotoAlbumTest, AnUnwritableAlbumReportsAnError) {
    // A file where the album's folder should be: no one, root included, can make the folder.
    const QString blocker = QDir(home()).filePath(QStringLiteral("blocker"));
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    PhotoAlbum::setAlbumPath(blocker + QStringLiteral("/DCIM"));
    const PhotoAlbum::Result result = save(board());
    EXPECT_FALSE(result.ok());
    // A failed save gives an empty path and a non-empty error.
    EXPECT_TRUE(result.path.isEmpty());
    EXPECT_FALSE(result.error.value_or(QString()).isEmpty());
}

TEST_F(PhotoAlbumTest, AnEmptyPictureIsAnError) {
    const PhotoAlbum::Result result = save(QImage());
    EXPECT_FALSE(result.ok());
    // The null image writes nothing into the default album folder.
    EXPECT_TRUE(QDir(PhotoAlbum::albumPath()).entryList(QDir::Files).isEmpty());
}

}  // namespace
