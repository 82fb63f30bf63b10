/*
 * Builds the section header: a 40% black strip that follows the table's width, a white 14-point
 * title inset 15 points, and a half-point line running from x 100 to the screen's right edge.
 */
#include "UI/Manage/UIManageListSectionView.h"

#include "Platform/Core/TextMeasure.h"
#include "Platform/Ui/Window.h"
#include "Service/SharedFunctions.h"

UIManageListSectionView::UIManageListSectionView() : ui::View(QRectF(0, 0, kWidth, kHeight)) {
    setAutoresizingMask(ui::FlexibleWidth);
    setBackgroundColor(QColor::fromRgbF(0, 0, 0, 0.4));

    title_ = new ui::Label(QRectF(15, 0, 300, kHeight));
    title_->setTextColor(Qt::white);
    title_->setFont(platform::text::systemFont(14));
    title_->setBackgroundColor(Qt::transparent);
    title_->setAutoresizingMask(ui::FlexibleWidth);
    addSubview(title_);

    const qreal screenWidth = ui::Window::mainScreenSize().width();
    // The line's width comes from the main screen at creation and it gets no FlexibleWidth mask,
    // so it does not follow later resizes of the header.
    auto* line = new ui::View(QRectF(100, 13, screenWidth - 100, 0.5));
    line->setBackgroundColor(colorFromHexString(QStringLiteral("536C6B")));
    addSubview(line);
}

UIManageListSectionView::~UIManageListSectionView() = default;

void UIManageListSectionView::setSectionTitle(const QString& title) { title_->setText(title); }
