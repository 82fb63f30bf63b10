#pragma once

#include <QtGlobal>

namespace ui {
class ScrollView;
}

// The tab bar leaves while the user drags a list more than 15 pt towards its end and comes back once
// they drag more than 15 pt back. Each screen class that follows the rule keeps one state for all its
// instances; the sums carry over from one drag to the next, and only a change of direction resets one.
struct TabBarRuleState {
    static constexpr qreal kThreshold = 15;
    qreal last = 0;
    qreal forward = 0;
    qreal backward = 0;
};

// Applies the rule to one scroll event (after the table has seen it).
void applyTabBarRule(TabBarRuleState& state, const ui::ScrollView* scrollView);
