#pragma once

#include "Platform/Ui/Geometry.h"
#include "Platform/Ui/Image.h"
#include "Platform/Ui/Responder.h"

#include <QBrush>
#include <QColor>
#include <QGraphicsObject>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QTransform>

#include <memory>
#include <optional>

namespace ui {

class Animation;
class GestureRecognizer;
class View;
class ViewController;
class Window;

// How a view follows its superview's size changes.
enum AutoresizingMask : unsigned {
    AutoresizingNone = 0,
    FlexibleLeftMargin = 1u << 0,
    FlexibleWidth = 1u << 1,
    FlexibleRightMargin = 1u << 2,
    FlexibleTopMargin = 1u << 3,
    FlexibleHeight = 1u << 4,
    FlexibleBottomMargin = 1u << 5,
};

// The layer looks of a view (corner radius, border, shadow) and the animations running on it.
class Layer {
public:
    explicit Layer(View* view) : view_(view) {}

    qreal cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(qreal r);
    // The layer's name for the view's clipsToBounds.
    bool masksToBounds() const;
    void setMasksToBounds(bool m);
    qreal borderWidth() const { return borderWidth_; }
    void setBorderWidth(qreal w);
    QColor borderColor() const { return borderColor_; }
    void setBorderColor(const QColor& c);
    QColor shadowColor() const { return shadowColor_; }
    void setShadowColor(const QColor& c);
    qreal shadowOpacity() const { return shadowOpacity_; }   // 0 = no shadow
    void setShadowOpacity(qreal o);
    QSizeF shadowOffset() const { return shadowOffset_; }
    void setShadowOffset(const QSizeF& o);
    qreal shadowRadius() const { return shadowRadius_; }
    void setShadowRadius(qreal r);

    // Named animations (see Animation.h). Adding under a key that runs replaces that animation; an empty
    // key gives an anonymous one. The layer owns them until they finish or are removed.
    void addAnimation(std::shared_ptr<Animation> animation, const QString& key = {});
    void removeAnimation(const QString& key);
    void removeAllAnimations();
    std::shared_ptr<Animation> animationForKey(const QString& key) const;
    QStringList animationKeys() const;

    View* view() const { return view_; }

private:
    View* view_;
    qreal cornerRadius_ = 0;
    qreal borderWidth_ = 0;
    QColor borderColor_ = Qt::black;
    QColor shadowColor_ = Qt::black;
    qreal shadowOpacity_ = 0;
    QSizeF shadowOffset_ = QSizeF(0, -3);
    qreal shadowRadius_ = 3;
};

// A rectangle of the screen: a QGraphicsObject whose local coordinates are its bounds (so the bounds origin
// shifts the subviews, which is how a scroll view scrolls). Geometry in points. A view is owned by its
// superview; a view without one is owned by whoever holds it (removeFromSuperview hands it back to the
// caller; delete it to discard it). Deleting a view removes it from its superview.
class View : public QGraphicsObject, public Responder {
    Q_OBJECT

public:
    explicit View(const QRectF& frame = QRectF());
    ~View() override;

    // Geometry. frame is in the superview's bounds coordinates; with a non-identity transform it is the
    // bounding box of the transformed bounds.
    QRectF frame() const;
    virtual void setFrame(const QRectF& frame);
    QRectF bounds() const { return bounds_; }
    virtual void setBounds(const QRectF& bounds);
    QPointF center() const { return center_; }
    void setCenter(const QPointF& center);

    // Transform about the centre (scale, rotation, translation). Hides QGraphicsItem's own.
    QTransform transform() const { return transform_; }
    void setTransform(const QTransform& transform);

    // Hierarchy. subviews() is back to front.
    View* superview() const;
    QList<View*> subviews() const { return subviews_; }
    void addSubview(View* view);
    void insertSubview(View* view, int index);
    void insertSubviewAbove(View* view, View* sibling);
    void insertSubviewBelow(View* view, View* sibling);
    void bringSubviewToFront(View* view);
    void sendSubviewToBack(View* view);
    void exchangeSubview(int index1, int index2);
    void removeFromSuperview();
    bool isDescendantOfView(const View* view) const;   // true for the view itself
    // The window this view is in; absent when it is not in one.
    virtual Window* window() const;
    // Depth-first search, this view first.
    View* viewWithTag(int tag);

    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

    // Appearance.
    bool isHidden() const { return hidden_; }
    virtual void setHidden(bool hidden);
    qreal alpha() const { return alpha_; }
    void setAlpha(qreal alpha);
    QColor backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(const QColor& color);
    // The platform's pattern-image colour: the image tiled at its point size from the view's origin.
    Image backgroundImage() const { return backgroundImage_; }
    void setBackgroundImage(const Image& pattern);
    bool clipsToBounds() const { return clipsToBounds_; }
    void setClipsToBounds(bool clips);
    Layer* layer() { return &layer_; }
    const Layer* layer() const { return &layer_; }

    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
    bool isExclusiveTouch() const { return exclusiveTouch_; }
    void setExclusiveTouch(bool e) { exclusiveTouch_ = e; }

    unsigned autoresizingMask() const { return autoresizingMask_; }
    void setAutoresizingMask(unsigned mask) { autoresizingMask_ = mask; }
    bool autoresizesSubviews() const { return autoresizesSubviews_; }
    void setAutoresizesSubviews(bool a) { autoresizesSubviews_ = a; }

    // Coordinate conversion between bounds coordinates of views in one window; a null view means
    // window coordinates.
    QPointF convertPointToView(const QPointF& point, const View* view) const;
    QPointF convertPointFromView(const QPointF& point, const View* view) const;
    QRectF convertRectToView(const QRectF& rect, const View* view) const;
    QRectF convertRectFromView(const QRectF& rect, const View* view) const;

    // Hit testing, point in bounds coordinates. Hidden views, views with alpha below 0.01 and views
    // that do not take touches answer nothing; subviews are asked front to back.
    virtual View* hitTest(const QPointF& point, const Event* event = nullptr);
    virtual bool pointInside(const QPointF& point, const Event* event = nullptr) const;

    // Layout: setNeedsLayout defers layoutSubviews to the next event-loop turn (or layoutIfNeeded).
    void setNeedsLayout();
    void layoutIfNeeded();
    virtual void layoutSubviews() {}
    void setNeedsDisplay() { update(); }
    void setNeedsDisplayInRect(const QRectF& rect) { update(rect); }
    virtual QSizeF sizeThatFits(const QSizeF& size) const;
    void sizeToFit();

    // The controller whose view is this view or its nearest ancestor.
    ViewController* viewController() const;

    // Gesture recognizers (owned by the view).
    void addGestureRecognizer(GestureRecognizer* recognizer);
    void removeGestureRecognizer(GestureRecognizer* recognizer);
    QList<GestureRecognizer*> gestureRecognizers() const;

    Responder* nextResponder() const override;

    // Animated presentation: while an animation runs, what is drawn may differ from the model values
    // the getters answer. These give what is on screen.
    QRectF presentationFrame() const;
    qreal presentationAlpha() const;

    // QGraphicsItem
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // The property kinds a block animation can move on a view.
    enum class Animatable { Center, Bounds, Alpha, Transform, BackgroundColor };
    // Inside an animation block, keeps what the property shows now as its presentation value, so the
    // change is drawn from there; outside one it does nothing.
    template <class T>
    void noteAnimatedChange(Animatable property, std::optional<T>& presentation, const T& current, const T& next);
    // Animation engine hooks: the presented value of a property while an animation runs, cleared at the
    // end. Subclasses with animatable properties of their own override applyAnimatedValue.
    virtual void applyAnimatedValue(int property, const QVariant& value);
    virtual void clearAnimatedValue(int property);

signals:
    void frameChanged();

protected:
    // Custom drawing in bounds coordinates, after the background and before the border.
    virtual void drawRect(QPainter* painter, const QRectF& rect);

    // Hierarchy notifications.
    virtual void willMoveToSuperview(View* newSuperview) { Q_UNUSED(newSuperview); }
    virtual void didMoveToSuperview() {}
    virtual void didMoveToWindow() {}
    virtual void didAddSubview(View* subview) { Q_UNUSED(subview); }
    virtual void willRemoveSubview(View* subview) { Q_UNUSED(subview); }
    // Called after the bounds size changed (before layout).
    virtual void boundsSizeChanged(const QSizeF& oldSize) { Q_UNUSED(oldSize); }

    // Extra room around the bounds that paint() may cover (shadow); subclasses drawing outside their
    // bounds widen it.
    virtual QRectF paintRect() const;

private:
    friend class Layer;
    friend class ViewController;
    friend class Window;

    void attachSubview(View* view, int index);
    void detachFromSuperview();
    void restack();
    void applyGeometry();
    void notifyMovedToWindow(Window* oldWindow);
    void resizeSubviews(const QSizeF& oldSize);
    QPainterPath boundsPath() const;

    QPointF center_;
    QRectF bounds_;
    QTransform transform_;
    qreal alpha_ = 1.0;
    bool hidden_ = false;
    bool clipsToBounds_ = false;
    bool userInteractionEnabled_ = true;
    bool exclusiveTouch_ = false;
    bool autoresizesSubviews_ = true;
    bool needsLayout_ = false;
    bool layoutScheduled_ = false;
    bool destroying_ = false;
    unsigned autoresizingMask_ = AutoresizingNone;
    int tag_ = 0;
    QColor backgroundColor_;
    Image backgroundImage_;
    Layer layer_;
    QList<View*> subviews_;
    QPointer<View> superview_;
    QPointer<ViewController> controller_;   // set when this is a controller's root view
    QPointer<Window> window_;
    QList<GestureRecognizer*> recognizers_;

    // Presentation overrides while animations run.
    std::optional<QPointF> presCenter_;
    std::optional<QRectF> presBounds_;
    std::optional<qreal> presAlpha_;
    std::optional<QTransform> presTransform_;
    std::optional<QColor> presBackground_;
};

}  // namespace ui
