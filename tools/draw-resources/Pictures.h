#pragma once

#include <QList>
#include <QSizeF>
#include <QString>

#include <functional>

class QPainter;

// One picture of the widget kit: its name under resources/images, its size in points and how it is drawn
// (in points; the caller scales the painter for @2x).
struct Picture {
    QString name;
    QSizeF size;
    std::function<void(QPainter&, const QSizeF&)> draw;
};

QList<Picture> widgetPictures();

// A set of pictures that registers itself, so a new file of pictures needs no edit elsewhere:
//   static const PictureSet registered(&detailPictures);
struct PictureSet {
    explicit PictureSet(QList<Picture> (*pictures)());
};
// Every registered set's pictures.
QList<Picture> registeredPictures();
