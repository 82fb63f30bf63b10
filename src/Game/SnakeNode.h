#pragma once

#include <QRectF>

#include <memory>

#include "Platform/Engine2D/Node.h"

// One 12 x 12 point piece of the snake, or the food. Its direction is that of its last step.
class SnakeNode : public engine2d::Sprite {
public:
    enum Type { Food = 1, Head = 2, Body = 3, Tail = 4 };
    enum Direction { Up = 0, Left = 1, Down = 2, Right = 3 };
    static constexpr qreal kSize = 12;

    // A node of that type with its picture; any other type makes a node without a picture.
    static std::shared_ptr<SnakeNode> createSnakeNode(int type);

    // Moves speed points in the direction (0 up, 1 left, 2 down, 3 right).
    void nodeMoveWithDirection(int direction, qreal speed);
    void setDirectSnake(int direction) { directSnake_ = direction; }
    // With roration the picture turns to face the direction (up 0, left 270, down 180, right 90 degrees).
    void setDirectSnake(int direction, bool roration);
    // The boxes overlap (boxes that only share an edge do not).
    bool collisionWithOtherNode(const SnakeNode* other) const;
    // The box has left the rectangle; the left and bottom edges count half a node early.
    bool nodeOutRect(const QRectF& rect) const;
    // Eaten food becomes a body piece.
    void changeType();

    int type() const { return type_; }
    void setType(int type) { type_ = type; }
    int directSnake() const { return directSnake_; }

    static const char* imageForType(int type);

private:
    int type_ = 0;
    int directSnake_ = Up;
};
