/*
 * Builds the category tab's shared bar buttons and orange title view, flips and marks the
 * favourite flags of topic and album records, passes tab-bar show and hide on to the shell's
 * widget hooks, and reads integers from JSON. The toggle and mark templates work on any record
 * type through a pointer to its bool flag member, with the AppGlobal add and remove calls passed
 * in. Each tab-bar call does nothing when its hook is unset.
 */
#include "UI/Category/CategoryCommon.h"

#include "Model/AppSubjects.h"
#include "Model/Attention.h"
#include "Platform/Core/TextMeasure.h"
#include "Platform/Core/Values.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/TabBarController.h"
#include "Service/AppGlobal.h"
#include "Service/SharedFunctions.h"
#include "UI/Widgets/ViewExtensions.h"
#include "UI/Widgets/WidgetHooks.h"


namespace category {

// The left inset of 15 is applied only when a background picture is named, so a title-only button
// keeps its title centred by the button's default layout.
ui::Button* barTextButton(const QRectF& frame, const QString& background, const QString& title,
                          const QObject* target, std::function<void()> action) {
    auto* button = new ui::Button(frame, ui::ButtonType::Custom);
    if (!background.isEmpty()) {
        button->setBackgroundImage(ui::Image::named(background));
        button->setTitleEdgeInsets(ui::EdgeInsets(0, 15, 0, 0));
    }
    button->setTitle(title);
    button->titleLabel()->setFont(platform::text::systemFont(15));
    button->setTitleColor(colorFromHexString(QStringLiteral("ffffff")));
    button->setTitleColor(colorFromHexString(QStringLiteral("aaaaaa")), ui::ControlStateHighlighted);
    // A handler is added only when both target and action are given; the action is moved into the
    // lambda, which leaves the caller's copy empty.
    if (target && action)
        button->addTarget(target, ui::ControlEventTouchUpInside, [a = std::move(action)](ui::Control*) { a(); });
    return button;
}

ui::BarButtonItem* barTextItem(const QRectF& frame, const QString& background, const QString& title,
                               const QObject* target, std::function<void()> action) {
    // The item holds the custom button as its view, which is how setBarItemTitle finds the button
    // again.
    return new ui::BarButtonItem(barTextButton(frame, background, title, target, std::move(action)));
}

// Empty background and title: the caller sets the title afterwards with setBarItemTitle.
ui::BarButtonItem* keepBarItem(const QObject* target, std::function<void()> action) {
    return barTextItem(QRectF(0, 0, 50, 30), QString(), QString(), target, std::move(action));
}

// A null item, or one whose custom view is not a ui::Button, is left unchanged.
void setBarItemTitle(ui::BarButtonItem* item, const QString& title) {
    if (auto* button = item ? qobject_cast<ui::Button*>(item->customView()) : nullptr)
        button->setTitle(title);
}

namespace {

// The favourites' add or remove by the record's flag. The record is held here: the change notification
// may refill the caller's rows, and with them drop the caller's own reference.
template <class Record>
void toggle(const std::shared_ptr<Record>& held, bool Record::*flag, void (*add)(const std::shared_ptr<Record>&),
            void (*remove)(const std::shared_ptr<Record>&)) {
    const std::shared_ptr<Record> record = held;
    // A null record is ignored, with no favourites call made.
    if (!record)
        return;
    if (!(record.get()->*flag)) {
        add(record);
        record.get()->*flag = true;
    } else {
        remove(record);
        record.get()->*flag = false;
    }
}

template <class Record>
void mark(const QList<std::shared_ptr<Record>>& records, const QList<std::shared_ptr<Record>>& chosen,
          bool Record::*flag) {
    for (const auto& r : records) {
        if (r)
            r.get()->*flag = false;
    }
    // Each chosen entry flags only the first record with the same ID: records with IDs 3, 5, 3 and
    // one chosen ID 3 leave only the first record flagged. The cost is records times chosen
    // entries.
    for (const auto& c : chosen) {
        for (const auto& r : records) {
            if (r && c && r->ID == c->ID) {
                r.get()->*flag = true;
                break;
            }
        }
    }
}

}  // namespace

void toggleFollowed(const std::shared_ptr<Attention>& topic) {
    toggle(topic, &Attention::isAttention, &AppGlobal::addAttention, &AppGlobal::removeAttention);
}

void toggleKept(const std::shared_ptr<AppSubjects>& album) {
    toggle(album, &AppSubjects::isKeeped, &AppGlobal::addAlbum, &AppGlobal::removeAlbum);
}

void markFollowed(const QList<std::shared_ptr<Attention>>& topics) {
    mark(topics, AppGlobal::getCurrentAttentions(), &Attention::isAttention);
}

void markKept(const QList<std::shared_ptr<AppSubjects>>& albums) {
    mark(albums, AppGlobal::getCurrentAlbums(), &AppSubjects::isKeeped);
}

// The label covers the whole 195 x 44 view and the band spans y 7 to 37, so the centred text sits
// over the band. When labelOut is not null it receives the label, so the caller can change the
// text later.
ui::View* orangeTitleView(const QString& text, ui::Label** labelOut) {
    auto* view = new ui::View(QRectF(0, 0, 195, 44));
    view->setBackgroundColor(Qt::transparent);
    view->setClipsToBounds(true);
    // The orange title is hard to read on the light bar: a dark band behind it keeps it legible.
    auto* band = new ui::View(QRectF(0, 7, 195, 30));
    band->setBackgroundColor(QColor(0, 0, 0, 115));
    band->layer()->setCornerRadius(6);
    view->addSubview(band);
    auto* label = new ui::Label(QRectF(0, 0, 195, 44));
    label->setFont(platform::text::boldSystemFont(20));
    label->setTextColor(colorFromHexString(QStringLiteral("FE8900")));
    label->setBackgroundColor(Qt::transparent);
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setLineBreakMode(platform::text::LineBreakMode::TailTruncation);
    label->setText(text);
    view->addSubview(label);
    if (labelOut)
        *labelOut = label;
    return view;
}

void setTabBarVisible(bool visible, bool animated) {
    if (widgetHooks().setTabBarVisibility)
        widgetHooks().setTabBarVisibility(visible, animated);
}

void showTabBarFor(ui::ViewController* screen, bool animated) {
    if (widgetHooks().showTabBarFor)
        widgetHooks().showTabBarFor(screen, animated);
}

// The controller is looked up on the view first, then through AppGlobalViews. With no tab bar
// controller, or one whose view is not loaded yet, the bar counts as shown.
bool tabBarShown(const ui::View* anyView) {
    ui::ViewController* vc = anyView ? anyView->viewController() : nullptr;
    if (!vc)
        vc = anyView ? AppGlobalViews::viewController(anyView) : nullptr;
    ui::TabBarController* tabs = vc ? vc->tabBarController() : nullptr;
    if (!tabs || !tabs->isViewLoaded())
        return true;
    ui::TabBar* bar = tabs->tabBar();
    // The shell hides the bar by moving it below the screen.
    return bar && bar->frame().top() < tabs->view()->bounds().height() - 1;
}

// Numbers go through toIntegral with 0 as its fallback argument. Text is trimmed first, so " 12 "
// gives 12, while "12a" or an empty text gives 0. Booleans, null, arrays and objects give 0.
int intValue(const QJsonValue& v) {
    if (v.isDouble())
        return platform::values::toIntegral<int>(v.toDouble(), 0);
    if (v.isString()) {
        bool ok = false;
        const int n = v.toString().trimmed().toInt(&ok);
        return ok ? n : 0;
    }
    return 0;
}

}  // namespace category
