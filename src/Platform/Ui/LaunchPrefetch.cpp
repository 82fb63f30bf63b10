#include "Platform/Ui/LaunchPrefetch.h"

#include <fontconfig/fontconfig.h>

namespace ui {

LaunchPrefetch::LaunchPrefetch(const QString& launchImagePath) {
    // Qt's font database loads the configuration through the same call on first use of a font and then
    // finds it loaded. Should it ask first, fontconfig loads a second one and keeps whichever is ready
    // first (it installs the configuration atomically): the same files, so the same fonts either way.
    fonts_ = std::async(std::launch::async, [] { FcInit(); });
    if (!launchImagePath.isEmpty())
        image_ = std::async(std::launch::async, [launchImagePath] { return Image::decodedPng(launchImagePath); });
}

LaunchPrefetch::~LaunchPrefetch() {
    if (image_.valid())
        image_.wait();
    if (fonts_.valid())
        fonts_.wait();
}

Image LaunchPrefetch::takeLaunchImage() {
    return image_.valid() ? image_.get() : Image();
}

}  // namespace ui
