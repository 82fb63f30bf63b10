// Writes every widget picture as <name>.png and <name>@2x.png into the folder given as the argument.
// Words are drawn as unhinted outlines of the fixed WenQuanYi Micro Hei face (PictureText.h), so the
// output depends on nothing but the Qt version and that font file.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

#include <cmath>
#include <cstdio>

#include "GamePictures.h"
#include "LotteryPictures.h"
#include "ManagementPictures.h"
#include "Pictures.h"
#include "SettingsPictures.h"
#include "ShellPictures.h"

namespace {

bool writePicture(const Picture& picture, const QDir& dir, int scale) {
    const QSize pixels(int(std::ceil(picture.size.width() * scale)), int(std::ceil(picture.size.height() * scale)));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.scale(scale, scale);
        picture.draw(painter, picture.size);
    }
    // 72 dpi per point, so viewers show the 1x picture at its point size.
    const int dotsPerMeter = int(std::lround(72.0 / 0.0254 * scale));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    const QString file = dir.filePath(picture.name + (scale == 2 ? QStringLiteral("@2x.png") : QStringLiteral(".png")));
    QImageWriter writer(file, "png");
    if (!writer.write(image.convertToFormat(QImage::Format_ARGB32))) {
        std::fprintf(stderr, "draw-resources: cannot write %s: %s\n", qPrintable(file), qPrintable(writer.errorString()));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw-resources <images folder>\n");
        return 2;
    }
    QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!dir.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "draw-resources: cannot create %s\n", argv[1]);
        return 1;
    }
    int written = 0;
    for (const Picture& picture : widgetPictures() + shellPictures() + managementPictures() + lotteryPictures() +
                                    gamePictures() + settingsPictures() + registeredPictures()) {
        for (int scale : {1, 2}) {
            if (!writePicture(picture, dir, scale))
                return 1;
            ++written;
        }
    }
    std::printf("draw-resources: %d files in %s\n", written, qPrintable(dir.absolutePath()));
    return 0;
}
