#include "UI/Activity/ActivityLook.h"

#include "Platform/Core/TextMeasure.h"
#include "Platform/Ui/Label.h"

ui::Label* activityTitleLabel(const QString& text) {
    auto* label = new ui::Label(QRectF(0, 0, 100, 35));
    label->setBackgroundColor(Qt::transparent);
    label->setFont(platform::text::boldSystemFont(20));
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setTextColor(Qt::white);
    label->setText(text);
    return label;
}
