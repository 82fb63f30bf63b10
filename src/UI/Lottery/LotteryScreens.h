#pragma once

#include <QString>

#include <functional>

namespace ui {
class NavigationController;
class ViewController;
}

// Puts the lottery's screens behind LotteryCenter's presentation: presenting builds a navigation stack
// (bar hidden) whose root is the prize board, or the guide the first time (which marks the guide as
// shown), and has the root tab controller present it full screen without animation; dismissing takes it
// away again and then runs the completion. `presenter` finds the root tab controller; without one the
// key window's root controller presents. When there is no presenter the lottery is not shown and does
// not count as presented.
void installLotteryScreens(std::function<ui::ViewController*()> presenter = {});

namespace lottery_screens {

// The root of a new lottery stack, by the guide flag.
ui::ViewController* rootViewController();
// The stack presented now; absent while the lottery is not on screen.
ui::NavigationController* presentedNavigationController();
// A string-table text with its "%d" filled in.
QString formatWithNumber(const QString& key, int number);

}  // namespace lottery_screens
