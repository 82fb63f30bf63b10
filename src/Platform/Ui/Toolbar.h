#pragma once

#include "Platform/Ui/NavigationController.h"
#include "Platform/Ui/View.h"

#include <QList>
#include <QPointer>

namespace ui {

// The bar of buttons at the foot of a screen: its items stand left to right, 12 pt from the ends and
// 10 pt apart; a flexible space item takes an equal share of the room left, a fixed space its width.
// Plain items show their title (or image) without a border and glow while pressed; bordered and done
// items take the navigation bar's capsule look. A disabled item is drawn faded and takes no taps.
class Toolbar : public View {
    Q_OBJECT

public:
    static constexpr qreal kHeight = 44;

    explicit Toolbar(const QRectF& frame = QRectF(0, 0, kScreenWidth, kHeight));
    ~Toolbar() override;

    BarStyle barStyle() const { return barStyle_; }
    void setBarStyle(BarStyle style);
    QColor tintColor() const { return tint_; }
    void setTintColor(const QColor& color);
    bool isTranslucent() const { return barStyle_ == BarStyle::BlackTranslucent; }

    // The items, taken over; a new list deletes the items no longer in it.
    QList<BarButtonItem*> items() const;
    void setItems(const QList<BarButtonItem*>& items, bool animated = false);

    // The view that shows an item (absent for spaces and unknown items); tests tap it.
    View* viewForItem(const BarButtonItem* item) const;

    void layoutSubviews() override;

protected:
    void drawRect(QPainter* painter, const QRectF& rect) override;

private:
    void rebuild();

    BarStyle barStyle_ = BarStyle::Default;
    QColor tint_;
    QList<QPointer<BarButtonItem>> items_;
    QList<QPointer<View>> itemViews_;  // parallel to items_; null for spaces
    QList<QMetaObject::Connection> connections_;
};

}  // namespace ui
