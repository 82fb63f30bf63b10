#pragma once

#include "Platform/Ui/Image.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/View.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

namespace ui {

class Button;
class PopupMenu;

// One entry of a pop-up menu: a title, an optional picture, a tag and the action a tap runs. With a
// target the action is skipped once the target is gone.
struct PopupMenuItem {
    using Action = std::function<void(const PopupMenuItem& item)>;

    QString title;
    Image image;
    QPointer<const QObject> target;
    bool hasTarget = false;
    Action action;
    int tag = 0;
    TextAlignment alignment = TextAlignment::Left;

    static PopupMenuItem item(const QString& title, const Image& image, const QObject* target, Action action,
                              int tag = 0, TextAlignment alignment = TextAlignment::Left);
};

// The pop-up menu: a dark rounded panel of items with an arrow pointing at a rectangle of the view it is
// shown in, above the rectangle when there is room, else below it. One menu is open at a time: showing
// another closes the open one. A tap outside the panel closes it; a tap on an item closes it and then runs
// the item's action. Main thread only.
class PopupMenu : public View {
    Q_OBJECT

public:
    static constexpr qreal kRowHeight = 40;
    static constexpr qreal kArrowSize = 10;
    static constexpr qreal kMinWidth = 100;
    static constexpr qreal kMargin = 5;

    // Shows the items in view, pointing at rect (view's bounds coordinates). No items, or no view: nothing.
    static PopupMenu* showMenuInView(View* view, const QRectF& rect, const QList<PopupMenuItem>& items);
    // Closes the open menu, if any, without running an action.
    static void dismissMenu();
    // The open menu; absent when none.
    static PopupMenu* currentMenu();

    ~PopupMenu() override;

    QList<PopupMenuItem> items() const { return items_; }
    // The panel with the rows, in this view's coordinates, and the arrow's tip.
    View* panel() const { return panel_; }
    QPointF arrowTip() const { return arrowTip_; }
    bool pointsUp() const { return pointsUp_; }
    // The row of an item (tests tap it); absent for an index outside the items.
    Button* itemButton(int index) const;

    View* hitTest(const QPointF& point, const Event* event = nullptr) override;
    void touchesEnded(const TouchSet& touches, Event* event) override;

protected:
    void drawRect(QPainter* painter, const QRectF& rect) override;

private:
    PopupMenu(View* host, const QRectF& rect, const QList<PopupMenuItem>& items);
    void build(const QRectF& rect);
    void choose(int index);
    void close();

    QList<PopupMenuItem> items_;
    View* panel_ = nullptr;
    QList<Button*> buttons_;
    QPointF arrowTip_;
    bool pointsUp_ = false;
    bool closing_ = false;
};

}  // namespace ui
