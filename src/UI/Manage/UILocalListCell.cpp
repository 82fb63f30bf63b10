#include "UI/Manage/UILocalListCell.h"

#include <QPointer>

#include "Download/LocalAppInfo.h"
#include "Download/TApplicationManager.h"
#include "Download/TDownloadQueue.h"
#include "Download/TLocalAppManager.h"
#include "Platform/Core/MainThread.h"
#include "Platform/Core/TextMeasure.h"
#include "Service/SharedFunctions.h"
#include "UI/Manage/ManageRowParts.h"
#include "UI/Widgets/KVWebCacheCategory.h"

namespace {

// The version line: in an installed row it stops at the uninstall status beside it; an upgradable row has
// no status, and its line (the new version with its size) reaches to the button.
const QRectF kVersionFrame(80, 51, 120, 16);
const QRectF kUpgradeVersionFrame(80, 51, 172, 16);

// The scan and install threads replace a listed record's texts and icon under the installed list's lock,
// so the row reads them under it too.
std::unique_lock<std::recursive_mutex> lockRecords() {
    return std::unique_lock<std::recursive_mutex>(TApplicationManager::sharedManager().installedAppsLock());
}

}  // namespace

UILocalListCell::UILocalListCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, QString::fromLatin1(kReuseIdentifier)) {
    YOQUEL_ASSERT_MAIN_THREAD();
}

UILocalListCell::~UILocalListCell() = default;

UILocalListCell* UILocalListCell::loadFromLayout() {
    auto* cell = new UILocalListCell();
    const qreal width = 320;
    cell->icon = manage_rows::prepareRow(cell, kCellHeight);
    ui::View* content = cell->contentView();
    cell->title = manage_rows::makeLabel(QRectF(80, 9, 172, 20), 15, manage_rows::kTitleColor);
    content->addSubview(cell->title);
    cell->oldVersion = manage_rows::makeLabel(QRectF(80, 31, 172, 16), 12, manage_rows::kFaintColor);
    content->addSubview(cell->oldVersion);
    cell->version = manage_rows::makeLabel(kVersionFrame, 12, manage_rows::kDetailColor);
    content->addSubview(cell->version);
    cell->size = manage_rows::makeLabel(QRectF(200, 31, 52, 16), 12, manage_rows::kFaintColor);
    content->addSubview(cell->size);
    cell->status = manage_rows::makeLabel(QRectF(200, 51, 56, 16), 12, manage_rows::kStatusColor);
    cell->status->setTextAlignment(ui::TextAlignment::Right);
    content->addSubview(cell->status);

    cell->operatorButton = new ui::Button(QRectF(262, 18, 44, 44));
    content->addSubview(cell->operatorButton);
    cell->operatorButton->addTarget(cell, ui::ControlEventTouchUpInside,
                                    [cell](ui::Control*) { cell->operatorTapped(); });

    cell->cellSeperator = new ui::ImageView(QRectF(0, kCellHeight - 0.5, width, 0.5));
    cell->cellSeperator->setBackgroundColor(QColor(0x53, 0x6c, 0x6b));
    content->addSubview(cell->cellSeperator);
    return cell;
}

void UILocalListCell::firstLoad() {
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    icon->layer()->setCornerRadius(10);
    icon->setClipsToBounds(true);
    cellSeperator->setFrame(QRectF(0, kCellHeight - 0.5, bounds().width(), 0.5));
}

void UILocalListCell::setOperatorImages(const QString& normal, const QString& pressed) {
    operatorButton->setImage(ui::Image::named(normal), ui::ControlStateNormal);
    operatorButton->setImage(ui::Image::named(pressed), ui::ControlStateHighlighted);
}

void UILocalListCell::showRecordIcon() {
    // A reused row may still wait for another app's picture, which must not land on this one.
    UIImageViewKVWebCache::cancelCurrentImageLoad(icon);
    icon->setImage(bindApp_->icon.isNull() ? ui::Image() : ui::Image(bindApp_->icon));
}

void UILocalListCell::updateInfoWithEntry(const std::shared_ptr<LocalAppInfo>& entry, bool updateAll,
                                          const ui::IndexPath& indexPath) {
    Q_UNUSED(updateAll);
    bindApp_ = entry;
    cellIndexPath_ = indexPath;
    if (!entry) return;
    const auto lock = lockRecords();
    operatorButton->setHidden(false);
    operatorButton->setEnabled(true);
    title->setText(entry->name);
    if (cellType_ == Installed) {
        showInstalled();
    } else {
        showUpgradable();
    }
}

void UILocalListCell::showInstalled() {
    version->setFrame(kVersionFrame);
    version->setText(bindApp_->version);
    showRecordIcon();
    oldVersion->setText(QString());
    const LocalAppInfo::Status state = bindApp_->status;
    if (state == LocalAppInfo::Status::WaitingUninstall) {
        setOperatorImages(QStringLiteral("wait_default.png"), QStringLiteral("wait_pressed.png"));
        status->setText(QStringLiteral("等待卸载"));
        return;
    }
    status->setText(QString());
    if (state == LocalAppInfo::Status::Uninstalling) {
        operatorButton->setEnabled(false);
        status->setText(QStringLiteral("卸载中"));
    }
    setOperatorImages(QStringLiteral("uninstall_default.png"), QStringLiteral("uninstall_pressed.png"));
}

void UILocalListCell::showUpgradable() {
    oldVersion->setText(bindApp_->version);
    version->setFrame(kUpgradeVersionFrame);
    version->setText(QStringLiteral("最新:%1(%2)").arg(bindApp_->versionNew, formatByteSize(bindApp_->newVersionSize)));
    // The uninstall state belongs to installed rows; a reused row must not carry it over.
    status->setText(QString());
    if (!bindApp_->iconUrl.isEmpty()) {
        UIImageViewKVWebCache::setImageWithString(icon, bindApp_->iconUrl,
                                                  ui::Image::named(QStringLiteral("placeHolder.png")));
    } else {
        showRecordIcon();
    }
    if (isUpgradeQueued()) {
        operatorButton->setEnabled(false);
        setOperatorImages(QStringLiteral("update2_default.png"), QStringLiteral("update2_pressed.png"));
    } else {
        setOperatorImages(QStringLiteral("update_default.png"), QStringLiteral("update_pressed.png"));
    }
}

bool UILocalListCell::isUpgradeQueued() const {
    if (!bindApp_) return false;
    for (const auto& item : TDownloadQueue::sharedQueue().downloadingItems()) {
        const auto queued = std::dynamic_pointer_cast<LocalAppInfo>(item);
        if (queued && queued->bundleID == bindApp_->bundleID && queued->version == bindApp_->versionNew &&
            queued->fileType == bindApp_->fileType)
            return true;
    }
    return false;
}

void UILocalListCell::appStatusChanged(const QString& bundleId) {
    const auto lock = lockRecords();
    if (!bindApp_ || !bundleId.startsWith(bindApp_->bundleID)) return;
    if (cellType_ == Installed) {
        status->setText(bindApp_->getStatusDescription());
    } else if (isUpgradeQueued()) {
        operatorButton->setEnabled(false);
        setOperatorImages(QStringLiteral("update2_default.png"), QStringLiteral("update2_pressed.png"));
    }
}

void UILocalListCell::operatorTapped() {
    const std::shared_ptr<LocalAppInfo> app = bindApp_;
    if (!app) return;
    if (cellType_ == Installed) {
        const LocalAppInfo::Status state = app->status;
        if (state != LocalAppInfo::Status::WaitingUninstall && state != LocalAppInfo::Status::Uninstalling) {
            QString name;
            {
                const auto lock = lockRecords();
                name = app->name;
            }
            auto* sheet = new ui::ActionSheet(QStringLiteral("你真的要卸载\"%1\"吗?").arg(name), this,
                                              QStringLiteral("取消"), QStringLiteral("卸载"));
            tappedbindApp_ = app;
            sheet->showInView(this);
            if (!sheet->isVisible()) delete sheet;
        }
    } else {
        // The catalogue ID came with the upgrade check and there is no package address, so the transfer
        // asks the portal for it first.
        std::shared_ptr<LocalAppInfo> upgrade;
        {
            const auto lock = lockRecords();
            upgrade = app->copy();
            upgrade->version = app->versionNew;
        }
        TDownloadQueue::sharedQueue().tryAddDownloadItem(upgrade);
    }
    if (UILocalListCellDelegate* d = delegate_.get()) d->localListCell(this, cellIndexPath_);
}

void UILocalListCell::clickedButtonAtIndex(ui::ActionSheet* sheet, int buttonIndex) {
    Q_UNUSED(sheet);
    if (buttonIndex != 0) return;
    if (const auto app = tappedbindApp_.lock()) TLocalAppManager::sharedManager().uninstallApp(app);
}
