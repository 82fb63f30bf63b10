#pragma once

#include "Platform/Ui/Button.h"
#include "Platform/Ui/Image.h"
#include "Platform/Ui/View.h"

// A dimmed overlay showing a picture (scrollable when larger than the overlay, centred when smaller) or
// any view; a tap anywhere, or its close button, closes it. The host view keeps it until then.
class HUDView : public ui::View {
    Q_OBJECT

public:
    static HUDView* ShowHUDWithImage(const ui::Image& image, ui::View* inView, bool showCloseButton,
                                     qreal hudOpacity, bool tapToExit, bool calcStatusBar = true);
    static HUDView* ShowHUDWithView(ui::View* view, ui::View* inView, bool showCloseButton, qreal hudOpacity,
                                    bool tapToExit, bool calcStatusBar);

    ~HUDView() override;

    // Removes the overlay from its host and discards it.
    void close();

    ui::Button* closeButton() const { return closeButton_; }
    ui::View* contentView() const { return content_; }

private:
    explicit HUDView(const QRectF& frame);
    static bool isUnderStatusBar(const ui::View* host);

    ui::Button* closeButton_ = nullptr;
    ui::View* content_ = nullptr;
    bool closing_ = false;
};
