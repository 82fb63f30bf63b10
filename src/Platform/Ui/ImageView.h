#pragma once

#include "Platform/Core/Scheduler.h"
#include "Platform/Ui/View.h"

#include <QList>

namespace ui {

// How a view fits its picture into its bounds.
enum class ContentMode {
    ScaleToFill,
    ScaleAspectFit,
    ScaleAspectFill,
    Redraw,
    Center,
    Top,
    Bottom,
    Left,
    Right,
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight,
};

// Where a picture of size `image` stands in `bounds` under the mode.
QRectF contentRectFor(ContentMode mode, const QSizeF& image, const QRectF& bounds);

// Shows a picture, or the highlighted one while highlighted, or a frame animation. Takes no touches until
// told to. Frame animations run on the scheduler's common mode, so a scroll does not stop them.
class ImageView : public View {
    Q_OBJECT

public:
    explicit ImageView(const QRectF& frame = QRectF());
    // Sized to the picture, at the origin.
    explicit ImageView(const Image& image);
    ~ImageView() override;

    Image image() const { return image_; }
    void setImage(const Image& image);
    Image highlightedImage() const { return highlightedImage_; }
    void setHighlightedImage(const Image& image);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);

    // Default: scale to fill (a stretchable picture stretches its middle).
    ContentMode contentMode() const { return contentMode_; }
    void setContentMode(ContentMode mode);

    // Frame animation: the pictures in turn over animationDuration seconds (0: 1/30 s per picture),
    // animationRepeatCount times (0: until stopped). While it runs the frames replace the picture; when
    // it ends or stops, the picture shows again.
    QList<Image> animationImages() const { return animationImages_; }
    void setAnimationImages(const QList<Image>& images);
    double animationDuration() const { return animationDuration_; }
    void setAnimationDuration(double seconds);
    int animationRepeatCount() const { return animationRepeatCount_; }
    void setAnimationRepeatCount(int count);
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }
    // The picture shown now (a frame while animating; absent when none).
    Image displayedImage() const;
    int currentAnimationFrame() const { return frame_; }

    QSizeF sizeThatFits(const QSizeF& size) const override;

protected:
    void drawRect(QPainter* painter, const QRectF& rect) override;

private:
    void tick();
    std::int64_t frameIntervalMs() const;

    Image image_;
    Image highlightedImage_;
    bool highlighted_ = false;
    ContentMode contentMode_ = ContentMode::ScaleToFill;
    QList<Image> animationImages_;
    double animationDuration_ = 0;
    int animationRepeatCount_ = 0;
    bool animating_ = false;
    int frame_ = 0;
    std::int64_t animationStartMs_ = 0;
    platform::Timer timer_;
};

}  // namespace ui
