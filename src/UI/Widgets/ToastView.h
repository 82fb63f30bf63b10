#pragma once

#include "Platform/Ui/Button.h"
#include "Platform/Ui/Label.h"
#include "Service/HintBubble.h"

#include <QPointer>

#include <memory>

class HintBubble;

// The on-screen form of a toast: an orange box with the text in white, placed in the key window by the
// toast's gravity. The queue and timing stay with HintBubble; this only draws and removes.
class ToastBubbleView : public HintBubbleView {
public:
    // Builds the view for the bubble in the key window; absent when there is no window.
    static std::unique_ptr<ToastBubbleView> present(HintBubble& bubble);
    ~ToastBubbleView() override;

    void hide() override;

    ui::Button* button() const { return button_.data(); }
    ui::Label* label() const { return label_.data(); }

private:
    ToastBubbleView() = default;
    QPointer<ui::Button> button_;
    QPointer<ui::Label> label_;
};

// Installs the toast presenter hook of the service layer (showToast and the HintBubble queue draw through
// it). The application calls it once at start-up.
void installToastPresenter();
