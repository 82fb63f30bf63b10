/*
 * Builds two kit views. HSegment splits its frame evenly among buttons made from the item maps,
 * and keeps one selection by clearing every button before selecting the tapped one. LoadingView is
 * built only through loadFromLayout, which puts a spinner and a centred white label in a 140 by
 * 100 rounded, clipped panel.
 */
#include "UI/Widgets/KitShells.h"

#include "Platform/Core/TextMeasure.h"

HSegment::HSegment(const QRectF& frame, const QList<QVariantMap>& arrItems) : ui::View(frame) {
    background_ = new ui::ImageView(bounds());
    addSubview(background_);
    // With no items only the background remains; returning here also keeps the width below from
    // dividing by zero.
    if (arrItems.isEmpty())
        return;
    // Each button gets an equal share, e.g. a 300-wide frame with 3 items gives 100 each, button i
    // starting at x = 100 * i.
    const qreal width = frame.width() / arrItems.size();
    for (int i = 0; i < arrItems.size(); ++i) {
        auto* button = new ui::Button(QRectF(width * i, 0, width, frame.height()));
        button->setTitle(arrItems[i].value(QStringLiteral("Title")).toString());
        button->titleLabel()->setFont(platform::text::systemFont(16));
        button->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control* sender) {
            // Clearing all buttons first leaves the sender as the only selected one.
            buttonStatusClear();
            sender->setSelected(true);
        });
        addSubview(button);
        buttons_ << button;
    }
}

HSegment::~HSegment() = default;

void HSegment::buttonStatusClear() {
    for (ui::Button* b : std::as_const(buttons_))
        b->setSelected(false);
}

LoadingView::LoadingView(const QRectF& frame) : ui::View(frame) {}

LoadingView::~LoadingView() = default;

LoadingView* LoadingView::loadFromLayout() {
    auto* view = new LoadingView(QRectF(0, 0, 140, 100));
    view->activityView = new ui::ActivityIndicatorView(ui::ActivityIndicatorViewStyle::WhiteLarge);
    // The x of 70 is the middle of the 140-wide panel; the label below spans y 66 to 90.
    view->activityView->setCenter(QPointF(70, 38));
    view->addSubview(view->activityView);
    view->message = new ui::Label(QRectF(5, 66, 130, 24));
    view->message->setBackgroundColor(Qt::transparent);
    view->message->setTextColor(Qt::white);
    view->message->setFont(platform::text::systemFont(14));
    view->message->setTextAlignment(ui::TextAlignment::Center);
    view->addSubview(view->message);
    view->layer()->setCornerRadius(10);
    view->setClipsToBounds(true);
    return view;
}

void LoadingView::setTransparent(bool transparent) {
    setBackgroundColor(transparent ? QColor(Qt::transparent) : QColor::fromRgbF(0.1, 0.1, 0.1, 0.9));
}
