#pragma once

#include <QString>

#include <memory>

#include "Platform/Ui/ActivityIndicatorView.h"
#include "Platform/Ui/Button.h"
#include "Platform/Ui/ImageView.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/TableView.h"
#include "UI/Manage/UIMetroProgress.h"

class LocalAppInfo;

// A row of the download page: a queued app (type 0: progress, speed, pause or resume) or a downloaded
// package (type 1: version, install state, install). A horizontal swipe slides in a delete button that
// cancels the download or deletes the package at once. Main thread.
class UIDownloadListCell : public ui::TableViewCell {
    Q_OBJECT

public:
    enum CellType { Downloading = 0, Downloaded = 1 };

    static constexpr const char* kReuseIdentifier = "cellReuseID_UIDownloadListCell";
    static constexpr qreal kCellHeight = 80;
    static constexpr double kEditAnimationSeconds = 0.2;

    // The "UIDownloadListCell" layout: the row with its outlets connected.
    static UIDownloadListCell* loadFromLayout();

    static qreal cellHeight() { return kCellHeight; }
    static QString cellReuseIdentity() { return QString::fromLatin1(kReuseIdentifier); }

    ~UIDownloadListCell() override;

    // No selection look, rounded icon, the separator along the bottom edge.
    void firstLoad();
    void setUIDownloadListCellType(int type);
    int cellType() const { return cellType_; }
    const std::shared_ptr<LocalAppInfo>& bindApp() const { return bindApp_; }
    ui::IndexPath indexPath() const { return indexPath_; }
    // The delete button is shown.
    bool isEditing() const { return isEditing_; }
    bool isEditAnimating() const { return editAnimating_; }

    // Binds the record and shows it; updateAll is not read.
    void updateInfoWithEntry(const std::shared_ptr<LocalAppInfo>& entry, bool updateAll,
                             const ui::IndexPath& indexPath);
    // Transfer state of a downloading row, install state of a downloaded one.
    void updateDownloadState();
    // Slides the delete button in or out; nothing while an edit animation runs, when that state shows
    // already, or (opening) while the record is being installed. A close without animation always
    // applies and ends a running edit animation.
    void setCellEditing(bool show, bool animated);
    void operatorButtonTapped();
    void deleteButtonTapped();

    // Outlets. The action and delete buttons are "operator" and "delete" in the layout.
    ui::ImageView* icon = nullptr;
    ui::Label* title = nullptr;
    ui::Label* enTitle = nullptr;
    ui::Label* size = nullptr;
    ui::Label* completePercent = nullptr;
    ui::Label* status = nullptr;
    UIMetroProgress* progress = nullptr;
    ui::Button* operatorButton = nullptr;
    ui::Button* deleteButton = nullptr;
    ui::ActivityIndicatorView* loading = nullptr;
    ui::ImageView* cellSeperator = nullptr;

private:
    UIDownloadListCell();
    void setOperatorImages(const QString& normal, const QString& pressed);
    void showSpinner(bool show);
    void updateDownloadingState();
    void updateDownloadedState();
    void askToDownloadAgain(const std::shared_ptr<LocalAppInfo>& app);

    int cellType_ = Downloading;
    std::shared_ptr<LocalAppInfo> bindApp_;
    ui::IndexPath indexPath_;
    bool isEditing_ = false;
    bool editAnimating_ = false;
    // Tells a finished edit animation whether a later change took over.
    quint64 editGeneration_ = 0;
};
