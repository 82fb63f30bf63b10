/*
 * Renders words as filled glyph outlines in one fixed face. family loads the face file once per
 * process and ends the program with an error if the file or its family is missing. outline builds
 * a bold, unhinted path in that face. drawWords shrinks the path until it fits the box, centres
 * it, then fills a shadow and then the words.
 */
#include "PictureText.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

// The face the client measures and draws its own text with; a picture drawn in a fallback face would
// differ from machine to machine, so a missing face stops the tool.
const char* const kFontFile = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
const char* const kFamily = "WenQuanYi Micro Hei";

QString family() {
    static std::once_flag once;
    static QString loaded;
    // call_once runs the load at most once, even across threads; later calls return the stored
    // name.
    std::call_once(once, [] {
        const int id = QFile::exists(QString::fromLatin1(kFontFile))
                           ? QFontDatabase::addApplicationFont(QString::fromLatin1(kFontFile))
                           : -1;
        if (id < 0 || !QFontDatabase::applicationFontFamilies(id).contains(QString::fromLatin1(kFamily))) {
            std::fprintf(stderr, "draw-resources: the face %s (%s) is needed for the words on pictures\n", kFamily,
                         kFontFile);
            std::exit(1);
        }
        loaded = QString::fromLatin1(kFamily);
    });
    return loaded;
}

QPainterPath outline(const QString& words, double pixelSize) {
    QFont font(family());
    font.setPixelSize(std::max(1, int(pixelSize)));
    font.setBold(true);
    font.setHintingPreference(QFont::PreferNoHinting);
    // No font merging, so characters missing from the face aren't taken from another face.
    font.setStyleStrategy(QFont::NoFontMerging);
    QPainterPath path;
    path.addText(QPointF(0, 0), font, words);
    return path;
}

}  // namespace

void drawWords(QPainter& p, const QString& words, const QRectF& box, double pixelSize, const QColor& color,
               bool shadow) {
    double size = pixelSize;
    QPainterPath path = outline(words, size);
    // Steps down one pixel at a time while the words are too wide, but stops at 6, so at that
    // floor they can still overflow the box.
    while (path.boundingRect().width() > box.width() && size > 6) {
        size -= 1;
        path = outline(words, size);
    }
    const QRectF bounds = path.boundingRect();
    path.translate(box.center() - bounds.center());
    p.save();
    p.setPen(Qt::NoPen);
    if (shadow) {
        p.setBrush(QColor(0, 0, 0, 110));
        p.drawPath(path.translated(0, std::max(1.0, size / 14)));
    }
    p.setBrush(color);
    p.drawPath(path);
    p.restore();
}
