/*
 * Adds right-click actions with window shortcuts to the window's graphics view: three choices pin
 * the reachability override to a network status, and a fourth clears it. Each action's trigger
 * calls the shared Reachability object directly.
 */
#include "App/WindowMenu.h"

#include <QAction>
#include <QActionGroup>
#include <QGraphicsView>
#include <QKeySequence>

#include <optional>

#include "Platform/Net/Reachability.h"
#include "Platform/Ui/Window.h"

void installWindowMenu(ui::Window* window) {
    if (!window) return;
    QGraphicsView* view = window->graphicsView();
    // The property marks a view that already has the menu, so a second call adds no duplicate
    // actions.
    if (!view || view->property("yoquelWindowMenu").toBool()) return;
    view->setProperty("yoquelWindowMenu", true);
    view->setContextMenuPolicy(Qt::ActionsContextMenu);

    using platform::NetworkStatus;
    struct Choice {
        const char* title;
        const char* shortcut;
        std::optional<NetworkStatus> status;
    };
    const Choice choices[] = {
        {"网络：Wi-Fi", "Ctrl+1", NetworkStatus::ReachableViaWiFi},
        {"网络：2G/3G", "Ctrl+2", NetworkStatus::ReachableViaWWAN},
        {"网络：无网络", "Ctrl+3", NetworkStatus::NotReachable},
        {"网络：跟随系统", "Ctrl+0", std::nullopt},
    };
    auto* group = new QActionGroup(view);
    for (const Choice& choice : choices) {
        auto* action = new QAction(QString::fromUtf8(choice.title), group);
        action->setShortcut(QKeySequence(QString::fromLatin1(choice.shortcut)));
        // WindowShortcut lets the keys work anywhere in the window, not only while the view has
        // focus.
        action->setShortcutContext(Qt::WindowShortcut);
        action->setCheckable(true);
        // Only the "follow the system" choice starts checked. The group is exclusive, so checking
        // one choice unchecks the others.
        action->setChecked(!choice.status.has_value());
        const std::optional<NetworkStatus> status = choice.status;
        // The status is captured by value, and std::nullopt removes the override.
        QObject::connect(action, &QAction::triggered, view, [status] { platform::Reachability::shared().setOverride(status); });
        view->addAction(action);
    }
}
