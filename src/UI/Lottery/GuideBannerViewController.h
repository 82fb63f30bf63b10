#pragma once

#include <QList>
#include <QPointer>

#include <utility>

#include "Platform/Core/Scheduler.h"
#include "Platform/Ui/ImageView.h"
#include "Platform/Ui/PageControl.h"
#include "Platform/Ui/ScrollView.h"
#include "Platform/Ui/ViewController.h"


// The lottery guide: six full-screen picture pages, each holding its picture only while it shows. Paging
// half way onto the last page ends it: as the lottery's root it reopens the lottery at the prize board,
// pushed it pops itself. Main thread.
class GuideBannerViewController : public ui::ViewController, public ui::ScrollViewDelegate {
    Q_OBJECT

public:
    static constexpr int kPageCount = 6;

    GuideBannerViewController();
    ~GuideBannerViewController() override;

    ui::ScrollView* contentScrollView() const { return contentScrollView_.data(); }
    ui::PageControl* pageControl() const { return pageControl_.data(); }

    void scrollViewDidScroll(ui::ScrollView* scrollView) override;
    void scrollViewWillBeginDragging(ui::ScrollView* scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView* scrollView, bool willDecelerate) override;
    void scrollViewDidEndDecelerating(ui::ScrollView* scrollView) override;
    void startPlay(QObject* sender = nullptr);
    // Closes the lottery.
    void quit(QObject* sender = nullptr);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    // Pages first..last get their pictures; with releaseOthers the rest let theirs go.
    void holdPictures(int first, int last, bool releaseOthers);
    std::pair<int, int> pagesOnShow() const;

    QList<QPointer<ui::ImageView>> pictures_;
    QPointer<ui::ScrollView> contentScrollView_;
    QPointer<ui::PageControl> pageControl_;
    platform::Timer startTimer_;
};
