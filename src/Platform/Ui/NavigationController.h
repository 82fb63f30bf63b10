#pragma once

#include "Platform/Ui/Image.h"
#include "Platform/Ui/View.h"
#include "Platform/Ui/ViewController.h"
#include "Platform/Ui/WeakDelegate.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

namespace ui {

class NavigationController;

// Looks every bar button takes unless it has its own (the platform's appearance proxy).
struct BarButtonItemAppearance {
    Image backgroundImage;             // stretched behind bordered buttons
    Image backButtonBackgroundImage;   // stretched behind back buttons
};

// Looks every navigation bar takes unless it has its own.
struct NavigationBarAppearance {
    Image backgroundImage;
    QColor titleTextColor;
};

// A button of a navigation bar: a title, an image or a custom view, and an action.
class BarButtonItem : public QObject {
    Q_OBJECT

public:
    enum class Style { Plain, Bordered, Done };
    enum class SystemItem { Done, Cancel, Edit, Save, Add, FlexibleSpace, FixedSpace, Refresh, Action, Search };
    using Action = std::function<void()>;

    BarButtonItem(const QString& title, Style style, Action action);
    BarButtonItem(const Image& image, Style style, Action action);
    BarButtonItem(SystemItem item, Action action);
    // Shows `customView` (taken over) in the bar; the view handles its own touches.
    explicit BarButtonItem(View* customView);
    ~BarButtonItem() override;

    QString title() const { return title_; }
    void setTitle(const QString& title);
    Image image() const { return image_; }
    void setImage(const Image& image);
    Style style() const { return style_; }
    void setStyle(Style style);
    View* customView() const { return customView_.data(); }
    void setCustomView(View* view);
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    QColor tintColor() const { return tint_; }
    void setTintColor(const QColor& c);
    // The title's font (the platform's title text attributes); absent: the bar's bold 12 pt.
    std::optional<QFont> titleFont() const { return titleFont_; }
    void setTitleFont(const QFont& font);
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    qreal width() const { return width_; }
    void setWidth(qreal w) { width_ = w; }
    void setAction(Action action) { action_ = std::move(action); }
    // The system item it was made as; absent for title, image and custom-view items.
    std::optional<SystemItem> systemItem() const { return systemItem_; }
    bool isSpace() const {
        return systemItem_ == SystemItem::FlexibleSpace || systemItem_ == SystemItem::FixedSpace;
    }

    // What a tap on it does.
    void trigger();

    static BarButtonItemAppearance& appearance();

signals:
    void changed();

private:
    QString title_;
    Image image_;
    Style style_ = Style::Plain;
    QPointer<View> customView_;
    bool enabled_ = true;
    QColor tint_;
    std::optional<QFont> titleFont_;
    int tag_ = 0;
    qreal width_ = 0;
    Action action_;
    std::optional<SystemItem> systemItem_;
};

// What the navigation bar shows for a controller.
class NavigationItem : public QObject {
    Q_OBJECT

public:
    explicit NavigationItem(const QString& title = {});
    ~NavigationItem() override;

    QString title() const { return title_; }
    void setTitle(const QString& title);
    // A view shown in place of the title (taken over).
    View* titleView() const { return titleView_.data(); }
    void setTitleView(View* view);
    BarButtonItem* leftBarButtonItem() const { return left_.data(); }
    // Items without a QObject parent are taken over and freed when replaced or removed; an item whose
    // owner keeps it (gave it a parent) stays the owner's, so the owner can set it again after removing it.
    void setLeftBarButtonItem(BarButtonItem* item, bool animated = false);
    BarButtonItem* rightBarButtonItem() const { return right_.data(); }
    void setRightBarButtonItem(BarButtonItem* item, bool animated = false);
    // The back button the next controller's bar shows to come back here.
    BarButtonItem* backBarButtonItem() const { return back_.data(); }
    void setBackBarButtonItem(BarButtonItem* item);
    bool hidesBackButton() const { return hidesBack_; }
    void setHidesBackButton(bool hides, bool animated = false);

signals:
    void changed();

private:
    void adopt(BarButtonItem* item);
    QString title_;
    QPointer<View> titleView_;
    QPointer<BarButtonItem> left_;
    QPointer<BarButtonItem> right_;
    QPointer<BarButtonItem> back_;
    bool hidesBack_ = false;
};

enum class BarStyle { Default, Black, BlackTranslucent };

// The 44-point bar: the top item's title (or title view) in the middle, its left item or a back button
// (to the item below) on the left, its right item on the right.
class NavigationBar : public View {
    Q_OBJECT

public:
    explicit NavigationBar(const QRectF& frame = QRectF(0, 0, kScreenWidth, kNavigationBarHeight));
    ~NavigationBar() override;

    BarStyle barStyle() const { return barStyle_; }
    void setBarStyle(BarStyle style);
    QColor tintColor() const { return tint_; }
    void setTintColor(const QColor& c);
    Image backgroundImage() const { return background_; }
    void setBackgroundImage(const Image& image);
    bool isTranslucent() const { return barStyle_ == BarStyle::BlackTranslucent; }

    QList<NavigationItem*> items() const;
    NavigationItem* topItem() const;
    NavigationItem* backItem() const;
    void setItems(const QList<NavigationItem*>& items);   // not owned

    // The views currently shown (tests and the kit's gallery).
    View* titleArea() const;
    View* leftButtonView() const;
    View* rightButtonView() const;
    // The back button's title as shown ("返回" when the item below has no title).
    QString backButtonTitle() const;

    // Called when the back button is tapped (the navigation controller pops).
    std::function<void()> onBack;

    static NavigationBarAppearance& appearance();

protected:
    void drawRect(QPainter* painter, const QRectF& rect) override;
    void layoutSubviews() override;

private:
    void rebuild();
    View* makeButton(BarButtonItem* item, bool back);

    BarStyle barStyle_ = BarStyle::Default;
    QColor tint_;
    Image background_;
    QList<QPointer<NavigationItem>> items_;
    QPointer<View> title_;
    QPointer<View> left_;
    QPointer<View> right_;
    QList<QMetaObject::Connection> connections_;
};

class NavigationControllerDelegate : public DelegateTarget {
public:
    ~NavigationControllerDelegate() override = default;
    virtual void willShowViewController(NavigationController* nav, ViewController* vc, bool animated) {
        Q_UNUSED(nav); Q_UNUSED(vc); Q_UNUSED(animated);
    }
    virtual void didShowViewController(NavigationController* nav, ViewController* vc, bool animated) {
        Q_UNUSED(nav); Q_UNUSED(vc); Q_UNUSED(animated);
    }
};

// A stack of controllers with a bar. Push slides the new screen in from the right, pop back; the bar
// stands at the top or, as an option, at the bottom. Controllers are owned by the stack; a popped
// controller is deleted in a later turn unless it has been given another owner by then.
class NavigationController : public ViewController {
    Q_OBJECT

public:
    explicit NavigationController(ViewController* root = nullptr);
    ~NavigationController() override;

    void pushViewController(ViewController* controller, bool animated);
    ViewController* popViewController(bool animated);
    QList<ViewController*> popToRootViewController(bool animated);
    QList<ViewController*> popToViewController(ViewController* controller, bool animated);
    void setViewControllers(const QList<ViewController*>& controllers, bool animated = false);

    QList<ViewController*> viewControllers() const;
    ViewController* topViewController() const;
    // The top controller, or the modal one it presents.
    ViewController* visibleViewController() const;

    NavigationBar* navigationBar();
    bool isNavigationBarHidden() const { return barHidden_; }
    void setNavigationBarHidden(bool hidden, bool animated = false);
    bool isBarAtBottom() const { return barAtBottom_; }
    void setBarAtBottom(bool bottom);
    bool isTransitioning() const { return slides_ > 0; }

    NavigationControllerDelegate* delegate() const { return delegate_.get(); }
    void setDelegate(NavigationControllerDelegate* d) { delegate_ = d; }

    static constexpr double kTransitionDuration = 0.35;

protected:
    void loadView() override;
    void viewDidLoad() override;
    QList<ViewController*> appearanceChildren() const override;

private:
    friend class ViewController;
    void layoutContent();
    QRectF contentFrame() const;
    void syncBarItems();
    void transition(ViewController* from, ViewController* to, bool push, bool animated,
                    QList<ViewController*> removed);
    void release(const QList<ViewController*>& removed);

    QList<ViewController*> stack_;
    QPointer<NavigationBar> bar_;
    QPointer<View> container_;
    bool barHidden_ = false;
    bool barAtBottom_ = false;
    int slides_ = 0;  // pushes and pops under way (a push may start while a pop slides)
    WeakDelegate<NavigationControllerDelegate> delegate_;
};

}  // namespace ui
