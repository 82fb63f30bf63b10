/*
 * Builds the navigation bar's back item: a custom button with the back background image and a 15
 * pt title, white or grey when highlighted and indented 15 pt, wrapped in a bar button item.
 */
#include "UI/Widgets/BackBarButtonItem.h"

#include "Platform/Core/TextMeasure.h"
#include "Platform/Ui/Button.h"
#include "Service/SharedFunctions.h"

ui::BarButtonItem* backBarButtonItem(const QObject* target, std::function<void()> backButtonTaped,
                                     const QString& title) {
    auto* button = new ui::Button(QRectF(0, 0, 50, 30), ui::ButtonType::Custom);
    button->setBackgroundImage(ui::Image::named(QStringLiteral("app_navigation_back_button_bg")));
    // Only a null title falls back to the default; an empty string stays empty.
    button->setTitle(title.isNull() ? QStringLiteral("返回") : title);
    button->titleLabel()->setFont(platform::text::systemFont(15));
    button->setTitleColor(colorFromHexString(QStringLiteral("ffffff")));
    button->setTitleColor(colorFromHexString(QStringLiteral("aaaaaa")), ui::ControlStateHighlighted);
    button->setTitleEdgeInsets(ui::EdgeInsets(0, 15, 0, 0));
    // Without both a target and an action the button has no handler at all.
    if (target && backButtonTaped) {
        button->addTarget(target, ui::ControlEventTouchUpInside,
                          [action = std::move(backButtonTaped)](ui::Control*) { action(); });
    }
    return new ui::BarButtonItem(button);
}
