#pragma once

#include <QColor>

#include "Platform/Ui/View.h"

// A flat progress bar: a filled strip whose width is the percentage of the view's width.
class UIMetroProgress : public ui::View {
    Q_OBJECT

public:
    static constexpr const char* kProgressAnimationName = "progressSetPercent";

    explicit UIMetroProgress(const QRectF& frame = QRectF());
    ~UIMetroProgress() override;

    // percent from 0 to 100; other values (and NaN) leave the bar as it is. Animated: after 0.2 s.
    void setProgress(float percent, bool animation);
    void setProgressColor(const QColor& color);
    ui::View* progressView() const { return progressView_; }

private:
    ui::View* progressView_ = nullptr;
};
