#include "UI/Widgets/UIImageViewWithProgress.h"

#include <cmath>

namespace UILabelDownProgress {

void setProgress(ui::Label* label, double progress) {
    if (!label)
        return;
    label->setText(QString::asprintf("%.0f%%", progress * 100));
    if (std::trunc(progress) == 1) {
        label->removeFromSuperview();
        label->deleteLater();
    }
}

}  // namespace UILabelDownProgress

UIImageViewWithProgress::UIImageViewWithProgress(const QRectF& frame) : ui::ImageView(frame) {
    auto* label = new ui::Label(bounds());
    label->setBackgroundColor(Qt::transparent);
    label->setText(QStringLiteral("0%"));
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setTextColor(Qt::white);
    label->setHidden(true);
    addSubview(label);
    progress_ = label;
}

UIImageViewWithProgress::~UIImageViewWithProgress() = default;

void UIImageViewWithProgress::boundsSizeChanged(const QSizeF& oldSize) {
    ui::ImageView::boundsSizeChanged(oldSize);
    if (progress_ && progress_->superview() == this)
        progress_->setFrame(bounds());
}
