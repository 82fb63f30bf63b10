#pragma once

#include <QImage>
#include <QString>

#include <functional>
#include <optional>

namespace media {

// The phone's photo album: saved pictures become PNG files in a folder of the sandbox home
// (Media/DCIM). Main thread only; the file is written on a worker thread.
class PhotoAlbum {
public:
    struct Result {
        QString path;                  // the file written; empty on failure
        std::optional<QString> error;  // why saving failed; absent on success
        bool ok() const { return !error.has_value(); }
    };
    using Completion = std::function<void(const Result&)>;

    // Folder the album keeps its pictures in.
    static QString albumPath();
    // Points the album elsewhere (tests); an empty path returns to the sandbox folder.
    static void setAlbumPath(const QString& path);

    // Writes image as the next IMG_nnnn.PNG of the album. completion runs on the main thread in a later
    // event-loop turn, also when the image is null or the folder cannot be written.
    static void saveImage(const QImage& image, Completion completion);
};

}  // namespace media
