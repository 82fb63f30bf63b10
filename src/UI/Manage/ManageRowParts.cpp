#include "UI/Manage/ManageRowParts.h"

#include "Platform/Core/TextMeasure.h"

namespace manage_rows {

ui::Label* makeLabel(const QRectF& frame, qreal fontSize, const QColor& color) {
    auto* label = new ui::Label(frame);
    label->setBackgroundColor(Qt::transparent);
    label->setFont(platform::text::systemFont(fontSize));
    label->setTextColor(color);
    return label;
}

ui::ImageView* prepareRow(ui::TableViewCell* cell, qreal height) {
    cell->setFrame(QRectF(0, 0, 320, height));
    cell->setBackgroundColor(Qt::transparent);
    ui::View* content = cell->contentView();
    content->setBackgroundColor(Qt::transparent);
    auto* icon = new ui::ImageView(QRectF(10, 10, 60, 60));
    content->addSubview(icon);
    return icon;
}

}  // namespace manage_rows
