/*
 * Adds up how far the user drags a list in each direction and, once a sum passes kThreshold, hides
 * or shows the tab bar through the widget hook. The state is updated on every scroll event.
 */
#include "UI/List/TabBarRule.h"

#include "Platform/Ui/ScrollView.h"
#include "UI/Widgets/WidgetHooks.h"

void applyTabBarRule(TabBarRuleState& state, const ui::ScrollView* scrollView) {
    if (!scrollView) return;
    const qreal y = scrollView->contentOffset().y();
    if (scrollView->isTracking() && scrollView->isDragging()) {
        if (y > state.last) {
            state.backward = 0;
            state.forward += y - state.last;
        } else {
            // An unchanged offset also takes this branch: it clears the forward sum and adds
            // nothing to the backward one.
            state.forward = 0;
            state.backward += state.last - y;
        }
        const auto& setVisibility = widgetHooks().setTabBarVisibility;
        if (setVisibility) {
            if (state.forward > TabBarRuleState::kThreshold) setVisibility(false, true);
            if (state.backward > TabBarRuleState::kThreshold) setVisibility(true, true);
        }
    }
    // Recorded on every event, so movement outside a drag, such as deceleration, never adds to a
    // sum.
    state.last = y;
}
