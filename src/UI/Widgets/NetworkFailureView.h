#pragma once

#include "Platform/Ui/Button.h"
#include "Platform/Ui/ImageView.h"
#include "Platform/Ui/View.h"
#include "Platform/Ui/WeakDelegate.h"

class NetworkFailureDelegate : public ui::DelegateTarget {
public:
    ~NetworkFailureDelegate() override = default;
    virtual void reload() = 0;
};

// The full-area no-network page with a reload button (the article screen).
class NetworkFailureView : public ui::View {
    Q_OBJECT

public:
    explicit NetworkFailureView(const QRectF& frame);
    ~NetworkFailureView() override;

    // Unhide and bring to the front of the superview.
    void show();
    // Send to the back and hide.
    void hide();

    NetworkFailureDelegate* delegate() const { return delegate_.get(); }
    void setDelegate(NetworkFailureDelegate* delegate) { delegate_ = delegate; }

    ui::ImageView* backgroundImage() const { return backgroundImage_; }
    ui::ImageView* promptView() const { return prompt_; }
    ui::Button* reloadButton() const { return reload_; }

private:
    ui::ImageView* backgroundImage_ = nullptr;
    ui::ImageView* prompt_ = nullptr;
    ui::Button* reload_ = nullptr;
    ui::WeakDelegate<NetworkFailureDelegate> delegate_;
};
