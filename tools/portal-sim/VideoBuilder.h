#pragma once

#include <QByteArray>

namespace portalsim {

// Small Motion-JPEG AVI films for the video player, made without any encoder: every frame is a JPEG that
// QImage writes, wrapped in a RIFF/AVI file with one video stream and an index. The same number and
// length give the same bytes.
struct VideoShape {
    int number = 1;   // picks the colours
    int seconds = 2;  // length of the film
    int width = 320;
    int height = 240;
    int framesPerSecond = 10;
};

// Empty when the shape is out of range (size or length not positive, or a frame cannot be encoded).
QByteArray buildMotionJpegAvi(const VideoShape& shape);

}  // namespace portalsim
