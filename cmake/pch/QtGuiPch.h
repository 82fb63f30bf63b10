#pragma once
#ifdef __cplusplus
#include "QtCorePch.h"
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QGraphicsObject>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QRectF>
#endif
