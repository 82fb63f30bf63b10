#include "Platform/Engine2D/Node.h"

#include <QPainter>

#include <algorithm>

#include "Platform/Engine2D/Director.h"
#include "Platform/Engine2D/Texture.h"

namespace engine2d {

std::shared_ptr<Node> Node::create() {
    return make<Node>();
}

Node::Node() = default;

Node::~Node() {
    for (auto& child : children_) child->parent_ = nullptr;
}

QPointF Node::anchorPointInPoints() const {
    return QPointF(anchorPoint_.x() * contentSize_.width(), anchorPoint_.y() * contentSize_.height());
}

void Node::addChild(const std::shared_ptr<Node>& child, int z, int tag) {
    if (!child || child->parent_ || child.get() == this) return;
    child->zOrder_ = z;
    if (tag != -1) child->tag_ = tag;
    child->arrival_ = nextArrival_++;
    child->parent_ = this;
    children_.push_back(child);
    childrenSorted_ = false;
    if (running_) child->onEnter();
}

void Node::detachChild(const std::shared_ptr<Node>& child, bool cleanup) {
    if (child->running_) child->onExit();
    if (cleanup) child->cleanup();
    child->parent_ = nullptr;
}

void Node::removeChild(Node* child, bool cleanup) {
    auto it =
        std::find_if(children_.begin(), children_.end(), [child](const auto& c) { return c.get() == child; });
    if (it == children_.end()) return;
    const std::shared_ptr<Node> keep = *it;  // alive through its exit
    children_.erase(it);
    detachChild(keep, cleanup);
}

void Node::removeFromParentAndCleanup(bool cleanup) {
    if (parent_) parent_->removeChild(this, cleanup);
}

void Node::removeAllChildrenWithCleanup(bool cleanup) {
    const auto children = std::move(children_);
    children_.clear();
    for (const auto& child : children) detachChild(child, cleanup);
}

Node* Node::getChildByTag(int tag) const {
    for (const auto& c : children_)
        if (c->tag_ == tag) return c.get();
    return nullptr;
}

void Node::reorderChild(Node* child, int z) {
    if (!child || child->parent_ != this) return;
    child->zOrder_ = z;
    child->arrival_ = nextArrival_++;
    childrenSorted_ = false;
}

void Node::sortChildren() {
    if (childrenSorted_) return;
    std::stable_sort(children_.begin(), children_.end(), [](const auto& a, const auto& b) {
        return a->zOrder_ != b->zOrder_ ? a->zOrder_ < b->zOrder_ : a->arrival_ < b->arrival_;
    });
    childrenSorted_ = true;
}

void Node::onEnter() {
    running_ = true;
    const auto children = children_;
    for (const auto& c : children) c->onEnter();
    resumeSchedulerAndActions();
}

void Node::onExit() {
    pauseSchedulerAndActions();
    running_ = false;
    const auto children = children_;
    for (const auto& c : children) c->onExit();
}

void Node::cleanup() {
    stopAllActions();
    unscheduleUpdate();
    const auto children = children_;
    for (const auto& c : children) c->cleanup();
}

void Node::scheduleUpdate() {
    Director::sharedDirector().scheduler().scheduleUpdate(this, 0, !running_);
}

void Node::unscheduleUpdate() {
    Director::sharedDirector().scheduler().unscheduleUpdate(this);
}

void Node::pauseSchedulerAndActions() {
    Director& director = Director::sharedDirector();
    director.scheduler().pauseTarget(this);
    director.actionManager().pauseTarget(this);
}

void Node::resumeSchedulerAndActions() {
    Director& director = Director::sharedDirector();
    director.scheduler().resumeTarget(this);
    director.actionManager().resumeTarget(this);
}

void Node::runAction(const std::shared_ptr<Action>& action) {
    Director::sharedDirector().actionManager().addAction(action, this, !running_);
}

void Node::stopAllActions() {
    Director::sharedDirector().actionManager().removeAllActionsFromTarget(this);
}

int Node::numberOfRunningActions() const {
    return Director::sharedDirector().actionManager().numberOfRunningActionsInTarget(this);
}

QTransform Node::nodeToParentTransform() const {
    // QTransform composes like QPainter: the last call applies first to a point.
    QTransform t;
    t.translate(position_.x(), position_.y());
    if (rotation_ != 0) t.rotate(-rotation_);  // clockwise on a y-up plane
    if (scale_ != 1) t.scale(scale_, scale_);
    if (!ignoreAnchor_) {
        const QPointF a = anchorPointInPoints();
        t.translate(-a.x(), -a.y());
    }
    return t;
}

QTransform Node::nodeToWorldTransform() const {
    QTransform t = nodeToParentTransform();
    for (const Node* p = parent_; p; p = p->parent_) t = t * p->nodeToParentTransform();
    return t;
}

QPointF Node::convertToWorldSpace(const QPointF& nodePoint) const {
    return nodeToWorldTransform().map(nodePoint);
}

QPointF Node::convertToNodeSpace(const QPointF& worldPoint) const {
    return nodeToWorldTransform().inverted().map(worldPoint);
}

QRectF Node::boundingBox() const {
    return nodeToParentTransform().mapRect(QRectF(QPointF(0, 0), contentSize_));
}

void Node::visit(QPainter* painter) {
    if (!visible_) return;
    painter->save();
    painter->setTransform(nodeToParentTransform(), true);
    sortChildren();
    const auto children = children_;
    auto it = children.begin();
    for (; it != children.end() && (*it)->zOrder_ < 0; ++it) (*it)->visit(painter);
    draw(painter);
    for (; it != children.end(); ++it) (*it)->visit(painter);
    painter->restore();
}

// ---- scene and layer

bool Scene::init() {
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint(QPointF(0.5, 0.5));
    setContentSize(Director::sharedDirector().winSize());
    return true;
}

bool Layer::init() {
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint(QPointF(0.5, 0.5));
    setContentSize(Director::sharedDirector().winSize());
    return true;
}

std::shared_ptr<TouchDelegate> Layer::touchDelegate() {
    const std::shared_ptr<Node> self = shared_from_this();
    return std::shared_ptr<TouchDelegate>(self, static_cast<TouchDelegate*>(this));
}

void Layer::setTouchEnabled(bool enabled) {
    if (touchEnabled_ == enabled) return;
    touchEnabled_ = enabled;
    if (!isRunning()) return;
    if (enabled)
        registerWithTouchDispatcher();
    else
        Director::sharedDirector().touchDispatcher().removeDelegate(this);
}

void Layer::registerWithTouchDispatcher() {
    Director::sharedDirector().touchDispatcher().addTargetedDelegate(touchDelegate(), 0, true);
}

void Layer::onEnter() {
    if (touchEnabled_) registerWithTouchDispatcher();
    Node::onEnter();
}

void Layer::onExit() {
    if (touchEnabled_) Director::sharedDirector().touchDispatcher().removeDelegate(this);
    Node::onExit();
}

// ---- sprite

Sprite::Sprite() {
    setAnchorPoint(QPointF(0.5, 0.5));
}

std::shared_ptr<Sprite> Sprite::spriteWithFile(const QString& file) {
    return spriteWithTexture(TextureCache::sharedTextureCache().addImage(file));
}

std::shared_ptr<Sprite> Sprite::spriteWithFile(const QString& file, const QRectF& rect) {
    return spriteWithTexture(TextureCache::sharedTextureCache().addImage(file), rect);
}

std::shared_ptr<Sprite> Sprite::spriteWithTexture(const std::shared_ptr<Texture2D>& texture) {
    if (!texture) return nullptr;
    auto sprite = make<Sprite>();
    sprite->setTexture(texture);
    return sprite;
}

std::shared_ptr<Sprite> Sprite::spriteWithTexture(const std::shared_ptr<Texture2D>& texture,
                                                  const QRectF& rect) {
    auto sprite = spriteWithTexture(texture);
    if (sprite) sprite->setTextureRect(rect);
    return sprite;
}

void Sprite::setTexture(const std::shared_ptr<Texture2D>& texture) {
    texture_ = texture;
    setTextureRect(texture ? QRectF(QPointF(0, 0), texture->contentSize()) : QRectF());
}

void Sprite::setTextureRect(const QRectF& rect) {
    textureRect_ = rect;
    setContentSize(rect.size());
}

void Sprite::draw(QPainter* painter) {
    if (!texture_ || textureRect_.isEmpty()) return;
    const ui::Image& image = texture_->image();
    const qreal scale = image.scale();
    const QRectF source(textureRect_.x() * scale, textureRect_.y() * scale, textureRect_.width() * scale,
                        textureRect_.height() * scale);
    const QSizeF size = contentSize();
    // Pictures are stored top row first; the node's space has y up.
    painter->save();
    painter->translate(0, size.height());
    painter->scale(1, -1);
    painter->drawPixmap(QRectF(QPointF(0, 0), size), image.pixmap(), source);
    painter->restore();
}

}  // namespace engine2d
