/*
 * Builds the activity-centre row once, at construction. The picture, the bold title and the
 * two-line description sit at fixed places in a 320-wide row of kRowHeight. A separator label at
 * the bottom is left uncoloured until initcell reshapes it into a thin coloured line along the
 * row's bottom edge.
 */
#include "UI/Activity/AdvertActivityListCell.h"

#include "Platform/Core/TextMeasure.h"
#include "Platform/Ui/ImageView.h"
#include "Platform/Ui/Label.h"
#include "Service/SharedFunctions.h"

// The row's layout: a 305 x 135 picture, the title below it and two lines of short description.
AdvertActivityListCell::AdvertActivityListCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, QString::fromLatin1(kReuseIdentifier)) {
    setFrame(QRectF(0, 0, 320, kRowHeight));
    setBackgroundColor(Qt::transparent);
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    ui::View* content = contentView();

    // The picture is inset 7.5 on each side: 7.5 + 305 + 7.5 = 320, the row width.
    activityThumb = new ui::ImageView(QRectF(7.5, 10, 305, 135));
    activityThumb->setContentMode(ui::ContentMode::ScaleToFill);
    content->addSubview(activityThumb);

    activityTitle = new ui::Label(QRectF(10, 152, 300, 22));
    activityTitle->setBackgroundColor(Qt::transparent);
    activityTitle->setFont(platform::text::boldSystemFont(16));
    activityTitle->setTextColor(Qt::white);  // on the dark app background
    content->addSubview(activityTitle);

    activityShortDesc = new ui::Label(QRectF(10, 177, 300, 38));
    activityShortDesc->setBackgroundColor(Qt::transparent);
    activityShortDesc->setFont(platform::text::systemFont(13));
    activityShortDesc->setTextColor(QColor(0xc8, 0xc8, 0xc8));
    activityShortDesc->setNumberOfLines(2);
    content->addSubview(activityShortDesc);

    // Starts as a 1 pt, uncoloured line on the row's last point; initcell gives it its final
    // height and colour.
    sep = new ui::Label(QRectF(0, kRowHeight - 1, 320, 1));
    content->addSubview(sep);
}

void AdvertActivityListCell::initcell() {
    // Does nothing if the separator was never made.
    if (!sep) return;
    const QRectF line = sep->frame();
    // Uses the cell's current height, not kRowHeight: with the 225-tall frame the line sits at y
    // 224.5 and is 0.5 tall, keeping its x and width.
    sep->setFrame(QRectF(line.x(), frame().height() - 0.5, line.width(), 0.5));
    sep->setBackgroundColor(colorFromHexString(QStringLiteral("536C6B")));
}
