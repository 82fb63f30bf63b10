#pragma once

#include "Platform/Ui/Image.h"
#include "Platform/Ui/View.h"
#include "Platform/Ui/ViewController.h"
#include "Platform/Ui/WeakDelegate.h"

#include <QObject>
#include <QPointer>
#include <QString>

namespace ui {

class TabBar;
class TabBarController;

// One tab: title, image (the finished pair when set wins), badge.
class TabBarItem : public QObject {
    Q_OBJECT

public:
    TabBarItem(const QString& title = {}, const Image& image = {}, int tag = 0);
    ~TabBarItem() override;

    QString title() const { return title_; }
    void setTitle(const QString& title);
    Image image() const { return image_; }
    void setImage(const Image& image);
    Image selectedImage() const { return selectedImage_; }
    void setSelectedImage(const Image& image);
    // Pictures drawn as they are (no tinting), for the selected and the normal state.
    void setFinishedSelectedImage(const Image& selected, const Image& unselected);
    Image finishedSelectedImage() const { return finishedSelected_; }
    Image finishedUnselectedImage() const { return finishedUnselected_; }
    // The badge text; a null text shows no badge.
    QString badgeValue() const { return badge_; }
    void setBadgeValue(const QString& badge);
    EdgeInsets imageInsets() const { return imageInsets_; }
    void setImageInsets(const EdgeInsets& insets);
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool e);

signals:
    void changed();

private:
    QString title_;
    Image image_;
    Image selectedImage_;
    Image finishedSelected_;
    Image finishedUnselected_;
    QString badge_;
    EdgeInsets imageInsets_;
    int tag_ = 0;
    bool enabled_ = true;
};

// Looks every tab bar takes unless it has its own (the platform's appearance proxy).
struct TabBarAppearance {
    Image backgroundImage;
    QColor backgroundColor;   // filled under the background image
    Image selectionIndicatorImage;
};

// The 49-point bar of tab items. A tap on an item calls onSelect with its index.
class TabBar : public View {
    Q_OBJECT

public:
    explicit TabBar(const QRectF& frame = QRectF(0, 0, kScreenWidth, kTabBarHeight));
    ~TabBar() override;

    QList<TabBarItem*> items() const;
    void setItems(const QList<TabBarItem*>& items);   // not owned
    TabBarItem* selectedItem() const { return selected_.data(); }
    void setSelectedItem(TabBarItem* item);

    Image backgroundImage() const { return background_; }
    void setBackgroundImage(const Image& image);
    Image selectionIndicatorImage() const { return indicator_; }
    void setSelectionIndicatorImage(const Image& image);
    QColor tintColor() const { return tint_; }
    void setTintColor(const QColor& c);
    QColor selectedImageTintColor() const { return selectedTint_; }
    void setSelectedImageTintColor(const QColor& c);

    // The rectangle of item i in the bar's coordinates.
    QRectF itemRect(int index) const;

    std::function<void(int index)> onSelect;

    static TabBarAppearance& appearance();

    void touchesBegan(const TouchSet& touches, Event* event) override;
    void touchesEnded(const TouchSet& touches, Event* event) override;
    void touchesCancelled(const TouchSet& touches, Event* event) override;

protected:
    void drawRect(QPainter* painter, const QRectF& rect) override;

private:
    QList<QPointer<TabBarItem>> items_;
    QPointer<TabBarItem> selected_;
    Image background_;
    Image indicator_;
    QColor tint_;
    QColor selectedTint_;
    int pressed_ = -1;
    QList<QMetaObject::Connection> connections_;
};

class TabBarControllerDelegate : public DelegateTarget {
public:
    ~TabBarControllerDelegate() override = default;
    virtual bool shouldSelectViewController(TabBarController* tabs, ViewController* vc) {
        Q_UNUSED(tabs); Q_UNUSED(vc); return true;
    }
    virtual void didSelectViewController(TabBarController* tabs, ViewController* vc) { Q_UNUSED(tabs); Q_UNUSED(vc); }
};

// A content container (the selected controller's view fills it) with a 49-point tab bar at the bottom;
// the view's subviews are the container, then the bar. Selection in code (setSelectedIndex) never calls
// the delegate; a tap on a tab asks shouldSelect, selects, calls tabBarDidSelectItem, then didSelect.
// Tapping the selected tab of a navigation controller pops it to its root.
class TabBarController : public ViewController {
    Q_OBJECT

public:
    TabBarController();
    ~TabBarController() override;

    QList<ViewController*> viewControllers() const { return controllers_; }
    void setViewControllers(const QList<ViewController*>& controllers, bool animated = false);   // taken over
    ViewController* selectedViewController() const;
    void setSelectedViewController(ViewController* vc);
    int selectedIndex() const { return selected_; }
    void setSelectedIndex(int index);

    TabBar* tabBar();
    View* contentView();
    // Moves the bar out of view (or back) and lets the content take the room.
    void setTabBarHidden(bool hidden, bool animated = false);
    bool isTabBarHidden() const { return barHidden_; }

    TabBarControllerDelegate* delegate() const { return delegate_.get(); }
    void setDelegate(TabBarControllerDelegate* d) { delegate_ = d; }

protected:
    void loadView() override;
    QList<ViewController*> appearanceChildren() const override;
    // A tab was tapped and selected (before the delegate's didSelect). Subclasses hook in here.
    virtual void tabBarDidSelectItem(TabBar* bar, TabBarItem* item) { Q_UNUSED(bar); Q_UNUSED(item); }

private:
    friend class ViewController;
    void syncItems();
    void select(int index, bool fromTap);
    void userTapped(int index);

    QList<ViewController*> controllers_;
    int selected_ = -1;
    QPointer<TabBar> bar_;
    QPointer<View> content_;
    bool barHidden_ = false;
    WeakDelegate<TabBarControllerDelegate> delegate_;
};

}  // namespace ui
