#pragma once
// The two gestures that drive a catalogue list's requests, made with the finger as a user makes them:
// a drag past the list's end (the next page) and a pull until the header tears (page 1 again). For UI
// tests of screens that show an extended table; timers run on the scheduler's manual clock.
#include <QPointF>
#include <QRectF>

#include <algorithm>
#include <cstdint>
#include <initializer_list>

#include "Platform/Core/Scheduler.h"
#include "Platform/Ui/Animation.h"
#include "Platform/Ui/ScrollView.h"
#include "Platform/Ui/Window.h"
#include "UI/Widgets/UIExtendedTableView.h"

namespace testsupport {

namespace list_gestures_detail {
inline void run(std::int64_t ms) {
    for (std::int64_t t = 0; t < ms; t += ui::detail::kFrameMs) platform::Scheduler::shared().advance(ui::detail::kFrameMs);
}
inline QPointF inWindow(UIExtendedTableView* table, const QPointF& inParent) {
    return table->superview() ? table->superview()->convertPointToView(inParent, nullptr) : inParent;
}
}  // namespace list_gestures_detail

// The list scrolled near its end, then the finger drags the content slowly up until it stands `past`
// points beyond its end, is held there and lifted.
inline void dragPastEnd(ui::Window* window, UIExtendedTableView* table, qreal past = 40) {
    using namespace list_gestures_detail;
    const qreal maxY = std::max<qreal>(0, table->contentSize().height() - table->bounds().height());
    table->setContentOffset(QPointF(0, std::max<qreal>(0, maxY - 40)));
    run(100);
    // From the middle of the table's visible part: its foot may lie under the tab bar or below its
    // superview (the search results reach below theirs), where touches do not reach it.
    const QRectF frame = table->frame();
    const qreal bottom = table->superview() ? std::min(frame.bottom(), table->superview()->bounds().bottom()) : frame.bottom();
    QPointF finger = inWindow(table, QPointF(frame.center().x(), (frame.top() + bottom) / 2));
    window->touchDown(finger);
    for (int step = 0; step < 200 && table->contentOffset().y() < maxY + past; ++step) {
        platform::Scheduler::shared().advance(ui::detail::kFrameMs);
        finger -= QPointF(0, 2);
        window->touchMove(finger);
    }
    platform::Scheduler::shared().advance(300);
    window->touchUp(finger);
    run(1500);
}

// The finger drags the list down from its top until the header tears, then lifts.
inline void pullToRefresh(ui::Window* window, UIExtendedTableView* table) {
    using namespace list_gestures_detail;
    table->setContentOffset(QPointF(0, 0));
    run(100);
    const QRectF frame = table->frame();
    QPointF finger = inWindow(table, QPointF(frame.center().x(), frame.top() + 40));
    window->touchDown(finger);
    for (int step = 0; step < 200 && !table->refreshView()->broken(); ++step) {
        platform::Scheduler::shared().advance(16);
        finger += QPointF(0, 2);
        window->touchMove(finger);
    }
    platform::Scheduler::shared().advance(1);
    window->touchUp(finger);
    run(600);
}

// Whether anything in the window moves: a scroll view touched, dragged, decelerating or animating its
// offset or insets, or one of `alsoStill` (the tab bar, say) in an animation.
inline bool movesInWindow(ui::View* root, std::initializer_list<const ui::View*> alsoStill = {}) {
    for (const ui::View* view : alsoStill) {
        if (view && ui::isAnimating(view)) return true;
    }
    QList<ui::View*> views{root};
    while (!views.isEmpty()) {
        ui::View* view = views.takeLast();
        if (!view || view->isHidden()) continue;
        auto* scroll = qobject_cast<ui::ScrollView*>(view);
        if (scroll && (scroll->isTracking() || scroll->isDragging() || scroll->isDecelerating() ||
                       ui::isAnimating(scroll)))
            return true;
        views.append(view->subviews());
    }
    return false;
}

// Moves the scheduler's manual clock frame by frame until nothing in the window moves (movesInWindow).
// False when that has not come after maxMs of the clock.
inline bool runUntilAtRest(ui::Window* window, std::initializer_list<const ui::View*> alsoStill = {},
                           std::int64_t maxMs = 10000) {
    for (std::int64_t t = 0; movesInWindow(window, alsoStill); t += ui::detail::kFrameMs) {
        if (t >= maxMs) return false;
        platform::Scheduler::shared().advance(ui::detail::kFrameMs);
    }
    return true;
}

}  // namespace testsupport
