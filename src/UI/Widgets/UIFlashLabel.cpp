#include "UI/Widgets/UIFlashLabel.h"

#include "Platform/Core/TextMeasure.h"
#include "Platform/Ui/Window.h"

#include <QPainter>

#include <cmath>

UIFlashLabel::UIFlashLabel(const QRectF& frame) : ui::Label(frame) {
    num_ = ui::Window::mainScreenSize().width();
    sFrame_ = frame;
}

UIFlashLabel::~UIFlashLabel() { timer_.invalidate(); }

// Only a text wider than the screen moves, and it keeps moving through the point where its position is
// exactly minus its width (a whole-point width would otherwise stall it there for good).
bool UIFlashLabel::wantsMotion() const { return max_ > ui::Window::mainScreenSize().width(); }

bool UIFlashLabel::isOnScreen() const { return window() != nullptr && !isHidden(); }

void UIFlashLabel::updateLabel() {
    const QSizeF size = platform::text::sizeWithFont(text(), font(), QSizeF(0, sFrame_.height()),
                                                     platform::text::LineBreakMode::Clip);
    max_ = size.width();
    height_ = size.height();
    update();
    // One timer: a second call restarts it instead of running a second chain at twice the speed.
    timer_.invalidate();
    if (wantsMotion() && isOnScreen())
        timer_.start(kStepMs, true, [this] { step(); });
}

void UIFlashLabel::step() {
    if (!wantsMotion() || !isOnScreen()) {
        timer_.invalidate();
        return;
    }
    num_ -= 1;
    if (max_ < std::abs(std::trunc(num_)))
        num_ = ui::Window::mainScreenSize().width();
    update();
}

void UIFlashLabel::drawTextInRect(QPainter* painter, const QRectF&) {
    const QString t = text();
    if (t.isEmpty())
        return;
    const QFont f = font();
    const ui::textlayout::Block block = ui::textlayout::layout(t, f, 0, 0, 1, platform::text::LineBreakMode::Clip);
    painter->save();
    painter->setClipRect(bounds());
    ui::textlayout::draw(painter, block, f, QPointF(num_, (sFrame_.height() - height_) / 2), max_,
                         ui::TextAlignment::Left, textColor());
    painter->restore();
}

void UIFlashLabel::didMoveToWindow() {
    ui::Label::didMoveToWindow();
    if (!isOnScreen())
        timer_.invalidate();
    else if (!timer_.isValid() && wantsMotion())
        timer_.start(kStepMs, true, [this] { step(); });
}

void UIFlashLabel::setHidden(bool hidden) {
    ui::Label::setHidden(hidden);
    if (hidden)
        timer_.invalidate();
    else if (isOnScreen() && !timer_.isValid() && wantsMotion())
        timer_.start(kStepMs, true, [this] { step(); });
}
