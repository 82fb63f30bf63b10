#include "Platform/Engine2D/Touch.h"

#include <algorithm>

namespace engine2d {

void TouchDispatcher::addTargetedDelegate(const std::shared_ptr<TouchDelegate>& delegate, int priority,
                                          bool swallowsTouches) {
    if (!delegate || hasDelegate(delegate.get())) return;
    auto handler = std::make_shared<Handler>();
    handler->delegate = delegate;
    handler->key = delegate.get();
    handler->priority = priority;
    handler->swallows = swallowsTouches;
    handler->order = nextOrder_++;
    insert(std::move(handler));
}

void TouchDispatcher::insert(std::shared_ptr<Handler> handler) {
    auto at = std::upper_bound(handlers_.begin(), handlers_.end(), handler, [](const auto& a, const auto& b) {
        return a->priority != b->priority ? a->priority < b->priority : a->order < b->order;
    });
    handlers_.insert(at, std::move(handler));
}

void TouchDispatcher::removeDelegate(const TouchDelegate* delegate) {
    for (auto it = handlers_.begin(); it != handlers_.end(); ++it) {
        if ((*it)->key == delegate && !(*it)->removed) {
            (*it)->removed = true;
            handlers_.erase(it);
            return;
        }
    }
}

void TouchDispatcher::removeAllDelegates() {
    for (auto& h : handlers_) h->removed = true;
    handlers_.clear();
}

bool TouchDispatcher::hasDelegate(const TouchDelegate* delegate) const {
    return std::any_of(handlers_.begin(), handlers_.end(),
                       [delegate](const auto& h) { return h->key == delegate && !h->delegate.expired(); });
}

void TouchDispatcher::touches(const QList<Touch*>& touches, Phase phase) {
    if (!dispatchEvents_) return;
    // A snapshot, so receivers may register or leave while being called.
    const auto snapshot = handlers_;
    for (Touch* touch : touches) {
        for (const auto& handler : snapshot) {
            if (handler->removed) continue;
            const std::shared_ptr<TouchDelegate> delegate = handler->delegate.lock();
            if (!delegate) continue;
            bool claimed = false;
            if (phase == Phase::Began) {
                claimed = delegate->touchBegan(touch);
                if (claimed && !handler->removed) handler->claimed.append(touch);
            } else if (handler->claimed.contains(touch)) {
                claimed = true;
                if (phase == Phase::Moved) {
                    delegate->touchMoved(touch);
                } else {
                    handler->claimed.removeAll(touch);
                    if (phase == Phase::Ended)
                        delegate->touchEnded(touch);
                    else
                        delegate->touchCancelled(touch);
                }
            }
            if (claimed && handler->swallows) break;
        }
    }
}

}  // namespace engine2d
