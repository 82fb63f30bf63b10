/*
 * Shows an overlay over the host view, black at the requested opacity, holding either a picture
 * inside a scroll view or any other view. It adds a close button at the top right and, if asked, a
 * tap recognizer. Both ways out go through close(), which acts once, detaches the overlay and
 * deletes it on a later turn.
 */
#include "UI/Widgets/HUDView.h"

#include "Platform/Ui/Application.h"
#include "Platform/Ui/GestureRecognizer.h"
#include "Platform/Ui/ImageView.h"
#include "Platform/Ui/ScrollView.h"
#include "Platform/Ui/Window.h"

#include <QPointer>

HUDView::HUDView(const QRectF& frame) : ui::View(frame) {}

HUDView::~HUDView() = default;

bool HUDView::isUnderStatusBar(const ui::View* host) {
    ui::Application& app = ui::Application::shared();
    // True only for the key window itself while the status bar shows; any other host gets no
    // offset.
    return host && host == app.keyWindow() && !app.isStatusBarHidden();
}

HUDView* HUDView::ShowHUDWithImage(const ui::Image& image, ui::View* inView, bool showCloseButton,
                                   qreal hudOpacity, bool tapToExit, bool calcStatusBar) {
    auto* picture = new ui::ImageView(image);
    return ShowHUDWithView(picture, inView, showCloseButton, hudOpacity, tapToExit, calcStatusBar);
}

HUDView* HUDView::ShowHUDWithView(ui::View* view, ui::View* inView, bool showCloseButton, qreal hudOpacity,
                                  bool tapToExit, bool calcStatusBar) {
    // Without a host, the given view is deleted and nothing is shown, so callers must not use that
    // view after a null return.
    if (!inView) {
        delete view;
        return nullptr;
    }
    const QSizeF hostSize = inView->frame().size();
    const qreal y = isUnderStatusBar(inView) && calcStatusBar ? ui::kStatusBarHeight : 0;
    auto* hud = new HUDView(QRectF(0, y, hostSize.width(), hostSize.height()));
    // The opacity is clamped, so 1.5 gives opaque black and −0.2 gives clear.
    hud->setBackgroundColor(QColor::fromRgbF(0, 0, 0, std::clamp<qreal>(hudOpacity, 0, 1)));
    inView->addSubview(hud);

    const QSizeF own = hud->bounds().size();
    if (auto* picture = qobject_cast<ui::ImageView*>(view)) {
        // The picture at its size, centred, never at a negative offset; larger than the overlay it scrolls.
        auto* scroller = new ui::ScrollView(hud->bounds());
        scroller->setBackgroundColor(Qt::transparent);
        const QSizeF size = picture->frame().size();
        // Example: on a 320 × 480 overlay, a 200 × 600 picture sits at (60, 0) and the content
        // size becomes 320 × 600, so it scrolls vertically.
        picture->setFrame(QRectF(std::max<qreal>(0, (own.width() - size.width()) / 2),
                                 std::max<qreal>(0, (own.height() - size.height()) / 2), size.width(), size.height()));
        scroller->setContentSize(QSizeF(std::max(own.width(), size.width()), std::max(own.height(), size.height())));
        scroller->addSubview(picture);
        hud->addSubview(scroller);
        hud->content_ = picture;
    } else if (view) {
        hud->addSubview(view);
        hud->content_ = view;
    }

    const ui::Image closeImage = ui::Image::named(QStringLiteral("delete_default.png"));
    const QSizeF closeSize = closeImage.size();
    // The button's offset depends only on the host and status bar, not on calcStatusBar.
    const qreal closeY = 10 + (isUnderStatusBar(inView) ? ui::kStatusBarHeight : 0);
    hud->closeButton_ = new ui::Button(QRectF(own.width() - 10 - closeSize.width(), closeY, closeSize.width(),
                                              closeSize.height()));
    hud->closeButton_->setImage(closeImage);
    hud->closeButton_->addTarget(hud, ui::ControlEventTouchUpInside, [hud](ui::Control*) { hud->close(); });
    // The button is added even when hidden, so closeButton() returns it either way.
    hud->closeButton_->setHidden(!showCloseButton);
    hud->addSubview(hud->closeButton_);

    // Every caller asks for the tap; without it only the close button ends the overlay.
    if (tapToExit) {
        QPointer<HUDView> weak(hud);
        auto* tap = new ui::TapGestureRecognizer([weak](ui::GestureRecognizer*) {
            if (weak)
                weak->close();
        });
        hud->addGestureRecognizer(tap);
    }
    return hud;
}

void HUDView::close() {
    // A second close in the same turn, from the tap and the button together, does nothing.
    if (closing_)
        return;
    closing_ = true;
    removeFromSuperview();
    // Not at once: the tap or the button that closes it is still on the stack.
    deleteLater();
}
