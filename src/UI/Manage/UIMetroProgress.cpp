/*
 * Shows progress as a strip pinned to the left whose width is the given share of the bar's width.
 * The strip is either set at once or moved inside a named, delayed view animation.
 */
#include "UI/Manage/UIMetroProgress.h"

#include "Platform/Ui/Animation.h"

UIMetroProgress::UIMetroProgress(const QRectF& frame) : ui::View(frame) {
    progressView_ = new ui::View(QRectF(0, 0, 0, frame.height()));
    progressView_->setBackgroundColor(QColor::fromRgbF(0, 0.8, 1.0));
    addSubview(progressView_);
}

UIMetroProgress::~UIMetroProgress() = default;

void UIMetroProgress::setProgress(float percent, bool animation) {
    if (!(percent >= 0.0f && percent <= 100.0f)) return;
    const QRectF b = bounds();
    // Uses the bounds at call time: a 200-point bar at 25 gives a 50-point strip, and a later
    // resize leaves the strip as it is until the next call.
    const QRectF filled(0, 0, b.width() * percent / 100.0, b.height());
    if (!animation) {
        progressView_->setFrame(filled);
        return;
    }
    ui::ViewAnimation::begin(QString::fromLatin1(kProgressAnimationName));
    ui::ViewAnimation::setDelay(0.2);
    progressView_->setFrame(filled);
    ui::ViewAnimation::commit();
}

void UIMetroProgress::setProgressColor(const QColor& color) { progressView_->setBackgroundColor(color); }
