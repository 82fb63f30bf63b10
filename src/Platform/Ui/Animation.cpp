#include "Platform/Ui/Animation.h"

#include "Platform/Core/Scheduler.h"
#include "Platform/Ui/Snapshot.h"
#include "Platform/Ui/View.h"
#include "Platform/Ui/Window.h"

#include <QGraphicsItem>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ui {

// ---- curves and interpolation ----

namespace {

// Cubic Bezier timing curve through (0,0), (x1,y1), (x2,y2), (1,1).
qreal bezier(qreal x1, qreal y1, qreal x2, qreal y2, qreal x) {
    auto bx = [&](qreal t) { return 3 * (1 - t) * (1 - t) * t * x1 + 3 * (1 - t) * t * t * x2 + t * t * t; };
    auto by = [&](qreal t) { return 3 * (1 - t) * (1 - t) * t * y1 + 3 * (1 - t) * t * t * y2 + t * t * t; };
    qreal lo = 0, hi = 1, t = x;
    for (int i = 0; i < 40; ++i) {
        const qreal v = bx(t);
        if (std::abs(v - x) < 1e-6)
            break;
        if (v < x)
            lo = t;
        else
            hi = t;
        t = (lo + hi) / 2;
    }
    return by(t);
}

qreal lerp(qreal a, qreal b, qreal t) { return a + (b - a) * t; }

struct Decomposed {
    qreal sx, sy, angle, dx, dy;
};

Decomposed decompose(const QTransform& m) {
    Decomposed d;
    d.sx = std::hypot(m.m11(), m.m12());
    d.angle = std::atan2(m.m12(), m.m11());
    const qreal det = m.m11() * m.m22() - m.m12() * m.m21();
    d.sy = d.sx != 0 ? det / d.sx : std::hypot(m.m21(), m.m22());
    d.dx = m.dx();
    d.dy = m.dy();
    return d;
}

QTransform compose(const Decomposed& d) {
    QTransform r;
    r.rotateRadians(d.angle);
    return QTransform::fromScale(d.sx, d.sy) * r * QTransform::fromTranslate(d.dx, d.dy);
}

}  // namespace

qreal applyCurve(AnimationCurve curve, qreal t) {
    t = std::clamp<qreal>(t, 0, 1);
    switch (curve) {
    case AnimationCurve::Linear:
        return t;
    case AnimationCurve::EaseIn:
        return bezier(0.42, 0, 1, 1, t);
    case AnimationCurve::EaseOut:
        return bezier(0, 0, 0.58, 1, t);
    case AnimationCurve::EaseInOut:
        return bezier(0.42, 0, 0.58, 1, t);
    }
    return t;
}

QVariant detail::interpolate(const QVariant& from, const QVariant& to, qreal t) {
    if (!from.isValid())
        return to;
    if (!to.isValid())
        return from;
    const int type = to.metaType().id();
    switch (type) {
    case QMetaType::QPointF: {
        const QPointF a = from.toPointF(), b = to.toPointF();
        return QPointF(lerp(a.x(), b.x(), t), lerp(a.y(), b.y(), t));
    }
    case QMetaType::QRectF: {
        const QRectF a = from.toRectF(), b = to.toRectF();
        return QRectF(lerp(a.x(), b.x(), t), lerp(a.y(), b.y(), t), lerp(a.width(), b.width(), t),
                      lerp(a.height(), b.height(), t));
    }
    case QMetaType::QSizeF: {
        const QSizeF a = from.toSizeF(), b = to.toSizeF();
        return QSizeF(lerp(a.width(), b.width(), t), lerp(a.height(), b.height(), t));
    }
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
        return lerp(from.toDouble(), to.toDouble(), t);
    case QMetaType::QColor: {
        const QColor a = from.value<QColor>(), b = to.value<QColor>();
        return QColor::fromRgbF(float(lerp(a.redF(), b.redF(), t)), float(lerp(a.greenF(), b.greenF(), t)),
                                float(lerp(a.blueF(), b.blueF(), t)), float(lerp(a.alphaF(), b.alphaF(), t)));
    }
    case QMetaType::QTransform: {
        const Decomposed a = decompose(from.value<QTransform>()), b = decompose(to.value<QTransform>());
        qreal da = b.angle - a.angle;
        while (da > M_PI)
            da -= 2 * M_PI;
        while (da < -M_PI)
            da += 2 * M_PI;
        return compose({lerp(a.sx, b.sx, t), lerp(a.sy, b.sy, t), a.angle + da * t, lerp(a.dx, b.dx, t),
                        lerp(a.dy, b.dy, t)});
    }
    default:
        break;
    }
    if (to.canConvert<EdgeInsets>() && from.canConvert<EdgeInsets>()) {
        const EdgeInsets a = from.value<EdgeInsets>(), b = to.value<EdgeInsets>();
        return QVariant::fromValue(EdgeInsets(lerp(a.top, b.top, t), lerp(a.left, b.left, t),
                                              lerp(a.bottom, b.bottom, t), lerp(a.right, b.right, t)));
    }
    return t < 1 ? from : to;
}

// ---- the animator ----

namespace {

struct Record {
    QPointer<View> view;
    int property;
    QVariant from;
    QVariant to;
    bool active = true;
};

struct Transaction {
    std::int64_t startMs = 0;
    std::int64_t durationMs = 0;
    AnimationCurve curve = AnimationCurve::EaseInOut;
    double repeatCount = 0;   // 0 once; infinity forever
    bool autoreverse = false;
    std::function<void(bool)> completion;
    std::vector<Record> records;
    bool done = false;
};

struct LayerEntry {
    QPointer<View> view;
    std::shared_ptr<Animation> animation;
    QString key;
    std::int64_t startMs = 0;
    bool started = false;
    bool frozen = false;   // finished, kept on screen (removedOnCompletion off)
};

struct Block {
    bool disabled = false;
    double duration = 0.2;
    double delay = 0;
    AnimationCurve curve = AnimationCurve::EaseInOut;
    double repeatCount = 0;
    bool autoreverse = false;
    QString id;
    std::function<void(bool)> completion;
    std::function<void(const QString&, bool)> didStop;
    std::vector<Record> records;
};

class Animator {
public:
    static Animator& shared() {
        static Animator a;
        return a;
    }

    bool enabled = true;
    std::vector<std::unique_ptr<Block>> blocks;
    std::vector<std::shared_ptr<Transaction>> transactions;
    std::vector<LayerEntry> layers;

    // A scheduler reset (new test) cancels our tick: everything still listed belongs to a past state.
    void dropIfStale() {
        if ((!transactions.empty() || !layers.empty()) && !platform::Scheduler::shared().isScheduled(timer_)) {
            transactions.clear();
            layers.clear();
            timer_ = 0;
        }
    }

    void ensureTicking() {
        if (!platform::Scheduler::shared().isScheduled(timer_)) {
            timer_ = platform::Scheduler::shared().schedule(
                detail::kFrameMs, [this] { tick(); }, platform::RunLoopMode::Common, detail::kFrameMs);
        }
    }

    void stopIfIdle() {
        if (transactions.empty() && layers.empty() && timer_) {
            platform::Scheduler::shared().cancel(timer_);
            timer_ = 0;
        }
    }

    // Takes the property over from any running transaction; answers the transaction left without records.
    void takeOver(View* view, int property, std::vector<std::shared_ptr<Transaction>>& emptied) {
        for (auto& t : transactions) {
            bool had = false;
            bool any = false;
            for (auto& r : t->records) {
                if (r.active && r.view == view && r.property == property) {
                    r.active = false;
                    had = true;
                }
                any = any || (r.active && r.view);
            }
            if (had && !any && !t->done)
                emptied.push_back(t);
        }
    }

    void finishEmptied(const std::vector<std::shared_ptr<Transaction>>& emptied) {
        for (const auto& t : emptied) {
            t->done = true;
            std::erase(transactions, t);
            if (t->completion) {
                auto completion = t->completion;
                platform::Scheduler::shared().schedule(0, [completion] { completion(false); },
                                                       platform::RunLoopMode::Common);
            }
        }
    }

    void commit(std::unique_ptr<Block> block) {
        dropIfStale();
        auto completion = block->completion;
        if (block->didStop) {
            auto didStop = block->didStop;
            const QString id = block->id;
            auto inner = completion;
            completion = [didStop, id, inner](bool finished) {
                if (inner)
                    inner(finished);
                didStop(id, finished);
            };
        }
        if (block->records.empty()) {
            if (completion)
                platform::Scheduler::shared().schedule(0, [completion] { completion(true); },
                                                       platform::RunLoopMode::Common);
            return;
        }
        auto t = std::make_shared<Transaction>();
        const std::int64_t now = platform::Scheduler::shared().nowMs();
        t->startMs = now + std::int64_t(std::llround(block->delay * 1000));
        t->durationMs = std::max<std::int64_t>(1, std::llround(block->duration * 1000));
        t->curve = block->curve;
        t->repeatCount = block->repeatCount;
        t->autoreverse = block->autoreverse;
        t->completion = std::move(completion);
        t->records = std::move(block->records);
        transactions.push_back(t);
        ensureTicking();
    }

    void tick() {
        const std::int64_t now = platform::Scheduler::shared().nowMs();
        std::vector<std::shared_ptr<Transaction>> finished;
        const auto txns = transactions;
        for (const auto& t : txns) {
            if (t->done || now < t->startMs)
                continue;
            const double elapsed = double(now - t->startMs);
            const double cycle = double(t->durationMs);
            const bool endless = std::isinf(t->repeatCount);
            const double cycles = t->repeatCount > 0 ? t->repeatCount : 1;
            const double total = cycle * cycles * (t->autoreverse ? 2 : 1);
            qreal p;
            bool end = false;
            if (!endless && elapsed >= total) {
                end = true;
                p = 1;
            } else {
                const double span = t->autoreverse ? 2 * cycle : cycle;
                double local = std::fmod(elapsed, span);
                if (t->autoreverse && local > cycle)
                    local = span - local;
                p = applyCurve(t->curve, local / cycle);
            }
            for (auto& r : t->records) {
                if (!r.active || !r.view)
                    continue;
                if (end) {
                    r.view->applyAnimatedValue(r.property, r.to);
                    r.view->clearAnimatedValue(r.property);
                } else {
                    r.view->applyAnimatedValue(r.property, detail::interpolate(r.from, r.to, p));
                }
            }
            if (end) {
                t->done = true;
                finished.push_back(t);
            }
        }
        for (const auto& t : finished)
            std::erase(transactions, t);

        std::vector<LayerEntry> stopped;
        for (size_t i = 0; i < layers.size();) {
            LayerEntry& e = layers[i];
            if (!e.view) {
                layers.erase(layers.begin() + long(i));
                continue;
            }
            if (e.frozen || now < e.startMs) {
                ++i;
                continue;
            }
            const double elapsed = double(now - e.startMs) / 1000.0;
            if (!e.started) {
                e.started = true;
                if (e.animation->didStart)
                    e.animation->didStart();
            }
            if (elapsed >= e.animation->activeDuration()) {
                e.animation->apply(e.view, e.animation->progressAt(elapsed));
                if (e.animation->removedOnCompletion) {
                    e.animation->restore(e.view);
                    stopped.push_back(e);
                    layers.erase(layers.begin() + long(i));
                    continue;
                }
                e.frozen = true;
                stopped.push_back(e);
                ++i;
                continue;
            }
            e.animation->apply(e.view, e.animation->progressAt(elapsed));
            ++i;
        }
        if (transactions.empty() && std::all_of(layers.begin(), layers.end(), [](const LayerEntry& e) { return e.frozen; }))
            stopIfIdle2();

        for (const auto& t : finished) {
            if (t->completion)
                t->completion(true);
        }
        for (const auto& e : stopped) {
            if (e.animation->didStop)
                e.animation->didStop(true);
        }
    }

    void stopIfIdle2() {
        if (timer_) {
            platform::Scheduler::shared().cancel(timer_);
            timer_ = 0;
        }
    }

    void removeLayer(View* view, const QString& key, bool all) {
        std::vector<LayerEntry> removed;
        for (size_t i = 0; i < layers.size();) {
            if (layers[i].view == view && (all || layers[i].key == key)) {
                removed.push_back(layers[i]);
                layers.erase(layers.begin() + long(i));
            } else {
                ++i;
            }
        }
        for (auto& e : removed) {
            if (e.view)
                e.animation->restore(e.view);
            if (!e.frozen && e.animation->didStop)
                e.animation->didStop(false);
        }
        stopIfIdle();
    }

    void cancelBlocks(View* view, bool callCompletions) {
        std::vector<std::shared_ptr<Transaction>> emptied;
        for (auto& t : transactions) {
            bool had = false, any = false;
            for (auto& r : t->records) {
                if (r.active && r.view == view) {
                    r.active = false;
                    had = true;
                    if (callCompletions) {
                        view->applyAnimatedValue(r.property, r.to);
                        view->clearAnimatedValue(r.property);
                    }
                }
                any = any || (r.active && r.view);
            }
            if (had && !any && !t->done)
                emptied.push_back(t);
        }
        if (callCompletions) {
            finishEmptied(emptied);
        } else {
            // The view is going away: its transactions still end on time for their other holders.
        }
        stopIfIdle();
    }

private:
    platform::TimerId timer_ = 0;
};

}  // namespace

// ---- block animations ----

bool detail::recordAnimatedChange(View* view, int property, const QVariant& from, const QVariant& to) {
    Animator& a = Animator::shared();
    if (!view || a.blocks.empty() || !a.enabled)
        return false;
    Block& b = *a.blocks.back();
    if (b.disabled || b.duration <= 0)
        return false;
    for (auto& r : b.records) {
        if (r.view == view && r.property == property) {
            r.to = to;
            return true;
        }
    }
    a.dropIfStale();
    std::vector<std::shared_ptr<Transaction>> emptied;
    a.takeOver(view, property, emptied);
    a.finishEmptied(emptied);
    b.records.push_back(Record{view, property, from, to, true});
    return true;
}

void detail::forgetView(View* view) {
    Animator& a = Animator::shared();
    a.cancelBlocks(view, false);
    for (size_t i = 0; i < a.layers.size();) {
        if (a.layers[i].view == view || !a.layers[i].view) {
            auto anim = a.layers[i].animation;
            const bool mine = a.layers[i].view == view;
            a.layers.erase(a.layers.begin() + long(i));
            if (anim && mine)
                anim->restore(view);   // takes transition drawings away with the view
        } else {
            ++i;
        }
    }
    for (auto& b : a.blocks)
        std::erase_if(b->records, [view](const Record& r) { return r.view == view; });
}

void animate(double duration, const std::function<void()>& animations, std::function<void(bool)> completion) {
    animate(duration, AnimationOptions{}, animations, std::move(completion));
}

void animate(double duration, const AnimationOptions& options, const std::function<void()>& animations,
             std::function<void(bool)> completion) {
    auto block = std::make_unique<Block>();
    block->duration = duration;
    block->delay = options.delay;
    block->curve = options.curve;
    block->repeatCount = options.repeat ? std::numeric_limits<double>::infinity() : 0;
    block->autoreverse = options.autoreverse;
    block->completion = std::move(completion);
    Animator& a = Animator::shared();
    a.blocks.push_back(std::move(block));
    if (animations)
        animations();
    auto done = std::move(a.blocks.back());
    a.blocks.pop_back();
    a.commit(std::move(done));
}

void performWithoutAnimation(const std::function<void()>& changes) {
    auto block = std::make_unique<Block>();
    block->disabled = true;
    Animator& a = Animator::shared();
    a.blocks.push_back(std::move(block));
    if (changes)
        changes();
    a.blocks.pop_back();
}

void setAnimationsEnabled(bool enabled) { Animator::shared().enabled = enabled; }
bool areAnimationsEnabled() { return Animator::shared().enabled; }

void ViewAnimation::begin(const QString& animationId) {
    auto block = std::make_unique<Block>();
    block->id = animationId;
    Animator::shared().blocks.push_back(std::move(block));
}

static Block* topBlock() {
    auto& blocks = Animator::shared().blocks;
    return blocks.empty() ? nullptr : blocks.back().get();
}

void ViewAnimation::setDuration(double seconds) {
    if (Block* b = topBlock())
        b->duration = seconds;
}
void ViewAnimation::setDelay(double seconds) {
    if (Block* b = topBlock())
        b->delay = seconds;
}
void ViewAnimation::setCurve(AnimationCurve curve) {
    if (Block* b = topBlock())
        b->curve = curve;
}
void ViewAnimation::setRepeatCount(double count) {
    if (Block* b = topBlock())
        b->repeatCount = count;
}
void ViewAnimation::setRepeatAutoreverses(bool autoreverses) {
    if (Block* b = topBlock())
        b->autoreverse = autoreverses;
}
void ViewAnimation::setBeginsFromCurrentState(bool) {}
void ViewAnimation::setDidStop(std::function<void(const QString&, bool)> didStop) {
    if (Block* b = topBlock())
        b->didStop = std::move(didStop);
}
void ViewAnimation::commit() {
    auto& blocks = Animator::shared().blocks;
    if (blocks.empty())
        return;
    auto done = std::move(blocks.back());
    blocks.pop_back();
    Animator::shared().commit(std::move(done));
}

bool isAnimating(const View* view, bool recursive) {
    if (!view)
        return false;
    Animator& a = Animator::shared();
    a.dropIfStale();
    auto matches = [&](const View* v) { return v == view || (recursive && v && v->isDescendantOfView(view)); };
    for (const auto& t : a.transactions) {
        for (const auto& r : t->records) {
            if (r.active && r.view && matches(r.view.data()))
                return true;
        }
    }
    for (const auto& e : a.layers) {
        if (!e.frozen && e.view && matches(e.view.data()))
            return true;
    }
    return false;
}

void cancelAnimations(View* view) {
    if (view)
        Animator::shared().cancelBlocks(view, true);
}

// ---- layer animations ----

Animation::~Animation() = default;

double Animation::activeDuration() const {
    const double d = duration > 0 ? duration : 0.25;
    if (repeatCount >= 1e9 || std::isinf(repeatCount))
        return std::numeric_limits<double>::infinity();
    const double cycles = repeatCount > 0 ? repeatCount : 1;
    return d * cycles * (autoreverses ? 2 : 1);
}

qreal Animation::progressAt(double elapsed) const {
    const double d = duration > 0 ? duration : 0.25;
    if (elapsed >= activeDuration())
        return autoreverses ? applyCurve(timingFunction, 0) : applyCurve(timingFunction, 1);
    const double span = autoreverses ? 2 * d : d;
    double local = std::fmod(std::max(0.0, elapsed), span);
    if (autoreverses && local > d)
        local = span - local;
    return applyCurve(timingFunction, local / d);
}

void Layer::addAnimation(std::shared_ptr<Animation> animation, const QString& key) {
    if (!animation)
        return;
    Animator& a = Animator::shared();
    a.dropIfStale();
    if (!key.isEmpty())
        a.removeLayer(view_, key, false);
    LayerEntry e;
    e.view = view_;
    e.animation = animation;
    e.key = key;
    e.startMs = platform::Scheduler::shared().nowMs() + std::llround(animation->beginTime * 1000);
    animation->started(view_);
    a.layers.push_back(std::move(e));
    a.ensureTicking();
}

void Layer::removeAnimation(const QString& key) { Animator::shared().removeLayer(view_, key, false); }

void Layer::removeAllAnimations() {
    Animator::shared().removeLayer(view_, {}, true);
    Animator::shared().cancelBlocks(view_, true);
}

std::shared_ptr<Animation> Layer::animationForKey(const QString& key) const {
    for (const auto& e : Animator::shared().layers) {
        if (e.view == view_ && e.key == key && !key.isEmpty())
            return e.animation;
    }
    return nullptr;
}

QStringList Layer::animationKeys() const {
    QStringList keys;
    for (const auto& e : Animator::shared().layers) {
        if (e.view == view_ && !e.key.isEmpty())
            keys << e.key;
    }
    return keys;
}

namespace {

using A = View::Animatable;

// Which view property a key path drives, and the presented value for a key-path value.
A propertyForKeyPath(const QString& keyPath) {
    if (keyPath.startsWith(QLatin1String("position")))
        return A::Center;
    if (keyPath.startsWith(QLatin1String("bounds")))
        return A::Bounds;
    if (keyPath == QLatin1String("opacity"))
        return A::Alpha;
    if (keyPath == QLatin1String("backgroundColor"))
        return A::BackgroundColor;
    return A::Transform;
}

QVariant modelValue(View* view, const QString& keyPath) {
    if (keyPath == QLatin1String("position"))
        return view->center();
    if (keyPath == QLatin1String("position.x"))
        return view->center().x();
    if (keyPath == QLatin1String("position.y"))
        return view->center().y();
    if (keyPath == QLatin1String("bounds"))
        return view->bounds();
    if (keyPath == QLatin1String("bounds.size"))
        return view->bounds().size();
    if (keyPath == QLatin1String("opacity"))
        return view->alpha();
    if (keyPath == QLatin1String("backgroundColor"))
        return view->backgroundColor();
    if (keyPath == QLatin1String("transform"))
        return view->transform();
    const Decomposed d = decompose(view->transform());
    if (keyPath.startsWith(QLatin1String("transform.rotation")))
        return d.angle;
    if (keyPath == QLatin1String("transform.scale") || keyPath == QLatin1String("transform.scale.x"))
        return d.sx;
    if (keyPath == QLatin1String("transform.scale.y"))
        return d.sy;
    if (keyPath == QLatin1String("transform.translation.x"))
        return d.dx;
    if (keyPath == QLatin1String("transform.translation.y"))
        return d.dy;
    return {};
}

void present(View* view, const QString& keyPath, const QVariant& value) {
    const A prop = propertyForKeyPath(keyPath);
    QVariant v = value;
    if (keyPath == QLatin1String("position.x"))
        v = QPointF(value.toDouble(), view->center().y());
    else if (keyPath == QLatin1String("position.y"))
        v = QPointF(view->center().x(), value.toDouble());
    else if (keyPath == QLatin1String("bounds.size"))
        v = QRectF(view->bounds().topLeft(), value.toSizeF());
    else if (prop == A::Transform && keyPath != QLatin1String("transform")) {
        Decomposed d = decompose(view->transform());
        const qreal x = value.toDouble();
        if (keyPath.startsWith(QLatin1String("transform.rotation")))
            d.angle = x;
        else if (keyPath == QLatin1String("transform.scale"))
            d.sx = d.sy = x;
        else if (keyPath == QLatin1String("transform.scale.x"))
            d.sx = x;
        else if (keyPath == QLatin1String("transform.scale.y"))
            d.sy = x;
        else if (keyPath == QLatin1String("transform.translation.x"))
            d.dx = x;
        else if (keyPath == QLatin1String("transform.translation.y"))
            d.dy = x;
        v = compose(d);
    }
    view->applyAnimatedValue(int(prop), v);
}

QVariant addValues(const QVariant& a, const QVariant& b) {
    if (a.metaType().id() == QMetaType::QPointF)
        return a.toPointF() + b.toPointF();
    if (a.metaType().id() == QMetaType::QTransform)
        return a.value<QTransform>() * b.value<QTransform>();
    return a.toDouble() + b.toDouble();
}

}  // namespace

std::shared_ptr<BasicAnimation> BasicAnimation::animationWithKeyPath(const QString& keyPath) {
    auto a = std::make_shared<BasicAnimation>();
    a->keyPath = keyPath;
    return a;
}

void BasicAnimation::apply(View* view, qreal t) {
    const QVariant model = modelValue(view, keyPath);
    const QVariant from = fromValue.isValid() ? fromValue : model;
    QVariant to = toValue;
    if (!to.isValid())
        to = byValue.isValid() ? addValues(from, byValue) : model;
    // Numbers interpolate as numbers even for transform key paths (a rotation past a half turn must turn).
    QVariant v;
    if (from.metaType().id() != QMetaType::QTransform && to.metaType().id() != QMetaType::QTransform &&
        from.canConvert<double>() && to.canConvert<double>() && from.metaType().id() != QMetaType::QPointF &&
        from.metaType().id() != QMetaType::QRectF && from.metaType().id() != QMetaType::QSizeF &&
        from.metaType().id() != QMetaType::QColor)
        v = lerp(from.toDouble(), to.toDouble(), t);
    else
        v = detail::interpolate(from, to, t);
    present(view, keyPath, v);
}

void BasicAnimation::restore(View* view) { view->clearAnimatedValue(int(propertyForKeyPath(keyPath))); }

std::shared_ptr<KeyframeAnimation> KeyframeAnimation::animationWithKeyPath(const QString& keyPath) {
    auto a = std::make_shared<KeyframeAnimation>();
    a->keyPath = keyPath;
    return a;
}

void KeyframeAnimation::apply(View* view, qreal t) {
    t = std::clamp<qreal>(t, 0, 1);
    if (!path.isEmpty() && keyPath.startsWith(QLatin1String("position"))) {
        const qreal pct = path.percentAtLength(path.length() * t);
        view->applyAnimatedValue(int(A::Center), path.pointAtPercent(pct));
        if (rotationMode == QLatin1String("auto") || rotationMode == QLatin1String("autoReverse")) {
            qreal angle = -qDegreesToRadians(path.angleAtPercent(pct));
            if (rotationMode == QLatin1String("autoReverse"))
                angle += M_PI;
            view->applyAnimatedValue(int(A::Transform), makeRotation(angle));
        }
        return;
    }
    if (values.isEmpty())
        return;
    if (values.size() == 1) {
        present(view, keyPath, values.first());
        return;
    }
    const int n = int(values.size());
    QList<qreal> times = keyTimes;
    if (times.size() != n) {
        times.clear();
        for (int i = 0; i < n; ++i)
            times << qreal(i) / (n - 1);
    }
    int seg = 0;
    while (seg < n - 2 && t > times[seg + 1])
        ++seg;
    const qreal span = times[seg + 1] - times[seg];
    const qreal local = span > 0 ? std::clamp<qreal>((t - times[seg]) / span, 0, 1) : 1;
    const QVariant& a = values[seg];
    const QVariant& b = values[seg + 1];
    QVariant v;
    if (a.metaType().id() == QMetaType::Double || a.metaType().id() == QMetaType::Int ||
        a.metaType().id() == QMetaType::Float)
        v = lerp(a.toDouble(), b.toDouble(), local);
    else
        v = detail::interpolate(a, b, local);
    present(view, keyPath, v);
}

void KeyframeAnimation::restore(View* view) {
    view->clearAnimatedValue(int(propertyForKeyPath(keyPath)));
    if (!path.isEmpty() && !rotationMode.isEmpty())
        view->clearAnimatedValue(int(A::Transform));
}

void AnimationGroup::apply(View* view, qreal t) {
    const double total = duration > 0 ? duration : 0.25;
    const double at = t * total;
    for (auto& a : animations) {
        if (!a)
            continue;
        const double local = at - a->beginTime;
        if (local < 0)
            continue;
        a->apply(view, a->progressAt(std::min(local, a->activeDuration())));
    }
}

void AnimationGroup::restore(View* view) {
    for (auto& a : animations) {
        if (a)
            a->restore(view);
    }
}

void AnimationGroup::started(View* view) {
    for (auto& a : animations) {
        if (a)
            a->started(view);
    }
}

// ---- transitions ----

namespace {

// Drawn in place of a view while a transition runs: the old look going, the new look coming. Its parent
// item or the scene may delete it before the transition ends (a window closed during one): it then tells
// the transition, which must not delete it again.
class TransitionItem : public QGraphicsItem {
public:
    TransitionItem(QImage oldLook, QRectF rect, QString type, QString subtype, std::function<void()> gone)
        : old_(std::move(oldLook)), rect_(rect), type_(std::move(type)), subtype_(std::move(subtype)),
          gone_(std::move(gone)) {}
    ~TransitionItem() override {
        if (gone_)
            gone_();
    }
    void forgetOwner() { gone_ = nullptr; }

    QRectF boundingRect() const override { return rect_; }
    void setNewLook(QImage img) { new_ = std::move(img); }
    void setProgress(qreal t) {
        t_ = t;
        update();
    }

    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override {
        const QRectF r = rect_;
        const qreal t = std::clamp<qreal>(t_, 0, 1);
        const qreal w = r.width(), h = r.height();
        auto draw = [&](const QImage& img, const QRectF& at, qreal opacity = 1.0) {
            if (img.isNull())
                return;
            p->save();
            p->setOpacity(p->opacity() * opacity);
            p->drawImage(at, img);
            p->restore();
        };
        // Direction the new look comes from.
        QPointF dir(-1, 0);
        if (subtype_ == QLatin1String("fromRight"))
            dir = QPointF(1, 0);
        else if (subtype_ == QLatin1String("fromTop"))
            dir = QPointF(0, -1);
        else if (subtype_ == QLatin1String("fromBottom"))
            dir = QPointF(0, 1);
        const QPointF span(dir.x() * w, dir.y() * h);

        p->save();
        p->setClipRect(r);
        if (type_ == QLatin1String("push") || type_ == QLatin1String("cube")) {
            draw(old_, r.translated(-span * t));
            draw(new_, r.translated(span * (1 - t)));
        } else if (type_ == QLatin1String("moveIn")) {
            draw(old_, r);
            draw(new_, r.translated(span * (1 - t)));
        } else if (type_ == QLatin1String("reveal")) {
            draw(new_, r);
            draw(old_, r.translated(-span * t));
        } else if (type_ == QLatin1String("oglFlip")) {
            const bool first = t < 0.5;
            const qreal k = first ? 1 - t * 2 : (t - 0.5) * 2;
            QRectF at(r.center().x() - w * k / 2, r.y(), w * k, h);
            draw(first ? old_ : new_, at);
        } else if (type_ == QLatin1String("pageCurl")) {
            draw(new_, r);
            p->save();
            p->setClipRect(QRectF(r.x(), r.y(), w, h * (1 - t)));
            draw(old_, r);
            p->restore();
        } else if (type_ == QLatin1String("pageUnCurl")) {
            draw(old_, r);
            p->save();
            p->setClipRect(QRectF(r.x(), r.y(), w, h * t));
            draw(new_, r);
            p->restore();
        } else if (type_ == QLatin1String("suckEffect")) {
            draw(new_, r);
            const qreal k = 1 - t;
            draw(old_, QRectF(r.x(), r.bottom() - h * k, w * k, h * k), k);
        } else if (type_ == QLatin1String("rippleEffect") || type_ == QLatin1String("cameraIrisHollowOpen")) {
            // A reveal by a widening circle with rings running ahead of it, from the subtype's edge
            // (the centre when none).
            QPointF origin = r.center();
            if (!subtype_.isEmpty())
                origin = r.center() + QPointF(dir.x() * w / 2, dir.y() * h / 2);
            const qreal maxR = std::hypot(std::max(origin.x() - r.left(), r.right() - origin.x()),
                                          std::max(origin.y() - r.top(), r.bottom() - origin.y()));
            const qreal radius = maxR * t;
            draw(new_, r);
            QPainterPath outside;
            outside.addRect(r);
            QPainterPath circle;
            circle.addEllipse(origin, radius, radius);
            p->save();
            p->setClipPath(outside.subtracted(circle));
            draw(old_, r);
            p->restore();
            if (type_ == QLatin1String("rippleEffect")) {
                p->save();
                p->setRenderHint(QPainter::Antialiasing, true);
                for (int i = 0; i < 3; ++i) {
                    const qreal rr = radius + i * 9;
                    QColor c(255, 255, 255, int(90 * (1 - t) / (i + 1)));
                    p->setPen(QPen(c, 3 - i));
                    p->setBrush(Qt::NoBrush);
                    p->drawEllipse(origin, rr, rr);
                }
                p->restore();
            }
        } else {   // fade
            draw(old_, r, 1 - t);
            draw(new_, r, t);
        }
        p->restore();
    }

private:
    QImage old_;
    QImage new_;
    QRectF rect_;
    QString type_;
    QString subtype_;
    std::function<void()> gone_;
    qreal t_ = 0;
};

}  // namespace

struct Transition::State {
    QImage oldLook;
    TransitionItem* item = nullptr;   // owned by the scene (a sibling above the view) or by us
    bool captured = false;
};

std::shared_ptr<Transition> Transition::animation() { return std::make_shared<Transition>(); }

void Transition::started(View* view) {
    state_ = std::make_shared<State>();
    // The look the screen last showed, before this turn's changes; without a shown frame (offscreen
    // tests that never paint) the look as it is now.
    if (Window* w = view->window())
        state_->oldLook = w->lastShownImage(view);
    if (state_->oldLook.isNull())
        state_->oldLook = snapshotView(view, 2.0);
}

void Transition::apply(View* view, qreal t) {
    if (!state_)
        started(view);
    if (!state_->item) {
        QImage newLook = snapshotView(view, 2.0);
        std::weak_ptr<State> owner = state_;
        state_->item = new TransitionItem(state_->oldLook, view->bounds(), type, subtype, [owner] {
            if (auto state = owner.lock())
                state->item = nullptr;
        });
        state_->item->setNewLook(std::move(newLook));
        // The item stands where the view is drawn, one step above it, and the view hides meanwhile.
        QGraphicsItem* parent = view->parentItem();
        if (parent)
            state_->item->setParentItem(parent);
        else if (view->scene())
            view->scene()->addItem(state_->item);
        state_->item->setZValue(view->zValue() + 0.5);
        state_->item->setTransform(parent ? view->itemTransform(parent) : view->sceneTransform());
        view->QGraphicsItem::setVisible(false);
    }
    state_->item->setProgress(t);
}

void Transition::restore(View* view) {
    if (!state_)
        return;
    if (state_->item) {
        state_->item->forgetOwner();
        delete state_->item;
        state_->item = nullptr;
    }
    if (view)
        view->QGraphicsItem::setVisible(!view->isHidden());
    state_.reset();
}

void transitionWithView(View* view, double duration, const AnimationOptions& options,
                        const std::function<void()>& animations, std::function<void(bool)> completion) {
    const ViewTransition transition = options.transition;
    if (!view || transition == ViewTransition::None) {
        animate(duration, options, animations, std::move(completion));
        return;
    }
    auto t = Transition::animation();
    t->duration = duration;
    t->timingFunction = options.curve;
    switch (transition) {
    case ViewTransition::FlipFromLeft:
        t->type = QStringLiteral("oglFlip");
        t->subtype = QStringLiteral("fromLeft");
        break;
    case ViewTransition::FlipFromRight:
        t->type = QStringLiteral("oglFlip");
        t->subtype = QStringLiteral("fromRight");
        break;
    case ViewTransition::CurlUp:
        t->type = QStringLiteral("pageCurl");
        break;
    case ViewTransition::CurlDown:
        t->type = QStringLiteral("pageUnCurl");
        break;
    case ViewTransition::CrossDissolve:
    case ViewTransition::None:
        t->type = QStringLiteral("fade");
        break;
    }
    if (completion)
        t->didStop = std::move(completion);
    if (duration <= 0 || !areAnimationsEnabled()) {
        if (animations)
            animations();
        if (t->didStop) {
            auto done = t->didStop;
            platform::Scheduler::shared().schedule(0, [done] { done(true); }, platform::RunLoopMode::Common);
        }
        return;
    }
    view->layer()->addAnimation(t, QStringLiteral("transition"));
    if (animations)
        performWithoutAnimation(animations);
}

}  // namespace ui
