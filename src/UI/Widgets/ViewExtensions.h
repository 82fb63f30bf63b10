#pragma once

#include "Platform/Ui/Button.h"
#include "Platform/Ui/View.h"

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <functional>

// UIView(Hierarchy): a view's order among its siblings. A view without a superview is left alone (index
// -1, neither in front nor at the back).
namespace UIViewHierarchy {
int getSubviewIndex(const ui::View* view);
void bringToFront(ui::View* view);
void sendToBack(ui::View* view);
// Exchanges the view with the sibling just above / below it, when there is one.
void bringOneLevelUp(ui::View* view);
void sendOneLevelDown(ui::View* view);
bool isInFront(const ui::View* view);
bool isAtBack(const ui::View* view);
// Exchanges the indices of two siblings.
void swapDepthsWithView(ui::View* view, ui::View* swapView);
void show(ui::View* view);
void hide(ui::View* view);
// Removes (and discards) every subview, last first.
void removeAllSubviews(ui::View* view);
}  // namespace UIViewHierarchy

// UIView(Frame): one component of the frame; the setters keep the other three.
namespace UIViewFrame {
qreal frameX(const ui::View* view);
qreal frameY(const ui::View* view);
qreal frameWidth(const ui::View* view);
qreal frameHeight(const ui::View* view);
void setFrameX(ui::View* view, qreal x);
void setFrameY(ui::View* view, qreal y);
void setFrameWidth(ui::View* view, qreal width);
void setFrameHeight(ui::View* view, qreal height);
}  // namespace UIViewFrame

// UIView(Custom): ready-made buttons. The action runs on touch-up-inside when both a target and an action
// are given, and never after the target is gone.
namespace UIViewCustom {
using Action = std::function<void()>;

// System font 22, title colour (0, 0.8, 1), orange while highlighted.
ui::Button* textButton(const QString& title, const QObject* target, Action action, const QRectF& frame);
ui::Button* textButton(const QString& title, const QObject* target, Action action);   // 100 x 35 at (0, 0)
ui::Button* textButton(const QString& title);

// 50 x 30 with "app_navigation_back_button_bg" and the "TITLE_BACK" text of the string table.
ui::Button* backButton(const QObject* target, Action action, const QPointF& origin);
ui::Button* backButton(const QObject* target, Action action);
ui::Button* backButton();
}  // namespace UIViewCustom

// AppGlobal's view lookup, kept beside the views because the services layer cannot see them: the
// controller owning the nearest view above this one (the view itself is not asked), or null.
namespace AppGlobalViews {
ui::ViewController* viewController(const ui::View* view);
}  // namespace AppGlobalViews
