#include "UI/News/Menu.h"

#include "Platform/Ui/Animation.h"

Menu::Menu(const QRectF& frame, ui::Button* menuButton, const QStringList& buttonDefault,
           const QStringList& buttonSelected)
    : ui::View(QRectF(frame.x(), frame.y(), frame.width(), 0)) {
    setClipsToBounds(true);
    const qreal w = frame.width();
    const qreal h = frame.height();
    auto* background = new ui::ImageView(QRectF(0, 0, w, h));
    background->setImage(ui::Image::named(QStringLiteral("typeFace_background.png")));
    addSubview(background);
    background_ = background;

    const auto makeButton = [&](int tag, const QRectF& rect, int index) {
        auto* button = new ui::Button(rect);
        button->setTag(tag);
        if (index < buttonDefault.size()) button->setImage(ui::Image::named(buttonDefault.at(index)));
        if (index < buttonSelected.size()) {
            const ui::Image selected = ui::Image::named(buttonSelected.at(index));
            button->setImage(selected, ui::ControlStateSelected);
            button->setImage(selected, ui::ControlStateHighlighted);
        }
        button->addTarget(this, ui::ControlEventTouchUpInside,
                          [this](ui::Control* sender) { menuItemsClick(qobject_cast<ui::Button*>(sender)); });
        addSubview(button);
        return button;
    };
    buttonLeft_ = makeButton(1, QRectF(0, 12, w / 2, h - 12), 0);
    buttonRight_ = makeButton(2, QRectF(w / 2, 12, w / 2, h - 12), 1);

    if (menuButton && menuButton->superview()) menuButton->superview()->addSubview(this);
}

Menu::~Menu() = default;

void Menu::animateHeight(qreal height) {
    ui::animate(kFoldDuration, [this, height] {
        const QRectF f = frame();
        setFrame(QRectF(f.x(), f.y(), f.width(), height));
    });
}

void Menu::unfold(qreal height) {
    animateHeight(height);
}

void Menu::collapse() {
    animateHeight(0);
}

void Menu::menuItemsClick(ui::Button* sender) {
    if (!sender) return;
    if (MenuDelegate* d = delegate_.get()) d->enlargeOrNarrow(sender);
}
