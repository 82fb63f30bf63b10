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

}  // namespace

AlertView::AlertView(const QString& title, const QString& message, AlertViewDelegate* delegate,
                     const QString& cancelButtonTitle, const QStringList& otherButtonTitles)
    : AlertView(title, message, AlertButtonItem{cancelButtonTitle, {}}, itemsTitled(otherButtonTitles)) {
    setDelegate(delegate);
}

AlertView::AlertView(const QString& title, const QString& message, const AlertButtonItem& cancelItem,
                     const QList<AlertButtonItem>& otherItems)
    : ModalSheetOf(title, platform::text::boldSystemFont(18)), message_(message) {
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

void AlertView::setMessage(const QString& message) {
    message_ = message;
    if (messageLabel_) messageLabel_->setText(message);
    setNeedsLayout();
}

QList<AlertView*> AlertView::visibleAlerts() {
    pruneStack();
    QList<AlertView*> out;
    for (const QPointer<AlertView>& a : alertStack()) out.append(a.data());
    return out;
}

View* AlertView::makePanel() {
    auto* panel = new AlertPanel;
    messageLabel_ = makeLabel(platform::text::systemFont(16));
    messageLabel_->setText(message_);
    panel->addSubview(messageLabel_);
    return panel;
}

void AlertView::styleButton(Button* b, int index) {
    const auto kind = index == cancelIndex_ ? popuplook::Plate::AlertCancel : popuplook::Plate::AlertButton;
    b->setBackgroundImage(popuplook::plate(kind, false));
    b->setBackgroundImage(popuplook::plate(kind, true), ControlStateHighlighted);
    b->setTitleColor(Qt::white);
    b->setTitleShadowColor(QColor(0, 0, 0, 128));
    b->titleLabel()->setShadowOffset(QSizeF(0, -1));
    b->titleLabel()->setFont(platform::text::boldSystemFont(18));
}

void AlertView::layoutSubviews() {
    if (!panel()) return;
    const QRectF b = bounds();
    const qreal inner = kPanelWidth - 2 * kMargin;
    qreal y = 18;
    const QSizeF titleSize = title().isEmpty() ? QSizeF(0, 0) : titleLabel()->sizeThatFits(QSizeF(inner, 0));
    titleLabel()->setHidden(title().isEmpty());
    titleLabel()->setFrame(QRectF(kMargin, y, inner, titleSize.height()));
    if (!title().isEmpty()) y += titleSize.height() + 8;

    // The message gives way when everything would not fit on the screen.
    const int count = int(buttons().size());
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
        buttons().at(left)->setFrame(QRectF(kMargin, y, w, kButtonHeight));
        buttons().at(1 - left)->setFrame(QRectF(kMargin + w + kButtonGap, y, w, kButtonHeight));
        y += kButtonHeight;
    } else {
        QList<int> order;
        for (int i = 0; i < count; ++i) {
            if (i != cancelIndex_) order.append(i);
        }
        if (cancelIndex_ >= 0 && cancelIndex_ < count) order.append(cancelIndex_);
        for (int k = 0; k < order.size(); ++k) {
            buttons().at(order.at(k))->setFrame(QRectF(kMargin, y, inner, kButtonHeight));
            y += kButtonHeight + (k + 1 < order.size() ? 8 : 0);
        }
    }
    y += 16;
    panel()->setFrame(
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
    present(Application::shared().keyWindow(), "AlertView::show: no key window; the alert is not shown");
}

void AlertView::presenting() {
    pruneStack();
    if (!alertStack().isEmpty()) alertStack().last()->setHidden(true);
    alertStack().append(QPointer<AlertView>(this));
}

void AlertView::withdrawing() {
    alertStack().removeAll(QPointer<AlertView>(this));
    pruneStack();
    // The alert underneath comes back.
    if (!alertStack().isEmpty()) alertStack().last()->setHidden(false);
}

}  // namespace ui
