#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>

#include <memory>
#include <vector>

#include "Platform/Engine2D/Touch.h"

class QPainter;

namespace engine2d {

class Action;
class Texture2D;

// An RGB colour of the engine (0..255 per channel).
struct Color3B {
    int r = 255;
    int g = 255;
    int b = 255;
};

// A node of the scene graph. Coordinates are the engine's: points, origin at the bottom left, y up.
// A node stands at its position with its anchor point (a fraction of its content size) and turns
// clockwise by its rotation in degrees about that point. Children are owned by their parent and drawn
// in z order (equal z in the order added); children below z 0 are drawn before the node itself.
// Nodes live in std::shared_ptr (made by create(), set up by init()), so the engine's services can hold
// them weakly.
class Node : public std::enable_shared_from_this<Node> {
public:
    static std::shared_ptr<Node> create();
    Node();
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    QPointF position() const { return position_; }
    virtual void setPosition(const QPointF& position) { position_ = position; }
    QPointF anchorPoint() const { return anchorPoint_; }
    void setAnchorPoint(const QPointF& anchor) { anchorPoint_ = anchor; }
    QPointF anchorPointInPoints() const;
    QSizeF contentSize() const { return contentSize_; }
    virtual void setContentSize(const QSizeF& size) { contentSize_ = size; }
    qreal rotation() const { return rotation_; }
    void setRotation(qreal degrees) { rotation_ = degrees; }
    qreal scale() const { return scale_; }
    void setScale(qreal scale) { scale_ = scale; }
    bool isVisible() const { return visible_; }
    void setVisible(bool visible) { visible_ = visible; }
    int zOrder() const { return zOrder_; }
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    // Layers and scenes stand with their bottom-left corner at their position whatever their anchor.
    bool ignoreAnchorPointForPosition() const { return ignoreAnchor_; }
    void setIgnoreAnchorPointForPosition(bool ignore) { ignoreAnchor_ = ignore; }

    // Hierarchy.
    Node* parent() const { return parent_; }
    const std::vector<std::shared_ptr<Node>>& children() const { return children_; }
    void addChild(const std::shared_ptr<Node>& child, int z = 0, int tag = -1);
    // cleanup stops the child's actions and updates (a child removed to be re-added keeps them).
    void removeChild(Node* child, bool cleanup = true);
    void removeFromParentAndCleanup(bool cleanup = true);
    void removeAllChildrenWithCleanup(bool cleanup = true);
    Node* getChildByTag(int tag) const;
    void reorderChild(Node* child, int z);

    // In the running scene (between onEnter and onExit).
    bool isRunning() const { return running_; }
    virtual void onEnter();
    virtual void onExit();
    // Stops actions and updates of the node and its children.
    virtual void cleanup();

    // The per-frame update(dt) (seconds), called by the director while the node runs and is not paused.
    void scheduleUpdate();
    void unscheduleUpdate();
    virtual void update(double dt) { (void)dt; }
    void pauseSchedulerAndActions();
    void resumeSchedulerAndActions();

    void runAction(const std::shared_ptr<Action>& action);
    void stopAllActions();
    int numberOfRunningActions() const;

    // Transforms and conversions. World space is the engine's window space.
    QTransform nodeToParentTransform() const;
    QTransform nodeToWorldTransform() const;
    QPointF convertToWorldSpace(const QPointF& nodePoint) const;
    QPointF convertToNodeSpace(const QPointF& worldPoint) const;
    // The content rectangle in the parent's coordinates.
    QRectF boundingBox() const;

    // Drawing, painter in the parent's space with y up.
    void visit(QPainter* painter);
    virtual void draw(QPainter* painter) { (void)painter; }

protected:
    // Set-up after construction (shared_from_this works here); answers whether it succeeded.
    virtual bool init() { return true; }
    template <class T>
    static std::shared_ptr<T> make() {
        auto node = std::make_shared<T>();
        return static_cast<Node*>(node.get())->init() ? node : nullptr;
    }

private:
    void sortChildren();
    void detachChild(const std::shared_ptr<Node>& child, bool cleanup);

    QPointF position_;
    QPointF anchorPoint_;
    QSizeF contentSize_;
    qreal rotation_ = 0;
    qreal scale_ = 1;
    bool visible_ = true;
    bool ignoreAnchor_ = false;
    int zOrder_ = 0;
    int tag_ = -1;
    unsigned arrival_ = 0;
    bool running_ = false;
    bool childrenSorted_ = true;
    Node* parent_ = nullptr;
    std::vector<std::shared_ptr<Node>> children_;
    unsigned nextArrival_ = 0;
};

// The root of what the director shows: fills the window.
class Scene : public Node {
public:
    static std::shared_ptr<Scene> create() { return make<Scene>(); }

protected:
    bool init() override;
};

// A window-sized node that can take touches: with touch enabled it registers with the director's touch
// dispatcher while it runs (registerWithTouchDispatcher: priority 0, swallowing, unless overridden).
class Layer : public Node, public TouchDelegate {
public:
    static std::shared_ptr<Layer> create() { return make<Layer>(); }

    bool isTouchEnabled() const { return touchEnabled_; }
    void setTouchEnabled(bool enabled);
    virtual void registerWithTouchDispatcher();

    void onEnter() override;
    void onExit() override;
    bool touchBegan(Touch* touch) override {
        (void)touch;
        return false;
    }

protected:
    bool init() override;
    // This layer as a touch receiver, held weakly by the dispatcher.
    std::shared_ptr<TouchDelegate> touchDelegate();

private:
    bool touchEnabled_ = false;
};

// A picture, or the part of one given by the texture rectangle (points, from the picture's top left).
class Sprite : public Node {
public:
    // Absent when the picture cannot be found.
    static std::shared_ptr<Sprite> spriteWithFile(const QString& file);
    static std::shared_ptr<Sprite> spriteWithFile(const QString& file, const QRectF& rect);
    static std::shared_ptr<Sprite> spriteWithTexture(const std::shared_ptr<Texture2D>& texture);
    static std::shared_ptr<Sprite> spriteWithTexture(const std::shared_ptr<Texture2D>& texture,
                                                     const QRectF& rect);
    // A sprite without a picture (draws nothing).
    static std::shared_ptr<Sprite> create() { return make<Sprite>(); }
    Sprite();

    std::shared_ptr<Texture2D> texture() const { return texture_; }
    // Also sets the texture rectangle to the whole picture.
    void setTexture(const std::shared_ptr<Texture2D>& texture);
    QRectF textureRect() const { return textureRect_; }
    void setTextureRect(const QRectF& rect);

    void draw(QPainter* painter) override;

private:
    std::shared_ptr<Texture2D> texture_;
    QRectF textureRect_;
};

}  // namespace engine2d
