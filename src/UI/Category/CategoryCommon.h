#pragma once

#include "Platform/Ui/Button.h"
#include "Platform/Ui/NavigationController.h"
#include "Platform/Ui/ScrollView.h"
#include "UI/List/TabBarRule.h"

class AppSubjects;
class Attention;

#include <QJsonValue>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

// Pieces the category tab's screens share: the bar buttons, the title view, the tab-bar rule on
// scrolling, and reading the portal's numbers.
namespace category {

// A custom bar button: white title (grey while pressed) in the system font of 15 pt, on the given
// background picture (none for an empty name) with the title 15 pt in from the left when it has one.
ui::Button* barTextButton(const QRectF& frame, const QString& background, const QString& title,
                          const QObject* target, std::function<void()> action);
ui::BarButtonItem* barTextItem(const QRectF& frame, const QString& background, const QString& title,
                               const QObject* target, std::function<void()> action);
// The title-only bar item a screen's keep or follow button is (50 x 30, no background), and its title.
ui::BarButtonItem* keepBarItem(const QObject* target, std::function<void()> action);
void setBarItemTitle(ui::BarButtonItem* item, const QString& title);

// Following a topic and keeping an album, from any screen: the favourites are saved and post their
// change first, then the record shows its new state.
void toggleFollowed(const std::shared_ptr<Attention>& topic);
void toggleKept(const std::shared_ptr<AppSubjects>& album);
// Marks, among the records of a list, the first of each followed topic's or kept album's ID.
void markFollowed(const QList<std::shared_ptr<Attention>>& topics);
void markKept(const QList<std::shared_ptr<AppSubjects>>& albums);

// The clipping 195 x 44 title view holding one orange bold label of its size.
ui::View* orangeTitleView(const QString& text, ui::Label** label = nullptr);

// The lists' tab-bar rule; each screen class keeps one state shared by all its instances.
struct TabBarRule {
    void apply(ui::ScrollView* scrollView) { applyTabBarRule(state, scrollView); }
    TabBarRuleState state;
};

// Tab bar show / hide through the shell, and whether it shows now.
void setTabBarVisible(bool visible, bool animated = true);
bool tabBarShown(const ui::View* anyView);
// The bar back for a screen coming into view, unless one of its lists ends where the bar stands (the bar
// would cover its last row for good).
void showTabBarFor(ui::ViewController* screen, bool animated = true);

// The integer value of a JSON value given as a number or a numeric text; 0 otherwise.
int intValue(const QJsonValue& v);

}  // namespace category
