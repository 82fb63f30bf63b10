#pragma once

#include <QString>

#include <future>

#include "Platform/Ui/Image.h"

namespace ui {

// Work the first frame waits for that needs no application object, started on worker threads at the top
// of main so that it runs while Qt and the window come up: the launch picture, decoded, and the font
// configuration the status strip's text needs (reading it is most of what the first text costs). The
// main thread later takes what is ready, or does the work itself should the fast way not apply.
class LaunchPrefetch {
public:
    // launchImagePath: the PNG the launch shows; empty for none.
    explicit LaunchPrefetch(const QString& launchImagePath);
    // Waits for the workers.
    ~LaunchPrefetch();
    LaunchPrefetch(const LaunchPrefetch&) = delete;
    LaunchPrefetch& operator=(const LaunchPrefetch&) = delete;

    // The launch picture, waiting for it if need be; absent when it could not be read the fast way
    // (decodePng). Once; later calls give an absent picture.
    Image takeLaunchImage();
    // Waits until the font configuration is read (at once when it is).
    void waitForFonts();

    // A PNG file with the pixels Image::fromFile gives, read by libpng alone and stored in the form the
    // screen draws (opaque or premultiplied), so that its first draw copies nothing. It touches no Qt
    // plug-in or application state: any thread may call it, before the application object exists too.
    // Absent for what it cannot read exactly as fromFile does (not a PNG, 16 bits a channel, a colour
    // space of its own): read those with fromFile.
    static Image decodePng(const QString& path);

private:
    std::future<Image> image_;
    std::future<void> fonts_;
};

}  // namespace ui
