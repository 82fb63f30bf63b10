#include "Platform/Ui/ActionSheet.h"

#include <QPainter>

#include "Platform/Core/TextMeasure.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Button.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/PopupLook.h"
#include "Platform/Ui/Window.h"

namespace ui {

namespace {

constexpr qreal kSideMargin = 20;
constexpr qreal kButtonHeight = 44;
constexpr qreal kButtonGap = 8;

class SheetPanel : public View {
public:
    explicit SheetPanel(ActionSheetStyle style) : style_(style) {}
    void setStyle(ActionSheetStyle style) {
        style_ = style;
        update();
    }

protected:
    void drawRect(QPainter* p, const QRectF&) override {
        const QRectF r = bounds();
        const bool black =
            style_ == ActionSheetStyle::BlackTranslucent || style_ == ActionSheetStyle::BlackOpaque;
        const int alpha = style_ == ActionSheetStyle::BlackOpaque ? 255 : 225;
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, black ? QColor(60, 60, 60, alpha) : QColor(110, 125, 150, alpha));
        g.setColorAt(1, black ? QColor(10, 10, 10, alpha) : QColor(55, 70, 95, alpha));
        p->fillRect(r, g);
        p->fillRect(QRectF(r.left(), r.top(), r.width(), 1), QColor(255, 255, 255, 110));
    }

private:
    ActionSheetStyle style_;
};

}  // namespace

ActionSheet::ActionSheet(const QString& title, ActionSheetDelegate* delegate,
                         const QString& cancelButtonTitle, const QString& destructiveButtonTitle,
                         const QStringList& otherButtonTitles)
    : title_(title), delegate_(delegate) {
    if (!destructiveButtonTitle.isEmpty()) {
        destructiveIndex_ = 0;
        items_.append({destructiveButtonTitle, {}});
    }
    for (const QString& t : otherButtonTitles) items_.append({t, {}});
    if (!cancelButtonTitle.isEmpty()) {
        cancelIndex_ = int(items_.size());
        items_.append({cancelButtonTitle, {}});
    }
}

ActionSheet::ActionSheet(const QString& title, const AlertButtonItem& cancelItem,
                         const AlertButtonItem& destructiveItem, const QList<AlertButtonItem>& otherItems)
    : title_(title) {
    if (!destructiveItem.title.isEmpty()) {
        destructiveIndex_ = 0;
        items_.append(destructiveItem);
    }
    items_.append(otherItems);
    if (!cancelItem.title.isEmpty()) {
        cancelIndex_ = int(items_.size());
        items_.append(cancelItem);
    }
}

ActionSheet::~ActionSheet() = default;

void ActionSheet::setTitle(const QString& title) {
    title_ = title;
    if (titleLabel_) titleLabel_->setText(title);
    setNeedsLayout();
}

void ActionSheet::setActionSheetStyle(ActionSheetStyle style) {
    style_ = style;
    if (panel_) static_cast<SheetPanel*>(panel_)->setStyle(style);
}

int ActionSheet::addButtonWithTitle(const QString& title) {
    return addButton({title, {}});
}

int ActionSheet::addButton(const AlertButtonItem& item) {
    items_.append(item);
    if (panel_) {
        qDeleteAll(buttons_);
        buttons_.clear();
        build();
        layoutSubviews();
    }
    return int(items_.size()) - 1;
}

QString ActionSheet::buttonTitleAtIndex(int index) const {
    if (index < 0 || index >= items_.size()) return {};
    return items_.at(index).title;
}

void ActionSheet::setCancelButtonIndex(int index) {
    cancelIndex_ = (index >= 0 && index < items_.size()) ? index : -1;
}

void ActionSheet::setDestructiveButtonIndex(int index) {
    destructiveIndex_ = (index >= 0 && index < items_.size()) ? index : -1;
}

int ActionSheet::firstOtherButtonIndex() const {
    for (int i = 0; i < items_.size(); ++i) {
        if (i != cancelIndex_ && i != destructiveIndex_) return i;
    }
    return -1;
}

Button* ActionSheet::buttonAtIndex(int index) const {
    if (!visible_ || index < 0 || index >= buttons_.size()) return nullptr;
    return buttons_.at(index);
}

void ActionSheet::build() {
    if (!panel_) {
        panel_ = new SheetPanel(style_);
        addSubview(panel_);
        titleLabel_ = new Label;
        titleLabel_->setBackgroundColor(Qt::transparent);
        titleLabel_->setTextColor(Qt::white);
        titleLabel_->setShadowColor(QColor(0, 0, 0, 128));
        titleLabel_->setTextAlignment(TextAlignment::Center);
        titleLabel_->setNumberOfLines(0);
        titleLabel_->setLineBreakMode(LineBreakMode::WordWrap);
        titleLabel_->setFont(platform::text::systemFont(13));
        panel_->addSubview(titleLabel_);
    }
    titleLabel_->setText(title_);
    if (buttons_.isEmpty()) {
        for (int i = 0; i < items_.size(); ++i) {
            auto* b = new Button;
            const popuplook::Plate kind = i == destructiveIndex_ ? popuplook::Plate::SheetDestructive
                                          : i == cancelIndex_    ? popuplook::Plate::SheetCancel
                                                                 : popuplook::Plate::SheetButton;
            b->setBackgroundImage(popuplook::plate(kind, false));
            b->setBackgroundImage(popuplook::plate(kind, true), ControlStateHighlighted);
            b->setTitle(items_.at(i).title);
            const bool dark = kind == popuplook::Plate::SheetButton;
            b->setTitleColor(dark ? QColor(Qt::black) : QColor(Qt::white));
            b->setTitleColor(Qt::white, ControlStateHighlighted);
            b->titleLabel()->setFont(platform::text::boldSystemFont(19));
            b->addTarget(this, ControlEventTouchUpInside, [this, i](Control*) { tapped(i); });
            panel_->addSubview(b);
            buttons_.append(b);
        }
    }
}

void ActionSheet::layoutSubviews() {
    if (!panel_) return;
    const QRectF b = bounds();
    const qreal inner = b.width() - 2 * kSideMargin;
    qreal y = 14;
    titleLabel_->setHidden(title_.isEmpty());
    if (!title_.isEmpty()) {
        const QSizeF size = titleLabel_->sizeThatFits(QSizeF(inner, 0));
        titleLabel_->setFrame(QRectF(kSideMargin, y, inner, size.height()));
        y += size.height() + 10;
    }
    for (int i = 0; i < buttons_.size(); ++i) {
        // The cancel button stands apart from the choices.
        if (i == cancelIndex_ && i > 0) y += kButtonGap;
        buttons_.at(i)->setFrame(QRectF(kSideMargin, y, inner, kButtonHeight));
        y += kButtonHeight + kButtonGap;
    }
    y += 8;
    panel_->setFrame(QRectF(0, b.height() - y, b.width(), y));
}

void ActionSheet::drawRect(QPainter* painter, const QRectF&) {
    painter->fillRect(bounds(), QColor(0, 0, 0, 100));
}

void ActionSheet::showInView(View* view) {
    if (visible_) return;
    Window* window = view ? view->window() : nullptr;
    if (!window) window = Application::shared().keyWindow();
    if (!window || !window->overlayLevel()) {
        qWarning("ActionSheet::showInView: no window; the sheet is not shown");
        return;
    }
    QPointer<ActionSheet> self(this);
    build();
    if (ActionSheetDelegate* d = delegate_.get()) {
        d->willPresent(this);
        if (!self) return;
    }
    View* overlay = window->overlayLevel();
    overlay->addSubview(this);
    setFrame(overlay->bounds());
    setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    setHidden(false);
    visible_ = true;
    layoutSubviews();
    if (ActionSheetDelegate* d = delegate_.get()) d->didPresent(this);
}

void ActionSheet::tapped(int index) {
    if (!visible_ || dismissing_) return;
    QPointer<ActionSheet> self(this);
    if (ActionSheetDelegate* d = delegate_.get()) {
        d->clickedButtonAtIndex(this, index);
        if (!self) return;
    }
    if (const std::function<void()> action = items_.value(index).action) {
        action();
        if (!self) return;
    }
    if (const ClickedHandler handler = clicked_) {
        handler(this, index);
        if (!self) return;
    }
    dismiss(index);
}

void ActionSheet::dismissWithClickedButtonIndex(int buttonIndex, bool animated) {
    Q_UNUSED(animated);
    dismiss(buttonIndex);
}

void ActionSheet::dismiss(int index) {
    if (!visible_ || dismissing_) return;
    dismissing_ = true;
    QPointer<ActionSheet> self(this);
    if (ActionSheetDelegate* d = delegate_.get()) {
        d->willDismissWithButtonIndex(this, index);
        if (!self) return;
    }
    setHidden(true);
    removeFromSuperview();
    visible_ = false;
    if (ActionSheetDelegate* d = delegate_.get()) {
        d->didDismissWithButtonIndex(this, index);
        if (!self) return;
    }
    deleteLater();
}

}  // namespace ui
