#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>
#include <mutex>

#include "Platform/Ui/Image.h"
#include "Platform/Ui/ImageView.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/PageControl.h"
#include "Platform/Ui/ScrollView.h"
#include "Platform/Ui/View.h"
#include "Platform/Ui/WeakDelegate.h"

class UIGalleryView;

// One page of a gallery, read-only after creation: the picture address, the picture used in landscape,
// a caption and a free object (for the detail gallery the video address of a video page).
class UIGalleryModel {
public:
    UIGalleryModel(const QString& imageUrl, const QString& imageUrlLandscape, const QString& title,
                   const QVariant& userObject);

    QString imageUrl() const { return imageUrl_; }
    QString imageUrlLandscape() const { return imageUrlLandscape_; }
    QString title() const { return title_; }
    QVariant userObject() const { return userObject_; }
    // A video page: its free object is an address ending in "v.m3u8".
    bool isVideo() const;

private:
    QString imageUrl_;
    QString imageUrlLandscape_;
    QString title_;
    QVariant userObject_;
};

using UIGalleryModelPtr = std::shared_ptr<UIGalleryModel>;

// A picture for the full-screen gallery: what its page shows now (a stand-in) and its address.
struct UIGalleryPicture {
    ui::Image image;
    QString address;
};

class UIGalleryViewDelegate : public ui::DelegateTarget {
public:
    ~UIGalleryViewDelegate() override = default;
    virtual void uiGalleryViewShouldPlayVideo(UIGalleryView* gallery, const QString& videoUrl) = 0;
    // index counts the screenshot pages only.
    virtual void uiGalleryViewTappedAtItem(UIGalleryView* gallery, const UIGalleryModelPtr& item, int index) = 0;
};

// A horizontal pager of pictures with a caption and page strip at the bottom; a video page shows a play
// mark and plays on a tap, a picture page asks for the full-screen view.
class UIGalleryView : public ui::View, public ui::ScrollViewDelegate {
    Q_OBJECT

public:
    static constexpr const char* kVideoSuffix = "v.m3u8";

    explicit UIGalleryView(const QRectF& frame);
    ~UIGalleryView() override;

    UIGalleryViewDelegate* delegate() const { return delegate_.get(); }
    void setDelegate(UIGalleryViewDelegate* delegate) { delegate_ = delegate; }

    void setGalleryItems(const QList<UIGalleryModelPtr>& items);
    QList<UIGalleryModelPtr> items() const { return items_; }
    // The pictures of the screenshot pages, in page order.
    QList<UIGalleryPicture> galleryItems() const;
    void setBlendMaskImage(const ui::Image& mask);
    void setPagerHidden(bool hidden);
    void setLandscape(bool landscape);
    void setGalleryItemEdgeInset(const ui::EdgeInsets& insets);
    void setChangeInterval(int interval) { changeInterval_ = interval; }

    ui::ScrollView* itemsContainer() const { return itemsContainer_; }
    ui::View* pageAndTitleContainer() const { return pageAndTitleContainer_; }
    ui::PageControl* itemsPager() const { return itemsPager_; }
    ui::Label* itemTitle() const { return itemTitle_; }
    // The picture view of a page (tests); absent outside the pages.
    ui::ImageView* pageImageView(int page) const;
    ui::ImageView* playOverlay(int page) const;

    // The tap recogniser's action: plays or opens the page in sight.
    void itemTapped();

    void scrollViewDidEndDecelerating(ui::ScrollView* scrollView) override;

private:
    void layoutItems();
    int currentPage() const;

    mutable std::recursive_mutex lock_;
    QList<UIGalleryModelPtr> items_;
    ui::ScrollView* itemsContainer_ = nullptr;
    ui::View* pageAndTitleContainer_ = nullptr;
    ui::PageControl* itemsPager_ = nullptr;
    ui::Label* itemTitle_ = nullptr;
    ui::Image blendMask_;
    ui::EdgeInsets insets_;
    bool landscape_ = false;
    int changeInterval_ = 0;
    QList<ui::ImageView*> pages_;
    QList<ui::ImageView*> overlays_;
    ui::WeakDelegate<UIGalleryViewDelegate> delegate_;
};

// The full-screen pager of screenshots the detail opens over the window; a tap closes it.
class UIMTGalleryView : public ui::View {
    Q_OBJECT

public:
    explicit UIMTGalleryView(const QRectF& frame);
    ~UIMTGalleryView() override;

    void setGalleryItems(const QList<UIGalleryPicture>& items, int curIndex);
    void setShouldDismissWhenTap(bool dismiss) { dismissWhenTap_ = dismiss; }
    bool shouldDismissWhenTap() const { return dismissWhenTap_; }

    ui::ScrollView* itemsContainer() const { return itemsContainer_; }
    QList<ui::ImageView*> pageViews() const { return pages_; }
    UIGalleryViewDelegate* delegate() const { return delegate_.get(); }
    void setDelegate(UIGalleryViewDelegate* delegate) { delegate_ = delegate; }

    // The tap recogniser's action: closes the view with the ripple transition (it then deletes itself).
    void itemTapped();

private:
    mutable std::recursive_mutex lock_;
    ui::ScrollView* itemsContainer_ = nullptr;
    QList<ui::ImageView*> pages_;
    bool dismissWhenTap_ = true;
    ui::WeakDelegate<UIGalleryViewDelegate> delegate_;
};

// The ripple page transition of the gallery, added to the key window's layer under "animation".
void addGalleryTransition(std::function<void(bool)> didStop = {});
