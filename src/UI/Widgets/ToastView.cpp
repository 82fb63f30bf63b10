#include "UI/Widgets/ToastView.h"

#include "Platform/Core/TextMeasure.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Window.h"
#include "Service/ServiceHooks.h"
#include "UI/Widgets/ViewExtensions.h"

std::unique_ptr<ToastBubbleView> ToastBubbleView::present(HintBubble& bubble) {
    ui::Window* window = ui::Application::shared().keyWindow();
    if (!window)
        return nullptr;

    const QFont font = platform::text::systemFont(HintBubble::kFontPointSize);
    const QSizeF text = platform::text::sizeWithFont(bubble.whatToShow(), font, HintBubble::kMaxTextSize,
                                                     platform::text::LineBreakMode::WordWrap);
    const qreal lp = HintBubble::kLabelPadding;
    const qreal bp = HintBubble::kButtonPadding;

    auto* button = new ui::Button(QRectF(0, 0, text.width() + bp, text.height() + bp));
    button->setBackgroundColor(QColor(0xff, 0xa5, 0x00));
    button->setAdjustsImageWhenHighlighted(false);
    auto* label = new ui::Label(QRectF((bp - lp) / 2, (bp - lp) / 2, text.width() + lp, text.height() + lp));
    label->setText(bubble.whatToShow());
    label->setFont(font);
    label->setTextColor(Qt::white);
    label->setBackgroundColor(Qt::transparent);
    label->setNumberOfLines(0);
    label->setLineBreakMode(platform::text::LineBreakMode::WordWrap);
    label->setTextAlignment(ui::TextAlignment::Center);
    button->addSubview(label);

    const HintBubble::Placement place = bubble.placement(window->bounds().size(), HintBubble::kOrientationPortrait);
    button->setCenter(place.center);
    if (place.rotationDegrees != 0)
        button->setTransform(ui::makeRotation(qDegreesToRadians(qreal(place.rotationDegrees))));

    // A touch on the toast hides it; it keeps its place in the queue until its time is up.
    std::weak_ptr<HintBubble> weak = bubble.weak_from_this();
    button->addTarget(ui::ControlEventTouchDown, [weak](ui::Control*) {
        if (auto b = weak.lock())
            b->hideToast(HintBubble::Sender::View);
    });

    window->addSubview(button);
    UIViewHierarchy::bringToFront(button);

    std::unique_ptr<ToastBubbleView> view(new ToastBubbleView());
    view->button_ = button;
    view->label_ = label;
    return view;
}

ToastBubbleView::~ToastBubbleView() { delete button_.data(); }

void ToastBubbleView::hide() {
    if (!button_)
        return;
    button_->setAlpha(0);
    button_->setHidden(true);
}

void installToastPresenter() {
    serviceHooks().presentToast = [](HintBubble& bubble) -> std::unique_ptr<HintBubbleView> {
        return ToastBubbleView::present(bubble);
    };
}
