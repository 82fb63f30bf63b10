#pragma once

#include <QImage>

// A record shown with an icon. The screens that load icons fill both fields; until then the image is null
// and iconLoaded is false.
class ThumbnailEntry {
public:
    virtual ~ThumbnailEntry() = default;

    void setImage(const QImage& value) { image = value; }
    void setIconLoaded(bool value) { iconLoaded = value; }

    QImage image;
    bool iconLoaded = false;
};
