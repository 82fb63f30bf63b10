#include "UI/Settings/SettingsLook.h"

#include "Platform/Ui/Label.h"
#include "Platform/Ui/NavigationController.h"
#include "UI/Activity/ActivityLook.h"
#include "UI/Widgets/BackBarButtonItem.h"

namespace settingslook {

void setUpBar(ui::NavigationItem* item, const QObject* target, std::function<void()> back,
              const QString& backTitle, const QString& title, const QColor& titleColor) {
    if (!item) return;
    item->setLeftBarButtonItem(backBarButtonItem(target, std::move(back), backTitle));
    ui::Label* label = activityTitleLabel(title);
    label->setTextColor(titleColor);
    item->setTitleView(label);
}

void setBackground(ui::View* view) {
    if (view) view->setBackgroundImage(ui::Image::named(QStringLiteral("appBackground-iphone.png")));
}

}  // namespace settingslook
