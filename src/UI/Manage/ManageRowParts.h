#pragma once

#include <QColor>
#include <QRectF>

#include "Platform/Ui/ImageView.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/TableView.h"

// The parts the management rows share: a row of the given height with clear backgrounds, its 60-point
// icon, and plain labels.
namespace manage_rows {

// Blue of the status texts.
inline const QColor kStatusColor = QColor::fromRgbF(0, 0.8, 1.0);
// The rows stand on the dark app background: white names, light grey details.
inline const QColor kTitleColor = QColor(0xff, 0xff, 0xff);
inline const QColor kDetailColor = QColor(0xc8, 0xc8, 0xc8);
inline const QColor kFaintColor = QColor(0xa0, 0xa0, 0xa0);

ui::Label* makeLabel(const QRectF& frame, qreal fontSize, const QColor& color);
// Sizes the row to 320 x height, clears its backgrounds and adds the icon; returns the icon.
ui::ImageView* prepareRow(ui::TableViewCell* cell, qreal height);

}  // namespace manage_rows
