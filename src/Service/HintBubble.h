#pragma once

#include <QImage>
#include <QList>
#include <QMap>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>

#include "Platform/Core/Scheduler.h"

// A picture registered for a toast type, with the caps it stretches around.
struct HintBubbleImage {
    QImage image;
    int leftCapWidth = 0;
    int topCapHeight = 0;
};

// How a toast shows: duration, gravity, free position, and pictures per type.
class HintBubbleSettings {
public:
    static constexpr int kGravityTop = 1000001;
    static constexpr int kGravityBottom = 1000002;
    static constexpr int kGravityCenter = 1000003;
    // The plain toast type (the type changes nothing in how a toast shows).
    static constexpr int kTypePlain = -99996;

    // Made on first use with gravity centre and 1000 ms.
    static HintBubbleSettings& getSharedSettings();

    int duration = 1000;  // milliseconds
    int gravity = kGravityCenter;
    QPointF postition;  // the centre when the gravity is none of the three

    const QMap<QString, HintBubbleImage>& images() const { return images_; }
    void setImage(const HintBubbleImage& image, int type);

private:
    QMap<QString, HintBubbleImage> images_;  // by type number in decimal text
};

// The on-screen view of a toast, built by the UI layer. Destroying it removes it from the window.
class HintBubbleView {
public:
    virtual ~HintBubbleView() = default;
    // Fully transparent and hidden; stays in the window.
    virtual void hide() = 0;
};

// A short message that shows for a while and goes away. Toasts show one at a time from one process-wide
// queue; a toast whose text is already queued or on screen is dropped. Main thread only.
class HintBubble : public std::enable_shared_from_this<HintBubble> {
public:
    enum class Sender { Timer, View };

    // Status-bar orientations the placement knows.
    static constexpr int kOrientationPortrait = 1;
    static constexpr int kOrientationUpsideDown = 2;
    static constexpr int kOrientationLandscapeRight = 3;
    static constexpr int kOrientationLandscapeLeft = 4;

    // Geometry of the view: the text is measured in the 14-point system font within kMaxTextSize; the
    // label is kLabelPadding wider and taller, the button around it kButtonPadding.
    static constexpr int kFontPointSize = 14;
    static constexpr QSizeF kMaxTextSize{280, 60};
    static constexpr int kLabelPadding = 5;
    static constexpr int kButtonPadding = 20;

    struct Placement {
        QPointF center;
        int rotationDegrees = 0;  // of the view, clockwise
    };

    static std::shared_ptr<HintBubble> makeText(const QString& text);

    // Change this toast's own settings (a copy of the shared ones made on the first change); chainable.
    HintBubble& setDuration(int milliseconds);
    HintBubble& setGravity(int gravity);
    HintBubble& setGravity(int gravity, int offsetLeft, int offsetTop);
    HintBubble& setPostion(const QPointF& point);

    // Shows the toast now, or queues it behind the one on screen.
    void show();
    void show(int type);
    QString whatToShow() const { return text_; }

    // Ends the toast. From the view (a touch) it only hides it: the toast keeps its place until the timer.
    void hideToast(Sender sender);
    // Removes the view and the toast from the queue, then shows the next one.
    void removeToast();

    const QString& text() const { return text_; }
    const HintBubbleSettings& settings() const;
    int offsetLeft() const { return offsetLeft_; }
    int offsetTop() const { return offsetTop_; }
    bool isOnScreen() const { return onScreen_; }

    // Where the view stands in a window of that size under the status-bar orientation.
    Placement placement(const QSizeF& windowSize, int orientation) const;

    // The queue, first the toast on screen.
    static QList<std::shared_ptr<HintBubble>> queue();

    ~HintBubble();
    HintBubble(const HintBubble&) = delete;
    HintBubble& operator=(const HintBubble&) = delete;

private:
    explicit HintBubble(QString text) : text_(std::move(text)) {}
    HintBubbleSettings& ownSettings();

    QString text_;
    std::optional<HintBubbleSettings> settings_;
    int offsetLeft_ = 0;
    int offsetTop_ = 0;
    bool onScreen_ = false;
    std::unique_ptr<HintBubbleView> view_;
    platform::Timer timer_;
};

// A toast at the bottom.
void showToast(const QString& text, int milliseconds);
void showToastWithGravity(const QString& text, int milliseconds, int gravity);
