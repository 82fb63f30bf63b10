#pragma once

#include "Platform/Ui/Button.h"
#include "Platform/Ui/ImageView.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/View.h"

// The failure panel of the detail mask: an icon, a message and a retry button. Built by its layout
// builder (the "FailedView" layout), which fills the outlets.
class FailedView : public ui::View {
    Q_OBJECT

public:
    static constexpr qreal kWidth = 200;
    static constexpr qreal kHeight = 150;

    // The "FailedView" layout: the panel with its outlets connected.
    static FailedView* loadFromLayout();

    // Corner looks; transparent background.
    void initView();
    // YES: clear background; NO: dark grey at 0.9.
    void setTransparent(bool transparent);

    ui::ImageView* IconImage = nullptr;
    ui::Label* message = nullptr;
    ui::Button* retryButton = nullptr;

private:
    explicit FailedView(const QRectF& frame);
};
