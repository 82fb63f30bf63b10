/*
 * Implements a snake piece or food item as a sprite. Its picture is chosen by type, it steps a
 * given length in one of four directions on the engine's y-up plane, and it turns to face its
 * direction. Box tests check collision with another piece and whether it has left the play area.
 */
#include "Game/SnakeNode.h"

#include "Platform/Engine2D/Texture.h"

const char* SnakeNode::imageForType(int type) {
    switch (type) {
        case Food:
            return "snakeFood.png";
        case Head:
            return "snakeHead.png";
        case Body:
            return "snakeBody.png";
        case Tail:
            return "snakeWei.png";
        default:
            return nullptr;
    }
}

std::shared_ptr<SnakeNode> SnakeNode::createSnakeNode(int type) {
    auto node = make<SnakeNode>();
    node->type_ = type;
    // An unknown type, or a picture the cache can't load, leaves the node without a texture.
    if (const char* image = imageForType(type)) {
        if (auto texture =
                engine2d::TextureCache::sharedTextureCache().addImage(QString::fromLatin1(image))) {
            node->setTexture(texture);
            node->setTextureRect(QRectF(0, 0, kSize, kSize));
        }
    }
    // Without its picture a piece still takes its place on the board.
    if (!node->texture()) node->setContentSize(QSizeF(kSize, kSize));
    return node;
}

void SnakeNode::nodeMoveWithDirection(int direction, qreal speed) {
    QPointF p = position();
    switch (direction) {
        case Up:
            // Up raises y, since the engine's y axis points up.
            p.ry() += speed;
            break;
        case Left:
            p.rx() -= speed;
            break;
        case Down:
            p.ry() -= speed;
            break;
        case Right:
            p.rx() += speed;
            break;
        default:
            // An unknown direction leaves the node where it is.
            return;
    }
    setPosition(p);
}

void SnakeNode::setDirectSnake(int direction, bool roration) {
    directSnake_ = direction;
    if (!roration) return;
    switch (direction) {
        case Up:
            setRotation(0);
            break;
        case Left:
            setRotation(270);
            break;
        case Down:
            setRotation(180);
            break;
        case Right:
            setRotation(90);
            break;
        default:
            break;
    }
}

bool SnakeNode::collisionWithOtherNode(const SnakeNode* other) const {
    if (!other) return false;
    const QRectF a = boundingBox();
    const QRectF b = other->boundingBox();
    // The comparisons are strict: a box spanning x 0 to 12 and one spanning 12 to 24 touch but do
    // not collide.
    return a.left() < b.right() && b.left() < a.right() && a.top() < b.bottom() && b.top() < a.bottom();
}

bool SnakeNode::nodeOutRect(const QRectF& rect) const {
    // QRectF's top() is the smaller y, which on the engine's y-up plane is the bottom edge.
    const QRectF box = boundingBox();
    const qreal x = box.x(), y = box.y(), w = box.width(), h = box.height();
    // With a 12-point box and a rectangle starting at x 104, the node is out once its left edge is
    // below 110; on the right, it is out once its right edge passes the rectangle's right edge.
    return x + w > rect.x() + rect.width() || y + h > rect.y() + rect.height() || x - w / 2 < rect.x() ||
           y - h / 2 < rect.y();
}

void SnakeNode::changeType() {
    type_ = Body;
    if (auto texture =
            engine2d::TextureCache::sharedTextureCache().addImage(QString::fromLatin1(imageForType(Body)))) {
        setTexture(texture);
        setTextureRect(QRectF(0, 0, kSize, kSize));
    }
}
