/*
 * Builds a rounded dark tip panel sized to its text. The text is measured wrapped at 200 pt and
 * set to the right of a 24 pt icon, and the panel grows to hold both with 8 pt padding.
 */
#include "UI/Lottery/GameHomeTipView.h"

#include <algorithm>

#include "Platform/Core/TextMeasure.h"
#include "Platform/Ui/ImageView.h"
#include "Platform/Ui/Label.h"

namespace {

constexpr qreal kPadding = 8;
constexpr qreal kIconSize = 24;
constexpr qreal kTextWidth = 200;
constexpr qreal kFontSize = 14;

}  // namespace

namespace UIViewLottery {

ui::View* tipView(const QString& text) {
    const QFont font = platform::text::systemFont(kFontSize);
    const QSizeF textSize = platform::text::sizeWithFont(text, font, QSizeF(kTextWidth, 10000),
                                                         platform::text::LineBreakMode::WordWrap);
    // The text starts after padding, icon and padding: 8 + 24 + 8 = 40.
    const qreal textLeft = kPadding + kIconSize + kPadding;
    // A text measured 100 pt wide gives a panel 40 + 100 + 8 = 148 pt wide.
    const qreal width = std::max<qreal>(40, textLeft + textSize.width() + kPadding);
    // The height follows the taller of the icon and the text: a text 50 pt tall gives 8 + 50 + 8 =
    // 66.
    const qreal height = std::max<qreal>(10, kPadding + std::max(kIconSize, textSize.height()) + kPadding);

    auto* panel = new ui::View(QRectF(0, 0, width, height));
    panel->setBackgroundColor(QColor(0, 0, 0, 204));
    panel->layer()->setCornerRadius(8);
    auto* icon = new ui::ImageView(QRectF(kPadding, kPadding, kIconSize, kIconSize));
    icon->setImage(ui::Image::named(QStringLiteral("Icon.png")));
    panel->addSubview(icon);
    auto* label =
        new ui::Label(QRectF(textLeft, kPadding, textSize.width(), std::max(kIconSize, textSize.height())));
    label->setFont(font);
    label->setTextColor(Qt::white);
    label->setBackgroundColor(Qt::transparent);
    // Zero lines lets the label wrap to as many lines as the measurement allowed for.
    label->setNumberOfLines(0);
    label->setLineBreakMode(platform::text::LineBreakMode::WordWrap);
    label->setText(text);
    panel->addSubview(label);
    return panel;
}

ui::View* tipView(const QStringList& texts) {
    // Each entry goes on its own line and is measured as one text.
    return tipView(texts.join(QLatin1Char('\n')));
}

}  // namespace UIViewLottery
