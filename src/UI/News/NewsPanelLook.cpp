#include "UI/News/NewsPanelLook.h"

#include "Platform/Core/TextMeasure.h"

namespace newspanel {

void stylePanel(ui::View* panel) {
    panel->setBackgroundColor(QColor(0xf2, 0xf2, 0xf2));
    auto* line = new ui::View(QRectF(0, 0, panel->bounds().width(), 1));
    line->setBackgroundColor(kLineColor);
    panel->addSubview(line);
}

ui::Button* barButton(const QRectF& frame, const QString& title, bool primary) {
    auto* button = new ui::Button(frame);
    button->setTitle(title);
    button->titleLabel()->setFont(platform::text::systemFont(15));
    button->setTitleColor(primary ? QColor(Qt::white) : kTitleColor);
    button->setTitleColor(primary ? QColor(0xff, 0xe0, 0xb8) : QColor(0x88, 0x88, 0x88),
                          ui::ControlStateHighlighted);
    button->setBackgroundColor(primary ? kOrange : QColor(Qt::white));
    button->layer()->setCornerRadius(5);
    button->layer()->setBorderWidth(1);
    button->layer()->setBorderColor(primary ? kOrange.darker(115) : kLineColor);
    return button;
}

}  // namespace newspanel
