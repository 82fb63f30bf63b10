#include "UI/Manage/UILocalListUpdateCell.h"

#include "Platform/Core/TextMeasure.h"

UILocalListUpdateCell::UILocalListUpdateCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, QString::fromLatin1(kReuseIdentifier)) {}

UILocalListUpdateCell::~UILocalListUpdateCell() = default;

UILocalListUpdateCell* UILocalListUpdateCell::loadFromLayout() {
    auto* cell = new UILocalListUpdateCell();
    const qreal width = 320;
    cell->setFrame(QRectF(0, 0, width, kCellHeight));
    cell->setBackgroundColor(Qt::transparent);
    ui::View* content = cell->contentView();
    content->setBackgroundColor(Qt::transparent);

    cell->loading = new ui::ActivityIndicatorView(ui::ActivityIndicatorViewStyle::Gray);
    cell->loading->setCenter(QPointF(30, kCellHeight / 2));
    content->addSubview(cell->loading);

    cell->msg = new ui::Label(QRectF(50, 0, 205, kCellHeight));
    cell->msg->setBackgroundColor(Qt::transparent);
    cell->msg->setFont(platform::text::systemFont(14));
    cell->msg->setTextColor(QColor(0xc8, 0xc8, 0xc8));
    content->addSubview(cell->msg);

    cell->operatorButton = new ui::Button(QRectF(262, (kCellHeight - 44) / 2, 44, 44));
    content->addSubview(cell->operatorButton);
    cell->operatorButton->addTarget(cell, ui::ControlEventTouchUpInside,
                                    [cell](ui::Control*) { cell->operatorTapped(); });
    return cell;
}

void UILocalListUpdateCell::setLoading() {
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    loading->startAnimating();
    loading->setHidden(false);
    operatorButton->setImage(ui::Image());
    msg->setText(QStringLiteral("正在检测应用更新..."));
}

void UILocalListUpdateCell::setFailed() {
    operatorButton->setImage(ui::Image::named(QStringLiteral("local_update_failure.png")));
    loading->stopAnimating();
    loading->setHidden(true);
    msg->setText(QStringLiteral("检测应用更新失败，请重试..."));
}

void UILocalListUpdateCell::operatorTapped() {
    if (updateHandel) {
        auto handle = updateHandel;
        handle();
    }
}
