#include "UI/Search/UiSearchTableviewcellCell.h"

#include "Platform/Core/TextMeasure.h"
#include "Service/SharedFunctions.h"

UiSearchTableviewcellCell::UiSearchTableviewcellCell(const QString& reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, reuseIdentifier) {}

UiSearchTableviewcellCell::~UiSearchTableviewcellCell() = default;

UiSearchTableviewcellCell* UiSearchTableviewcellCell::loadFromLayout(const QString& reuseIdentifier) {
    auto* cell = new UiSearchTableviewcellCell(reuseIdentifier);
    cell->setFrame(QRectF(0, 0, 320, kCellHeight));
    cell->setBackgroundColor(Qt::transparent);
    cell->contentView()->setBackgroundColor(Qt::transparent);

    cell->strName = new ui::Label(QRectF(20, 0, 250, kCellHeight));
    cell->strName->setBackgroundColor(Qt::transparent);
    cell->strName->setTextColor(Qt::white);
    cell->strName->setFont(platform::text::systemFont(17));
    cell->strName->setAutoresizingMask(ui::FlexibleWidth);
    cell->contentView()->addSubview(cell->strName);

    cell->sep = new ui::Label(QRectF(15, 0, 305, 1));
    cell->sep->setText(QString());
    cell->sep->setAutoresizingMask(ui::FlexibleWidth);
    cell->contentView()->addSubview(cell->sep);
    return cell;
}

void UiSearchTableviewcellCell::initCell() {
    const QRectF f = sep->frame();
    sep->setFrame(QRectF(f.x(), bounds().height() - 0.5, f.width(), 0.5));
    sep->setBackgroundColor(colorFromHexString(QStringLiteral("536C6B")));
}
