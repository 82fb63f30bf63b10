#pragma once

#include <functional>

#include "Platform/Engine2D/Node.h"

namespace engine2d {

// An item of a menu showing a normal picture, and its selected one while a finger is on it. Activating
// it runs its callback.
class MenuItemImage : public Node {
public:
    using Callback = std::function<void()>;
    // Absent when the normal picture cannot be found; a missing selected picture shows the normal one.
    static std::shared_ptr<MenuItemImage> itemWithImages(const QString& normalImage,
                                                         const QString& selectedImage, Callback callback);
    MenuItemImage();

    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isSelected() const { return selected_; }
    void selected();
    void unselected();
    void activate();

private:
    std::shared_ptr<Node> normal_;
    std::shared_ptr<Node> selectedImage_;
    Callback callback_;
    bool enabled_ = true;
    bool selected_ = false;
};

// A layer of items that takes a touch that lands on one of its visible, enabled items (before the
// ordinary layers: priority -128, swallowing) and activates the item when the finger lifts on it. A menu
// that is hidden, or has a hidden ancestor, takes no touch.
class Menu : public Layer {
public:
    static constexpr int kHandlerPriority = -128;
    static std::shared_ptr<Menu> menuWithItems(const std::vector<std::shared_ptr<MenuItemImage>>& items);

    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }

    void registerWithTouchDispatcher() override;
    bool touchBegan(Touch* touch) override;
    void touchMoved(Touch* touch) override;
    void touchEnded(Touch* touch) override;
    void touchCancelled(Touch* touch) override;

protected:
    bool init() override;

private:
    MenuItemImage* itemForTouch(Touch* touch) const;

    bool enabled_ = true;
    bool tracking_ = false;
    std::weak_ptr<Node> selectedItem_;
};

}  // namespace engine2d
