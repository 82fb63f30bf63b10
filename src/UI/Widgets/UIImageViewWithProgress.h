#pragma once

#include "Platform/Ui/ImageView.h"
#include "Platform/Ui/Label.h"

#include <QPointer>
#include <QVariant>

// UILabel(UILabelDownProgress): the label shows the fraction as a percentage; at 100 % it leaves its
// superview and is discarded.
namespace UILabelDownProgress {
void setProgress(ui::Label* label, double progress);
}

// An image view with a percentage label over it while its picture downloads.
class UIImageViewWithProgress : public ui::ImageView {
    Q_OBJECT

public:
    explicit UIImageViewWithProgress(const QRectF& frame = QRectF());
    ~UIImageViewWithProgress() override;

    // Absent once the download reached 100 %.
    ui::Label* progress() const { return progress_.data(); }
    QVariant userData() const { return userData_; }
    void setUserData(const QVariant& data) { userData_ = data; }

protected:
    void boundsSizeChanged(const QSizeF& oldSize) override;

private:
    QPointer<ui::Label> progress_;
    QVariant userData_;
};
