#pragma once

#include <QHash>

#include <memory>

#include "Platform/Engine2D/Touch.h"
#include "Platform/Ui/View.h"

namespace engine2d {

class Director;

// The engine's view: a kit view that paints the director's running scene with QPainter and hands the
// kit's touches on it to the director's touch dispatcher.
//
// The surface settings (colour format, depth buffer, back-buffer preservation, share group,
// multisampling) describe a GL surface. This view has none: it paints in the kit's scene at the window's
// scale, so the settings are kept as given and honoured by nothing (the scene shows in full colour;
// nothing of a 2D game needs depth).
class GLView : public ui::View {
    Q_OBJECT

public:
    enum class PixelFormat { RGB565, RGBA8 };

    explicit GLView(const QRectF& frame, PixelFormat pixelFormat = PixelFormat::RGB565, int depthFormat = 0,
                    bool preserveBackbuffer = false, void* sharegroup = nullptr, bool multiSampling = false,
                    int numberOfSamples = 0);
    ~GLView() override;

    PixelFormat pixelFormat() const { return pixelFormat_; }
    int depthFormat() const { return depthFormat_; }
    bool isPreserveBackbuffer() const { return preserveBackbuffer_; }
    void* sharegroup() const { return sharegroup_; }
    bool isMultiSampling() const { return multiSampling_; }
    int numberOfSamples() const { return numberOfSamples_; }
    bool isMultipleTouchEnabled() const { return multipleTouch_; }
    void setMultipleTouchEnabled(bool enabled) { multipleTouch_ = enabled; }

    void touchesBegan(const ui::TouchSet& touches, ui::Event* event) override;
    void touchesMoved(const ui::TouchSet& touches, ui::Event* event) override;
    void touchesEnded(const ui::TouchSet& touches, ui::Event* event) override;
    void touchesCancelled(const ui::TouchSet& touches, ui::Event* event) override;

protected:
    void drawRect(QPainter* painter, const QRectF& rect) override;

private:
    friend class Director;
    void setDirector(std::weak_ptr<Director> director) { director_ = std::move(director); }
    void dispatch(const ui::TouchSet& touches, TouchDispatcher::Phase phase);

    std::weak_ptr<Director> director_;
    QHash<const ui::Touch*, std::shared_ptr<Touch>> touches_;
    PixelFormat pixelFormat_;
    int depthFormat_;
    bool preserveBackbuffer_;
    void* sharegroup_;
    bool multiSampling_;
    int numberOfSamples_;
    bool multipleTouch_ = false;
};

}  // namespace engine2d
