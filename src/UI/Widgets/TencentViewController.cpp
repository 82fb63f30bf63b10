#include "UI/Widgets/TencentViewController.h"

#include "Platform/Core/TextMeasure.h"
#include "Platform/Ui/AlertView.h"
#include "Platform/Ui/Button.h"
#include "Platform/Ui/NavigationController.h"

TencentViewController::TencentViewController() {
    setTitle(QStringLiteral("腾讯微博"));
    successObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(kSuccessNotification), [this](const platform::Notification&) { popSelf(); });
}

TencentViewController::~TencentViewController() = default;

void TencentViewController::viewDidLoad() {
    auto* back = new ui::Button(QRectF(0, 0, 50, 30));
    back->setBackgroundImage(ui::Image::named(QStringLiteral("btn_back_bg.png")));
    back->setBackgroundImage(ui::Image::named(QStringLiteral("btn_back_bg_selected.png")), ui::ControlStateHighlighted);
    back->setTitle(QStringLiteral("返回"));
    back->titleLabel()->setFont(platform::text::systemFont(12));
    back->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control*) { backTapped(); });
    navigationItem()->setLeftBarButtonItem(new ui::BarButtonItem(back));
}

void TencentViewController::popSelf() {
    ui::NavigationController* nav = navigationController();
    if (nav && nav->topViewController() == this)
        nav->popViewController(true);
}

void TencentViewController::showBtn() {
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(kSuccessNotification));
    popSelf();
    auto* alert = new ui::AlertView(QStringLiteral("提示"), QStringLiteral("绑定成功！"), nullptr, QStringLiteral("确定"));
    alert->show();
    if (!alert->isVisible())
        delete alert;
}

void TencentViewController::backTapped() {
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(kFailureNotification));
    popSelf();
}
