#include "UI/Settings/AboutViewController.h"

#include "Platform/Ui/ImageView.h"
#include "Platform/Ui/NavigationController.h"
#include "Platform/Ui/ScrollView.h"
#include "UI/Settings/SettingsLook.h"

AboutViewController::AboutViewController() = default;

void AboutViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    settingslook::setBackground(view());
    settingslook::setUpBar(navigationItem(), this, [this] { backButtonTapped(); }, QString(), QStringLiteral("关于"),
                           Qt::white);
    const QRectF bounds = view()->bounds();
    auto* scroll = new ui::ScrollView(QRectF(0, 0, bounds.width(), bounds.height() - ui::kNavigationBarHeight));
    scroll->setBackgroundColor(Qt::transparent);
    const ui::Image picture = ui::Image::named(QStringLiteral("aboutImg.png"));
    auto* image = new ui::ImageView(picture);
    image->setFrame(QRectF(QPointF(0, 0), picture.size()));
    scroll->addSubview(image);
    view()->addSubview(scroll);
    scroll_ = scroll;
}

void AboutViewController::backButtonTapped() {
    if (ui::NavigationController* nav = navigationController()) nav->popViewController(true);
}
