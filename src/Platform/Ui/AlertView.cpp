#include "Platform/Ui/AlertView.h"

#include <QPainter>
#include <QPainterPath>

#include "Platform/Core/TextMeasure.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Button.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/PopupLook.h"
#include "Platform/Ui/Window.h"

namespace ui {

namespace {

constexpr qreal kPanelWidth = 284;
constexpr qreal kMargin = 12;
constexpr qreal kButtonHeight = 43;
constexpr qreal kButtonGap = 10;

QList<QPointer<AlertView>>& alertStack() {
    static QList<QPointer<AlertView>> stack;
    return stack;
}

void pruneStack() {
    alertStack().removeIf([](const QPointer<AlertView>& a) { return a.isNull(); });
}

// The blue box of the alert.
class AlertPanel : public View {
public:
    using View::View;

protected:
    void drawRect(QPainter* p, const QRectF&) override {
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRectF r = bounds().adjusted(1, 1, -1, -1);
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, QColor(40, 60, 120, 235));
        g.setColorAt(1, QColor(10, 25, 75, 235));
        p->setBrush(g);
        p->setPen(QPen(QColor(255, 255, 255, 210), 2));
        p->drawRoundedRect(r, 10, 10);
        // The sheen over the top.
        QPainterPath sheen;
        sheen.addRoundedRect(QRectF(r.left() + 2, r.top() + 2, r.width() - 4, 30), 8, 8);
        QLinearGradient s(r.topLeft(), QPointF(r.left(), r.top() + 32));
        s.setColorAt(0, QColor(255, 255, 255, 70));
        s.setColorAt(1, QColor(255, 255, 255, 0));
        p->fillPath(sheen, s);
        p->restore();
    }
};

Label* makeLabel(const QFont& font) {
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

}  // namespace

AlertView::AlertView(const QString& title, const QString& message, AlertViewDelegate* delegate,
                     const QString& cancelButtonTitle, const QStringList& otherButtonTitles)
    : title_(title), message_(message), delegate_(delegate) {
    if (!cancelButtonTitle.isEmpty()) {
        items_.append({cancelButtonTitle, {}});
        cancelIndex_ = 0;
    }
    for (const QString& t : otherButtonTitles) items_.append({t, {}});
}

AlertView::AlertView(const QString& title, const QString& message, const AlertButtonItem& cancelItem,
                     const QList<AlertButtonItem>& otherItems)
    : title_(title), message_(message) {
    if (!cancelItem.title.isEmpty()) {
        items_.append(cancelItem);
        cancelIndex_ = 0;
    }
    items_.append(otherItems);
}

AlertView::~AlertView() {
    alertStack().removeAll(QPointer<AlertView>(this));
    pruneStack();
}

void AlertView::setTitle(const QString& title) {
    title_ = title;
    if (titleLabel_) titleLabel_->setText(title);
    setNeedsLayout();
}

void AlertView::setMessage(const QString& message) {
    message_ = message;
    if (messageLabel_) messageLabel_->setText(message);
    setNeedsLayout();
}

int AlertView::addButtonWithTitle(const QString& title) {
    return addButton({title, {}});
}

int AlertView::addButton(const AlertButtonItem& item) {
    items_.append(item);
    if (panel_) {
        // Shown already: rebuild the buttons.
        qDeleteAll(buttons_);
        buttons_.clear();
        build();
        layoutSubviews();
    }
    return int(items_.size()) - 1;
}

QString AlertView::buttonTitleAtIndex(int index) const {
    if (index < 0 || index >= items_.size()) return {};
    return items_.at(index).title;
}

void AlertView::setCancelButtonIndex(int index) {
    cancelIndex_ = (index >= 0 && index < items_.size()) ? index : -1;
    if (panel_) layoutSubviews();
}

int AlertView::firstOtherButtonIndex() const {
    for (int i = 0; i < items_.size(); ++i) {
        if (i != cancelIndex_) return i;
    }
    return -1;
}

Button* AlertView::buttonAtIndex(int index) const {
    if (!visible_ || index < 0 || index >= buttons_.size()) return nullptr;
    return buttons_.at(index);
}

QList<AlertView*> AlertView::visibleAlerts() {
    pruneStack();
    QList<AlertView*> out;
    for (const QPointer<AlertView>& a : alertStack()) out.append(a.data());
    return out;
}

void AlertView::build() {
    if (!panel_) {
        panel_ = new AlertPanel;
        addSubview(panel_);
        titleLabel_ = makeLabel(platform::text::boldSystemFont(18));
        messageLabel_ = makeLabel(platform::text::systemFont(16));
        panel_->addSubview(titleLabel_);
        panel_->addSubview(messageLabel_);
    }
    titleLabel_->setText(title_);
    messageLabel_->setText(message_);
    if (buttons_.isEmpty()) {
        for (int i = 0; i < items_.size(); ++i) {
            auto* b = new Button;
            const bool cancel = i == cancelIndex_;
            const auto kind = cancel ? popuplook::Plate::AlertCancel : popuplook::Plate::AlertButton;
            b->setBackgroundImage(popuplook::plate(kind, false));
            b->setBackgroundImage(popuplook::plate(kind, true), ControlStateHighlighted);
            b->setTitle(items_.at(i).title);
            b->setTitleColor(Qt::white);
            b->setTitleShadowColor(QColor(0, 0, 0, 128));
            b->titleLabel()->setShadowOffset(QSizeF(0, -1));
            b->titleLabel()->setFont(platform::text::boldSystemFont(18));
            b->addTarget(this, ControlEventTouchUpInside, [this, i](Control*) { tapped(i); });
            panel_->addSubview(b);
            buttons_.append(b);
        }
    }
}

void AlertView::layoutSubviews() {
    if (!panel_) return;
    const QRectF b = bounds();
    const qreal inner = kPanelWidth - 2 * kMargin;
    qreal y = 18;
    const QSizeF titleSize = title_.isEmpty() ? QSizeF(0, 0) : titleLabel_->sizeThatFits(QSizeF(inner, 0));
    titleLabel_->setHidden(title_.isEmpty());
    titleLabel_->setFrame(QRectF(kMargin, y, inner, titleSize.height()));
    if (!title_.isEmpty()) y += titleSize.height() + 8;

    // The message gives way when everything would not fit on the screen.
    const int count = int(buttons_.size());
    const bool sideBySide = count == 2;
    const qreal buttonsHeight = count == 0   ? 0
                                : sideBySide ? kButtonHeight
                                             : count * kButtonHeight + (count - 1) * 8;
    const qreal maxPanel = std::max<qreal>(120, b.height() - 40);
    QSizeF messageSize = message_.isEmpty() ? QSizeF(0, 0) : messageLabel_->sizeThatFits(QSizeF(inner, 0));
    const qreal room = maxPanel - y - 16 - buttonsHeight - 16;
    messageSize.setHeight(std::max<qreal>(0, std::min(messageSize.height(), room)));
    messageLabel_->setHidden(message_.isEmpty());
    messageLabel_->setFrame(QRectF(kMargin, y, inner, messageSize.height()));
    y += (message_.isEmpty() ? 0 : messageSize.height()) + 16;

    if (sideBySide) {
        // Cancel on the left.
        const qreal w = (inner - kButtonGap) / 2;
        const int left = cancelIndex_ == 1 ? 1 : 0;
        buttons_.at(left)->setFrame(QRectF(kMargin, y, w, kButtonHeight));
        buttons_.at(1 - left)->setFrame(QRectF(kMargin + w + kButtonGap, y, w, kButtonHeight));
        y += kButtonHeight;
    } else {
        QList<int> order;
        for (int i = 0; i < count; ++i) {
            if (i != cancelIndex_) order.append(i);
        }
        if (cancelIndex_ >= 0 && cancelIndex_ < count) order.append(cancelIndex_);
        for (int k = 0; k < order.size(); ++k) {
            buttons_.at(order.at(k))->setFrame(QRectF(kMargin, y, inner, kButtonHeight));
            y += kButtonHeight + (k + 1 < order.size() ? 8 : 0);
        }
    }
    y += 16;
    panel_->setFrame(
        QRectF(std::round((b.width() - kPanelWidth) / 2), std::round((b.height() - y) / 2), kPanelWidth, y));
}

void AlertView::drawRect(QPainter* painter, const QRectF&) {
    const QRectF b = bounds();
    QRadialGradient dim(b.center(), std::max(b.width(), b.height()) * 0.7);
    dim.setColorAt(0, QColor(0, 0, 0, 70));
    dim.setColorAt(1, QColor(0, 0, 0, 160));
    painter->fillRect(b, dim);
}

void AlertView::show() {
    if (visible_) return;
    Window* window = Application::shared().keyWindow();
    if (!window || !window->overlayLevel()) {
        qWarning("AlertView::show: no key window; the alert is not shown");
        return;
    }
    QPointer<AlertView> self(this);
    build();
    if (AlertViewDelegate* d = delegate_.get()) {
        d->willPresent(this);
        if (!self) return;
    }
    pruneStack();
    if (!alertStack().isEmpty()) alertStack().last()->setHidden(true);
    View* overlay = window->overlayLevel();
    overlay->addSubview(this);
    setFrame(overlay->bounds());
    setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    setHidden(false);
    visible_ = true;
    alertStack().append(self);
    layoutSubviews();
    if (AlertViewDelegate* d = delegate_.get()) d->didPresent(this);
}

void AlertView::tapped(int index) {
    if (!visible_ || dismissing_) return;
    QPointer<AlertView> self(this);
    if (AlertViewDelegate* d = delegate_.get()) {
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

void AlertView::dismissWithClickedButtonIndex(int buttonIndex, bool animated) {
    Q_UNUSED(animated);
    dismiss(buttonIndex);
}

void AlertView::dismiss(int index) {
    if (!visible_ || dismissing_) return;
    dismissing_ = true;
    QPointer<AlertView> self(this);
    if (AlertViewDelegate* d = delegate_.get()) {
        d->willDismissWithButtonIndex(this, index);
        if (!self) return;
    }
    alertStack().removeAll(self);
    pruneStack();
    // The alert underneath comes back.
    if (!alertStack().isEmpty()) alertStack().last()->setHidden(false);
    setHidden(true);
    removeFromSuperview();
    visible_ = false;
    if (AlertViewDelegate* d = delegate_.get()) {
        d->didDismissWithButtonIndex(this, index);
        if (!self) return;
    }
    deleteLater();
}

}  // namespace ui
