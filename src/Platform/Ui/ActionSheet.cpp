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
    : ActionSheet(title, AlertButtonItem{cancelButtonTitle, {}}, AlertButtonItem{destructiveButtonTitle, {}},
                  itemsTitled(otherButtonTitles)) {
    setDelegate(delegate);
}

ActionSheet::ActionSheet(const QString& title, const AlertButtonItem& cancelItem,
                         const AlertButtonItem& destructiveItem, const QList<AlertButtonItem>& otherItems)
    : ModalSheetOf(title, platform::text::systemFont(13)) {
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

void ActionSheet::setActionSheetStyle(ActionSheetStyle style) {
    style_ = style;
    if (panel()) static_cast<SheetPanel*>(panel())->setStyle(style);
}

void ActionSheet::setDestructiveButtonIndex(int index) {
    destructiveIndex_ = (index >= 0 && index < items_.size()) ? index : -1;
    rebuildButtons();
}

View* ActionSheet::makePanel() {
    return new SheetPanel(style_);
}

void ActionSheet::styleButton(Button* b, int index) {
    const popuplook::Plate kind = index == destructiveIndex_ ? popuplook::Plate::SheetDestructive
                                  : index == cancelIndex_    ? popuplook::Plate::SheetCancel
                                                             : popuplook::Plate::SheetButton;
    b->setBackgroundImage(popuplook::plate(kind, false));
    b->setBackgroundImage(popuplook::plate(kind, true), ControlStateHighlighted);
    const bool dark = kind == popuplook::Plate::SheetButton;
    b->setTitleColor(dark ? QColor(Qt::black) : QColor(Qt::white));
    b->setTitleColor(Qt::white, ControlStateHighlighted);
    b->titleLabel()->setFont(platform::text::boldSystemFont(19));
}

void ActionSheet::layoutSubviews() {
    if (!panel()) return;
    const QRectF b = bounds();
    const qreal inner = b.width() - 2 * kSideMargin;
    qreal y = 14;
    titleLabel()->setHidden(title().isEmpty());
    if (!title().isEmpty()) {
        const QSizeF size = titleLabel()->sizeThatFits(QSizeF(inner, 0));
        titleLabel()->setFrame(QRectF(kSideMargin, y, inner, size.height()));
        y += size.height() + 10;
    }
    for (int i = 0; i < buttons().size(); ++i) {
        // The cancel button stands apart from the choices.
        if (i == cancelIndex_ && i > 0) y += kButtonGap;
        buttons().at(i)->setFrame(QRectF(kSideMargin, y, inner, kButtonHeight));
        y += kButtonHeight + kButtonGap;
    }
    y += 8;
    panel()->setFrame(QRectF(0, b.height() - y, b.width(), y));
}

void ActionSheet::drawRect(QPainter* painter, const QRectF&) {
    painter->fillRect(bounds(), QColor(0, 0, 0, 100));
}

void ActionSheet::showInView(View* view) {
    Window* window = view ? view->window() : nullptr;
    if (!window) window = Application::shared().keyWindow();
    present(window, "ActionSheet::showInView: no window; the sheet is not shown");
}

}  // namespace ui
