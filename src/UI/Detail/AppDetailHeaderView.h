#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include "Platform/Ui/Button.h"
#include "Platform/Ui/ImageView.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/View.h"
#include "Platform/Ui/WeakDelegate.h"
#include "UI/Detail/UIGalleryView.h"

class AppDetailHeaderView;

class AppDetailHeaderViewDelegate : public ui::DelegateTarget {
public:
    ~AppDetailHeaderViewDelegate() override = default;
    virtual void appDetailHeaderViewSelectionChanged(AppDetailHeaderView* header, int index) = 0;
    virtual void appDetailHeaderViewShouldShowImageGallery(AppDetailHeaderView* header,
                                                          const QList<UIGalleryPicture>& pictures,
                                                          int currentIndex) = 0;
    virtual void appDetailHeaderViewShouldPlayVideo(AppDetailHeaderView* header, const QString& videoUrl) = 0;
};

// The top of the detail screen: the gallery behind the icon, the scrolling title, the English title and
// the three tab buttons (tags 0 description, 1 related, 2 comments).
class AppDetailHeaderView : public ui::View, public UIGalleryViewDelegate {
    Q_OBJECT

public:
    static constexpr qreal kHeight = 200;
    static constexpr qreal kMinHeight = 100;
    static constexpr qreal kInvisibleHeight = 100;
    static qreal height() { return kHeight; }
    static qreal minHeight() { return kMinHeight; }
    static qreal invisibleHeight() { return kInvisibleHeight; }
    static constexpr const char* kPaoMaAnimation = "app_detail_title_paoma";

    // The "AppDetailHeaderView" layout, 320 wide, with its outlets connected.
    static AppDetailHeaderView* loadFromLayout();
    // A plain header of the width, 200 high, grey, without the layout's parts.
    explicit AppDetailHeaderView(qreal width);
    ~AppDetailHeaderView() override;

    AppDetailHeaderViewDelegate* delegate() const { return delegate_.get(); }
    void setDelegate(AppDetailHeaderViewDelegate* delegate) { delegate_ = delegate; }
    int selectedIndex() const { return selectedIndex_; }

    // An address is loaded through the picture cache (placeholder while it comes); a picture is shown.
    void setIcon(const QString& address);
    void setIcon(const ui::Image& image);
    void setTitle(const QString& title);
    void setTitleEn(const QString& title);
    // The gallery list: the video address first when there is one, then the screenshot addresses.
    void setGalleryData(const QStringList& list);
    void setSelectedIndex(int index);
    void setSelectedIndexTin(int index);
    void TabButtonTapped(ui::Button* button);

    // The UIButton subviews in subview order.
    QList<ui::Button*> tabButtons() const;
    UIGalleryView* gallery() const { return gallery_.data(); }

    // The marquee of a label: a title wider than its label runs from right to left, again and again.
    static void labelWithPaoMa(ui::Label* label);

    // UIGalleryViewDelegate
    void uiGalleryViewShouldPlayVideo(UIGalleryView* gallery, const QString& videoUrl) override;
    void uiGalleryViewTappedAtItem(UIGalleryView* gallery, const UIGalleryModelPtr& item, int index) override;

    // Outlets.
    ui::ImageView* iconView = nullptr;
    ui::Label* titleView = nullptr;
    ui::Label* enTitleView = nullptr;

private:
    int selectedIndex_ = 0;
    QPointer<UIGalleryView> gallery_;
    ui::WeakDelegate<AppDetailHeaderViewDelegate> delegate_;
};
