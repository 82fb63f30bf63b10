#include "UI/Widgets/ViewExtensions.h"

#include "Platform/Core/TextMeasure.h"
#include "Service/SharedFunctions.h"
#include "UI/Widgets/StringTable.h"

#include <QPointer>

namespace UIViewHierarchy {

int getSubviewIndex(const ui::View* view) {
    if (!view || !view->superview())
        return -1;
    return int(view->superview()->subviews().indexOf(const_cast<ui::View*>(view)));
}

void bringToFront(ui::View* view) {
    if (view && view->superview())
        view->superview()->bringSubviewToFront(view);
}

void sendToBack(ui::View* view) {
    if (view && view->superview())
        view->superview()->sendSubviewToBack(view);
}

void bringOneLevelUp(ui::View* view) {
    if (!view || !view->superview())
        return;
    const int index = getSubviewIndex(view);
    if (index + 1 < view->superview()->subviews().size())
        view->superview()->exchangeSubview(index, index + 1);
}

void sendOneLevelDown(ui::View* view) {
    if (!view || !view->superview())
        return;
    const int index = getSubviewIndex(view);
    if (index > 0)
        view->superview()->exchangeSubview(index, index - 1);
}

bool isInFront(const ui::View* view) {
    return view && view->superview() && view->superview()->subviews().last() == view;
}

bool isAtBack(const ui::View* view) {
    return view && view->superview() && view->superview()->subviews().first() == view;
}

void swapDepthsWithView(ui::View* view, ui::View* swapView) {
    if (!view || !swapView || !view->superview() || view->superview() != swapView->superview())
        return;
    view->superview()->exchangeSubview(getSubviewIndex(view), getSubviewIndex(swapView));
}

void show(ui::View* view) {
    if (view)
        view->setHidden(false);
}

void hide(ui::View* view) {
    if (view)
        view->setHidden(true);
}

void removeAllSubviews(ui::View* view) {
    if (!view)
        return;
    const QList<ui::View*> subviews = view->subviews();
    for (auto it = subviews.crbegin(); it != subviews.crend(); ++it)
        delete *it;
}

}  // namespace UIViewHierarchy

namespace UIViewFrame {

qreal frameX(const ui::View* view) { return view ? view->frame().x() : 0; }
qreal frameY(const ui::View* view) { return view ? view->frame().y() : 0; }
qreal frameWidth(const ui::View* view) { return view ? view->frame().width() : 0; }
qreal frameHeight(const ui::View* view) { return view ? view->frame().height() : 0; }

void setFrameX(ui::View* view, qreal x) {
    if (!view)
        return;
    QRectF f = view->frame();
    f.moveLeft(x);
    view->setFrame(f);
}

void setFrameY(ui::View* view, qreal y) {
    if (!view)
        return;
    QRectF f = view->frame();
    f.moveTop(y);
    view->setFrame(f);
}

void setFrameWidth(ui::View* view, qreal width) {
    if (!view)
        return;
    QRectF f = view->frame();
    f.setWidth(width);
    view->setFrame(f);
}

void setFrameHeight(ui::View* view, qreal height) {
    if (!view)
        return;
    QRectF f = view->frame();
    f.setHeight(height);
    view->setFrame(f);
}

}  // namespace UIViewFrame

namespace UIViewCustom {

namespace {

void wire(ui::Button* button, const QObject* target, Action action) {
    if (!target || !action)
        return;
    button->addTarget(target, ui::ControlEventTouchUpInside, [action = std::move(action)](ui::Control*) { action(); });
}

}  // namespace

ui::Button* textButton(const QString& title, const QObject* target, Action action, const QRectF& frame) {
    auto* button = new ui::Button(frame, ui::ButtonType::Custom);
    button->setTitle(title);
    button->titleLabel()->setFont(platform::text::systemFont(22));
    button->setTitleColor(QColor::fromRgbF(0, 0.8, 1));
    button->setTitleColor(QColor(0xff, 0xa5, 0x00), ui::ControlStateHighlighted);
    wire(button, target, std::move(action));
    return button;
}

ui::Button* textButton(const QString& title, const QObject* target, Action action) {
    return textButton(title, target, std::move(action), QRectF(0, 0, 100, 35));
}

ui::Button* textButton(const QString& title) { return textButton(title, nullptr, {}); }

ui::Button* backButton(const QObject* target, Action action, const QPointF& origin) {
    auto* button = new ui::Button(QRectF(origin, QSizeF(50, 30)), ui::ButtonType::Custom);
    button->setBackgroundImage(ui::Image::named(QStringLiteral("app_navigation_back_button_bg")));
    const QString title = localizedString(QStringLiteral("TITLE_BACK"));
    button->setTitle(title.isNull() ? QString(QLatin1String("")) : title);
    button->setTitleColor(colorFromHexString(QStringLiteral("ffffff")));
    button->setTitleColor(colorFromHexString(QStringLiteral("aaaaaa")), ui::ControlStateHighlighted);
    button->titleLabel()->setFont(platform::text::systemFont(15));
    button->setTitleEdgeInsets(ui::EdgeInsets(0, 15, 0, 0));
    wire(button, target, std::move(action));
    return button;
}

ui::Button* backButton(const QObject* target, Action action) {
    return backButton(target, std::move(action), QPointF(0, 0));
}

ui::Button* backButton() { return backButton(nullptr, {}); }

}  // namespace UIViewCustom

namespace AppGlobalViews {

ui::ViewController* viewController(const ui::View* view) {
    ui::View* above = view ? view->superview() : nullptr;
    return above ? above->viewController() : nullptr;
}

}  // namespace AppGlobalViews
