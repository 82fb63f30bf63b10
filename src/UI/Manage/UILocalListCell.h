#pragma once

#include <QString>

#include <memory>

#include "Platform/Ui/ActionSheet.h"
#include "Platform/Ui/Button.h"
#include "Platform/Ui/ImageView.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/TableView.h"
#include "Platform/Ui/WeakDelegate.h"

class LocalAppInfo;
class UILocalListCell;

// Told after every tap of a row's action button.
class UILocalListCellDelegate : public ui::DelegateTarget {
public:
    ~UILocalListCellDelegate() override = default;
    virtual void localListCell(UILocalListCell* cell, const ui::IndexPath& operatorTappedAtIndex) = 0;
};

// A row of the app-list page: an installed app with a newer version (type 0: starts the upgrade
// download) or an installed app (type 1: uninstalls it after a confirmation sheet). Main thread.
class UILocalListCell : public ui::TableViewCell, public ui::ActionSheetDelegate {
    Q_OBJECT

public:
    enum CellType { Upgradable = 0, Installed = 1 };

    static constexpr const char* kReuseIdentifier = "cellReuseID_UILocalListCell";
    static constexpr qreal kCellHeight = 80;

    // The "UILocalListCell" layout: the row with its outlets connected.
    static UILocalListCell* loadFromLayout();

    static qreal cellHeight() { return kCellHeight; }
    static QString cellReuseIdentity() { return QString::fromLatin1(kReuseIdentifier); }

    ~UILocalListCell() override;

    void firstLoad();
    void setUILocalListCellType(int type) { cellType_ = type; }
    int cellType() const { return cellType_; }
    const std::shared_ptr<LocalAppInfo>& bindApp() const { return bindApp_; }
    ui::IndexPath cellIndexPath() const { return cellIndexPath_; }
    // The record the open uninstall sheet is about; absent once the engine let go of it.
    std::shared_ptr<LocalAppInfo> tappedbindApp() const { return tappedbindApp_.lock(); }
    UILocalListCellDelegate* delegate() const { return delegate_.get(); }
    void setDelegate(UILocalListCellDelegate* delegate) { delegate_ = delegate; }

    // Binds the record and shows it; updateAll is not read.
    void updateInfoWithEntry(const std::shared_ptr<LocalAppInfo>& entry, bool updateAll,
                             const ui::IndexPath& indexPath);
    // An engine notification about bundleId (or an identifier that begins with it).
    void appStatusChanged(const QString& bundleId);
    void operatorTapped();

    // ActionSheetDelegate: index 0 is "卸载".
    void clickedButtonAtIndex(ui::ActionSheet* sheet, int buttonIndex) override;

    // Whether the download queue holds this upgradable record's new version.
    bool isUpgradeQueued() const;

    // Outlets. The action button is "operator" in the layout.
    ui::ImageView* icon = nullptr;
    ui::Label* title = nullptr;
    ui::Label* oldVersion = nullptr;
    ui::Label* version = nullptr;
    ui::Label* status = nullptr;
    ui::Label* size = nullptr;
    ui::Button* operatorButton = nullptr;
    ui::ImageView* cellSeperator = nullptr;

private:
    UILocalListCell();
    void setOperatorImages(const QString& normal, const QString& pressed);
    void showInstalled();
    void showUpgradable();
    void showRecordIcon();

    int cellType_ = Upgradable;
    std::shared_ptr<LocalAppInfo> bindApp_;
    ui::IndexPath cellIndexPath_;
    // Not kept alive by the sheet: an app gone from the engine is not uninstalled.
    std::weak_ptr<LocalAppInfo> tappedbindApp_;
    ui::WeakDelegate<UILocalListCellDelegate> delegate_;
};
