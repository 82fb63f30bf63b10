/*
 * Builds the 200 × 150 failure panel in code: a 60 pt icon centred at the top, a grey centred
 * message and an orange 80 × 30 retry button, each stored in its public outlet. initView() reaches
 * the retry button through its outlet, so it is meant for panels built by loadFromLayout().
 */
#include "UI/Widgets/FailedView.h"

#include "Platform/Core/TextMeasure.h"

FailedView::FailedView(const QRectF& frame) : ui::View(frame) {}

FailedView* FailedView::loadFromLayout() {
    auto* view = new FailedView(QRectF(0, 0, kWidth, kHeight));

    // Centring within the 200 pt width puts the icon at x = 70 and the button at x = 60.
    view->IconImage = new ui::ImageView(QRectF((kWidth - 60) / 2, 10, 60, 60));
    view->IconImage->setImage(ui::Image::named(QStringLiteral("loading_failed")));
    view->addSubview(view->IconImage);

    view->message = new ui::Label(QRectF(10, 76, kWidth - 20, 22));
    view->message->setBackgroundColor(Qt::transparent);
    view->message->setTextColor(QColor(0x99, 0x99, 0x99));
    view->message->setFont(platform::text::systemFont(14));
    view->message->setTextAlignment(ui::TextAlignment::Center);
    view->message->setText(QStringLiteral("加载失败，请检查网络"));
    view->addSubview(view->message);

    view->retryButton = new ui::Button(QRectF((kWidth - 80) / 2, 108, 80, 30));
    view->retryButton->setBackgroundColor(QColor(0xff, 0x8a, 0x00));
    view->retryButton->setTitle(QStringLiteral("重试"));
    view->retryButton->setTitleColor(Qt::white);
    view->retryButton->setTitleColor(QColor(0xff, 0xe0, 0xb0), ui::ControlStateHighlighted);
    view->retryButton->titleLabel()->setFont(platform::text::systemFont(15));
    view->addSubview(view->retryButton);
    return view;
}

// The corners are rounded through the layer, and clipping keeps the contents inside those corners.
void FailedView::initView() {
    layer()->setCornerRadius(10);
    setClipsToBounds(true);
    retryButton->layer()->setCornerRadius(5);
    retryButton->setClipsToBounds(true);
    setTransparent(true);
}

void FailedView::setTransparent(bool transparent) {
    // Passing false gives dark grey (0.1) at alpha 0.9.
    setBackgroundColor(transparent ? QColor(Qt::transparent) : QColor::fromRgbF(0.1, 0.1, 0.1, 0.9));
}
