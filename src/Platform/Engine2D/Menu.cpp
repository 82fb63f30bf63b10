#include "Platform/Engine2D/Menu.h"

#include "Platform/Engine2D/Director.h"

namespace engine2d {

MenuItemImage::MenuItemImage() {
    setAnchorPoint(QPointF(0.5, 0.5));
}

std::shared_ptr<MenuItemImage> MenuItemImage::itemWithImages(const QString& normalImage,
                                                             const QString& selectedImage,
                                                             Callback callback) {
    auto normal = Sprite::spriteWithFile(normalImage);
    if (!normal) return nullptr;
    auto item = make<MenuItemImage>();
    item->callback_ = std::move(callback);
    normal->setAnchorPoint(QPointF(0, 0));
    item->setContentSize(normal->contentSize());
    item->normal_ = normal;
    item->addChild(normal);
    if (auto sel = Sprite::spriteWithFile(selectedImage)) {
        sel->setAnchorPoint(QPointF(0, 0));
        sel->setVisible(false);
        item->selectedImage_ = sel;
        item->addChild(sel);
    }
    return item;
}

void MenuItemImage::selected() {
    selected_ = true;
    if (selectedImage_) {
        selectedImage_->setVisible(true);
        normal_->setVisible(false);
    }
}

void MenuItemImage::unselected() {
    selected_ = false;
    if (selectedImage_) selectedImage_->setVisible(false);
    if (normal_) normal_->setVisible(true);
}

void MenuItemImage::activate() {
    if (!enabled_) return;
    // The callback may remove the item; keep it until the call returns.
    const auto keep = shared_from_this();
    if (callback_) callback_();
}

std::shared_ptr<Menu> Menu::menuWithItems(const std::vector<std::shared_ptr<MenuItemImage>>& items) {
    auto menu = make<Menu>();
    for (const auto& item : items)
        if (item) menu->addChild(item);
    return menu;
}

bool Menu::init() {
    if (!Layer::init()) return false;
    setTouchEnabled(true);
    return true;
}

void Menu::registerWithTouchDispatcher() {
    Director::sharedDirector().touchDispatcher().addTargetedDelegate(touchDelegate(), kHandlerPriority, true);
}

MenuItemImage* Menu::itemForTouch(Touch* touch) const {
    const QPointF location = Director::sharedDirector().convertToGL(touch->locationInView());
    for (const auto& child : children()) {
        auto* item = dynamic_cast<MenuItemImage*>(child.get());
        if (!item || !item->isVisible() || !item->isEnabled()) continue;
        const QPointF local = item->convertToNodeSpace(location);
        if (QRectF(QPointF(0, 0), item->contentSize()).contains(local)) return item;
    }
    return nullptr;
}

bool Menu::touchBegan(Touch* touch) {
    if (tracking_ || !isVisible() || !enabled_) return false;
    for (const Node* p = parent(); p; p = p->parent())
        if (!p->isVisible()) return false;
    MenuItemImage* item = itemForTouch(touch);
    if (!item) return false;
    selectedItem_ = item->weak_from_this();
    item->selected();
    tracking_ = true;
    return true;
}

void Menu::touchMoved(Touch* touch) {
    MenuItemImage* item = itemForTouch(touch);
    const auto current = selectedItem_.lock();
    if (item == current.get()) return;
    if (auto* old = static_cast<MenuItemImage*>(current.get())) old->unselected();
    selectedItem_ = item ? item->weak_from_this() : std::weak_ptr<Node>();
    if (item) item->selected();
}

void Menu::touchEnded(Touch* touch) {
    (void)touch;
    tracking_ = false;
    const auto current = selectedItem_.lock();
    selectedItem_.reset();
    if (auto* item = static_cast<MenuItemImage*>(current.get())) {
        item->unselected();
        item->activate();
    }
}

void Menu::touchCancelled(Touch* touch) {
    (void)touch;
    tracking_ = false;
    const auto current = selectedItem_.lock();
    selectedItem_.reset();
    if (auto* item = static_cast<MenuItemImage*>(current.get())) item->unselected();
}

}  // namespace engine2d
