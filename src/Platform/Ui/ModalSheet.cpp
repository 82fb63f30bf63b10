#include "Platform/Ui/ModalSheet.h"

#include "Platform/Ui/Button.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/Window.h"

namespace ui {

ModalSheet::ModalSheet(const QString& title, const QFont& titleFont) : title_(title), titleFont_(titleFont) {}

ModalSheet::~ModalSheet() = default;

QList<AlertButtonItem> ModalSheet::itemsTitled(const QStringList& titles) {
    QList<AlertButtonItem> items;
    for (const QString& t : titles) items.append({t, {}});
    return items;
}

Label* ModalSheet::makeLabel(const QFont& font) {
    auto* label = new Label;
    label->setBackgroundColor(Qt::transparent);
    label->setTextColor(Qt::white);
    label->setShadowColor(QColor(0, 0, 0, 128));
    label->setShadowOffset(QSizeF(0, -1));
    label->setTextAlignment(TextAlignment::Center);
    label->setNumberOfLines(0);
    label->setLineBreakMode(LineBreakMode::WordWrap);
    label->setFont(font);
    return label;
}

void ModalSheet::setTitle(const QString& title) {
    title_ = title;
    if (titleLabel_) titleLabel_->setText(title);
    setNeedsLayout();
}

int ModalSheet::addButtonWithTitle(const QString& title) {
    return addButton({title, {}});
}

int ModalSheet::addButton(const AlertButtonItem& item) {
    items_.append(item);
    rebuildButtons();
    return int(items_.size()) - 1;
}

void ModalSheet::rebuildButtons() {
    if (!panel_) return;
    qDeleteAll(buttons_);
    buttons_.clear();
    build();
    layoutSubviews();
}

QString ModalSheet::buttonTitleAtIndex(int index) const {
    if (index < 0 || index >= items_.size()) return {};
    return items_.at(index).title;
}

void ModalSheet::setCancelButtonIndex(int index) {
    cancelIndex_ = (index >= 0 && index < items_.size()) ? index : -1;
    rebuildButtons();
}

int ModalSheet::firstOtherButtonIndex() const {
    for (int i = 0; i < items_.size(); ++i) {
        if (i != cancelIndex_ && i != destructiveIndex_) return i;
    }
    return -1;
}

Button* ModalSheet::buttonAtIndex(int index) const {
    if (!visible_ || index < 0 || index >= buttons_.size()) return nullptr;
    return buttons_.at(index);
}

void ModalSheet::build() {
    if (!panel_) {
        panel_ = makePanel();
        addSubview(panel_);
        titleLabel_ = makeLabel(titleFont_);
        panel_->addSubview(titleLabel_);
    }
    titleLabel_->setText(title_);
    if (buttons_.isEmpty()) {
        for (int i = 0; i < items_.size(); ++i) {
            auto* b = new Button;
            styleButton(b, i);
            b->setTitle(items_.at(i).title);
            b->addTarget(this, ControlEventTouchUpInside, [this, i](Control*) { tapped(i); });
            panel_->addSubview(b);
            buttons_.append(b);
        }
    }
}

void ModalSheet::present(Window* window, const char* warning) {
    if (visible_) return;
    if (!window || !window->overlayLevel()) {
        qWarning("%s", warning);
        return;
    }
    QPointer<ModalSheet> self(this);
    build();
    tellWillPresent();
    if (!self) return;
    presenting();
    View* overlay = window->overlayLevel();
    overlay->addSubview(this);
    setFrame(overlay->bounds());
    setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    setHidden(false);
    visible_ = true;
    layoutSubviews();
    tellDidPresent();
}

void ModalSheet::tapped(int index) {
    if (!visible_ || dismissing_) return;
    QPointer<ModalSheet> self(this);
    tellClicked(index);
    if (!self) return;
    if (const std::function<void()> action = items_.value(index).action) {
        action();
        if (!self) return;
    }
    runClickedHandler(index);
    if (!self) return;
    dismiss(index);
}

void ModalSheet::dismissWithClickedButtonIndex(int buttonIndex, bool animated) {
    Q_UNUSED(animated);
    dismiss(buttonIndex);
}

void ModalSheet::dismiss(int index) {
    if (!visible_ || dismissing_) return;
    dismissing_ = true;
    QPointer<ModalSheet> self(this);
    tellWillDismiss(index);
    if (!self) return;
    withdrawing();
    setHidden(true);
    removeFromSuperview();
    visible_ = false;
    tellDidDismiss(index);
    if (!self) return;
    deleteLater();
}

}  // namespace ui
