#include "Platform/Engine2D/GLView.h"

#include <QPainter>

#include "Platform/Core/TextMeasure.h"
#include "Platform/Engine2D/Director.h"
#include "Platform/Engine2D/Node.h"

namespace engine2d {

GLView::GLView(const QRectF& frame, PixelFormat pixelFormat, int depthFormat, bool preserveBackbuffer,
               void* sharegroup, bool multiSampling, int numberOfSamples)
    : ui::View(frame),
      pixelFormat_(pixelFormat),
      depthFormat_(depthFormat),
      preserveBackbuffer_(preserveBackbuffer),
      sharegroup_(sharegroup),
      multiSampling_(multiSampling),
      numberOfSamples_(numberOfSamples) {
    setBackgroundColor(Qt::black);
}

GLView::~GLView() = default;

void GLView::drawRect(QPainter* painter, const QRectF& rect) {
    (void)rect;
    const auto director = director_.lock();
    if (!director) return;
    const QSizeF size = bounds().size();
    if (const auto scene = director->runningScene()) {
        painter->save();
        painter->setClipRect(bounds());
        painter->translate(0, size.height());
        painter->scale(1, -1);
        scene->visit(painter);
        painter->restore();
    }
    if (director->isDisplayStats()) {
        painter->save();
        painter->setFont(platform::text::systemFont(10));
        painter->setPen(Qt::white);
        painter->drawText(QRectF(2, size.height() - 16, 100, 14), Qt::AlignLeft | Qt::AlignVCenter,
                          QString::number(director->framesPerSecond(), 'f', 1));
        painter->restore();
    }
}

void GLView::dispatch(const ui::TouchSet& touches, TouchDispatcher::Phase phase) {
    const auto director = director_.lock();
    QList<Touch*> list;
    QList<std::shared_ptr<Touch>> held;
    for (const ui::Touch* t : touches) {
        auto& touch = touches_[t];
        if (!touch) touch = std::make_shared<Touch>();
        touch->setLocation(t->locationInView(this));
        // A new touch has no earlier place: its previous location is where it began.
        if (phase == TouchDispatcher::Phase::Began) touch->setLocation(t->locationInView(this));
        list.append(touch.get());
        held.append(touch);   // kept for the receivers after an ended touch leaves the table
        if (phase == TouchDispatcher::Phase::Ended || phase == TouchDispatcher::Phase::Cancelled)
            touches_.remove(t);
    }
    if (director) director->touchDispatcher().touches(list, phase);
}

void GLView::touchesBegan(const ui::TouchSet& touches, ui::Event* event) {
    (void)event;
    dispatch(touches, TouchDispatcher::Phase::Began);
}

void GLView::touchesMoved(const ui::TouchSet& touches, ui::Event* event) {
    (void)event;
    dispatch(touches, TouchDispatcher::Phase::Moved);
}

void GLView::touchesEnded(const ui::TouchSet& touches, ui::Event* event) {
    (void)event;
    dispatch(touches, TouchDispatcher::Phase::Ended);
}

void GLView::touchesCancelled(const ui::TouchSet& touches, ui::Event* event) {
    (void)event;
    dispatch(touches, TouchDispatcher::Phase::Cancelled);
}

}  // namespace engine2d
