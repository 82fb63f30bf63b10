#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

// Words on a picture, in the fixed CJK face the client itself uses (WenQuanYi Micro Hei), drawn as
// unhinted outlines so the picture is the same on every machine with that font file and Qt. The words
// are centred in `box` (both ways) at `pixelSize` points, shrunk to fit its width, with a soft shadow so
// they stand out on the glossy buttons.
void drawWords(QPainter& p, const QString& words, const QRectF& box, double pixelSize, const QColor& color = Qt::white,
               bool shadow = true);
