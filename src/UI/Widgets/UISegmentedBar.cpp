#include "UI/Widgets/UISegmentedBar.h"

#include "Platform/Core/TextMeasure.h"
#include "Platform/Ui/Animation.h"
#include "UI/Widgets/ViewExtensions.h"
#include "UI/Widgets/WidgetHooks.h"

#include <QStringList>

namespace {

const QColor kSeparatorColor(208, 215, 217);

QVariantList toVariants(const QStringList& items) {
    QVariantList list;
    for (const QString& s : items)
        list.append(s);
    return list;
}

}  // namespace

UISegmentedBar::UISegmentedBar(const QVariantList& items) : items_(items) { build(); }

UISegmentedBar::UISegmentedBar(const QStringList& items) : items_(toVariants(items)) { build(); }

UISegmentedBar::~UISegmentedBar() = default;

void UISegmentedBar::build() {
    textFont_ = platform::text::systemFont(14);
    layer()->setCornerRadius(6);
    setClipsToBounds(true);
    layer()->setBorderWidth(1);
    layer()->setBorderColor(kSeparatorColor);
    otherContainer_ = new ui::View(QRectF());
    otherContainer_->setBackgroundColor(Qt::transparent);
    addSubview(otherContainer_);
    buttonContainer_ = new ui::View(QRectF());
    buttonContainer_->setBackgroundColor(Qt::transparent);
    addSubview(buttonContainer_);
    layoutItems();
}

int UISegmentedBar::numberOfSegments() const { return int(buttonContainer_->subviews().size()); }

ui::Button* UISegmentedBar::segmentButton(int index) const {
    const QList<ui::View*> buttons = buttonContainer_->subviews();
    return index >= 0 && index < buttons.size() ? qobject_cast<ui::Button*>(buttons[index]) : nullptr;
}

void UISegmentedBar::layoutItems() {
    UIViewHierarchy::removeAllSubviews(buttonContainer_);
    UIViewHierarchy::removeAllSubviews(otherContainer_);

    QStringList titles;
    for (const QVariant& item : std::as_const(items_)) {
        if (item.typeId() == QMetaType::QString)
            titles << item.toString();
    }
    qreal w = 0;
    qreal h = 0;
    for (const QString& title : std::as_const(titles)) {
        const QSizeF s = platform::text::sizeWithFont(title, textFont_, QSizeF(), ui::LineBreakMode::Clip);
        w = std::max(w, s.width());
        h = std::max(h, s.height());
    }
    const qreal segmentWidth = w + 40;
    for (int i = 0; i < titles.size(); ++i) {
        auto* button = new ui::Button(QRectF(segmentWidth * i + 1, 1, segmentWidth, h + 10));
        button->setTitle(titles[i]);
        button->titleLabel()->setFont(textFont_);
        button->titleLabel()->setTextAlignment(ui::TextAlignment::Center);
        button->setTag(i);
        button->setTitleColor(textColor_);
        button->setTitleColor(tineColor_, ui::ControlStateSelected);
        button->addTarget(this, ui::ControlEventTouchUpInside,
                          [this](ui::Control* sender) { setSelectedSegmentIndex(sender->tag(), true); });
        if (i == curSelectedIndex_) {
            button->setSelected(true);
            button->setBackgroundColor(selectedItemColor_);
        }
        buttonContainer_->addSubview(button);
        if (i > 0) {
            auto* separator = new ui::View(QRectF(segmentWidth * i + 1, 0, 1, h + 12));
            separator->setBackgroundColor(kSeparatorColor);
            otherContainer_->addSubview(separator);
        }
    }
    const QRectF whole(0, 0, segmentWidth * titles.size() + 2, h + 12);
    setFrame(whole);   // the owner positions the bar afterwards
    otherContainer_->setFrame(whole);
    buttonContainer_->setFrame(whole);
}

void UISegmentedBar::setSelectedSegmentIndex(int index) { setSelectedSegmentIndex(index, false); }

void UISegmentedBar::setSelectedSegmentIndex(int index, bool callDelegate) {
    if (index < 0 || index >= numberOfSegments())
        return;
    if (widgetHooks().setTabBarVisibility)
        widgetHooks().setTabBarVisibility(true, true);

    for (ui::View* v : buttonContainer_->subviews()) {
        auto* button = qobject_cast<ui::Button*>(v);
        if (!button || !button->isSelected())
            continue;
        if (button->tag() == index)
            return;
        button->setSelected(false);
        button->setBackgroundColor(unselectedItemColor_);
        break;
    }
    ui::Button* button = segmentButton(index);
    if (!button)
        return;
    ui::animate(0.2, [button, this] { button->setBackgroundColor(selectedItemColor_); });
    button->setTitleColor(tineColor_, ui::ControlStateSelected);
    button->setSelected(true);
    curSelectedIndex_ = index;
    if (callDelegate && selectionChangedBlock_) {
        auto block = selectionChangedBlock_;
        block(index, this);
    }
}

void UISegmentedBar::viewAnimalForPushViewController() {
    ui::animate(0.1, [this] { setAlpha(0); });
    QPointer<UISegmentedBar> self(this);
    comeBack_.start(800, false, [self] {
        if (self)
            self->setAlpha(1);
    });
}
