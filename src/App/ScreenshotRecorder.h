#pragma once

#include <QString>

#include <cstdint>

#include "Platform/Core/Scheduler.h"

namespace ui {
class Window;
}

// Writes what the window shows into a folder, so a run without a display can be looked at: a picture
// every few seconds and one shortly after each change of screen (root, tab, pushed or presented screen,
// saver, alert). Files are numbered "0001-<reason>.png"; "latest.png" is always the newest. Main thread.
class ScreenshotRecorder {
public:
    static constexpr std::int64_t kPollMs = 500;
    static constexpr std::int64_t kSettleMs = 800;   // lets a transition end before the picture
    static constexpr int kMaxNumbered = 500;

    ScreenshotRecorder(ui::Window* window, QString folder, std::int64_t periodMs = 5000);
    ~ScreenshotRecorder();

    void start();
    // Writes one picture now; answers its path (empty when it could not be written).
    QString capture(const QString& reason);

    // A text that changes whenever the visible screen does.
    static QString screenSignature(ui::Window* window);

private:
    void poll();

    ui::Window* window_;
    QString folder_;
    std::int64_t periodMs_;
    int count_ = 0;
    QString lastSignature_;
    std::int64_t lastPeriodicMs_ = 0;
    platform::Timer pollTimer_;
    platform::Timer settleTimer_;
};
