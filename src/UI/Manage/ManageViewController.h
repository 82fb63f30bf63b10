#pragma once

#include <QPointer>

#include "Platform/Ui/ScrollView.h"
#include "Platform/Ui/ViewController.h"
#include "UI/Manage/UIDownloadManageView.h"
#include "UI/Manage/UILocalManageView.h"
#include "UI/Widgets/UISegmentedBar.h"

// The management tab: a two-item bar ("下载管理", "应用列表") over a horizontally paged container with the
// download page and the app-list page. Made once with the root controller. Main thread.
class ManageViewController : public ui::ViewController, public ui::ScrollViewDelegate {
    Q_OBJECT

public:
    ManageViewController();
    ~ManageViewController() override;

    // Back to the download page (animated) with the bar on its first item.
    void showDownloadManagement();

    UISegmentedBar* tableSelector() const { return tableSelector_.data(); }
    ui::ScrollView* tableContainer() const { return tableContainer_.data(); }
    UIDownloadManageView* downloadView() const { return downloadView_.data(); }
    UILocalManageView* localView() const { return localView_.data(); }

    // The container settled on a page: the bar follows it; the download page offers its guide.
    void scrollViewDidEndDecelerating(ui::ScrollView* scrollView) override;

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

private:
    QPointer<UISegmentedBar> tableSelector_;
    QPointer<ui::ScrollView> tableContainer_;
    QPointer<UIDownloadManageView> downloadView_;
    QPointer<UILocalManageView> localView_;
};
