#include "VideoBuilder.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QtEndian>

namespace portalsim {

namespace {

constexpr quint32 kHasIndex = 0x10;  // AVIF_HASINDEX
constexpr quint32 kKeyFrame = 0x10;  // AVIIF_KEYFRAME

// Little-endian RIFF writing.
class RiffWriter {
public:
    void fourcc(const char* code) { data_.append(code, 4); }
    void u32(quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        data_.append(b, 4);
    }
    void u16(quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        data_.append(b, 2);
    }
    // Starts a chunk (or a LIST with its type) and returns where its size goes.
    qsizetype begin(const char* code, const char* listType = nullptr) {
        fourcc(code);
        const qsizetype at = data_.size();
        u32(0);
        if (listType) fourcc(listType);
        return at;
    }
    // Writes the chunk's size and pads the chunk to an even length, as RIFF wants.
    void end(qsizetype sizeAt) {
        const quint32 size = quint32(data_.size() - sizeAt - 4);
        qToLittleEndian(size, data_.data() + sizeAt);
        if (data_.size() % 2) data_.append('\0');
    }
    void bytes(const QByteArray& b) { data_.append(b); }
    qsizetype size() const { return data_.size(); }
    QByteArray take() { return std::move(data_); }

private:
    QByteArray data_;
};

// A frame: a colour that turns with time, a bar that sweeps across, and a block that marks the frame
// number in binary, so each frame differs from the next.
QImage frame(const VideoShape& shape, int index, int count) {
    QImage image(shape.width, shape.height, QImage::Format_RGB32);
    const int hue = (shape.number * 67 + index * 360 / qMax(1, count)) % 360;
    image.fill(QColor::fromHsv(hue, 160, 220));
    QPainter p(&image);
    const int barWidth = qMax(4, shape.width / 10);
    const int x = (shape.width - barWidth) * index / qMax(1, count - 1);
    p.fillRect(x, 0, barWidth, shape.height, QColor::fromHsv((hue + 180) % 360, 200, 120));
    const int cell = qMax(4, shape.height / 16);
    for (int bit = 0; bit < 8; ++bit) {
        p.fillRect(cell + bit * cell * 2, shape.height - cell * 2, cell, cell,
                   (index >> bit) & 1 ? Qt::white : Qt::black);
    }
    return image;
}

QByteArray jpeg(const QImage& image) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPEG", 80)) return {};
    return out;
}

}  // namespace

QByteArray buildMotionJpegAvi(const VideoShape& shape) {
    if (shape.width <= 0 || shape.height <= 0 || shape.seconds <= 0 || shape.framesPerSecond <= 0) return {};
    const int count = shape.seconds * shape.framesPerSecond;
    QList<QByteArray> frames;
    frames.reserve(count);
    quint32 largest = 0;
    for (int i = 0; i < count; ++i) {
        QByteArray f = jpeg(frame(shape, i, count));
        if (f.isEmpty()) return {};
        largest = qMax(largest, quint32(f.size()));
        frames.append(std::move(f));
    }
    const quint32 microsPerFrame = quint32(1000000 / shape.framesPerSecond);
    const quint32 w = quint32(shape.width);
    const quint32 h = quint32(shape.height);

    RiffWriter out;
    const qsizetype riff = out.begin("RIFF", "AVI ");
    const qsizetype hdrl = out.begin("LIST", "hdrl");

    const qsizetype avih = out.begin("avih");
    out.u32(microsPerFrame);
    out.u32(largest * quint32(shape.framesPerSecond));  // max bytes per second
    out.u32(0);                                        // padding granularity
    out.u32(kHasIndex);
    out.u32(quint32(count));
    out.u32(0);  // initial frames
    out.u32(1);  // streams
    out.u32(largest);
    out.u32(w);
    out.u32(h);
    for (int i = 0; i < 4; ++i) out.u32(0);
    out.end(avih);

    const qsizetype strl = out.begin("LIST", "strl");
    const qsizetype strh = out.begin("strh");
    out.fourcc("vids");
    out.fourcc("MJPG");
    out.u32(0);                              // flags
    out.u16(0);                              // priority
    out.u16(0);                              // language
    out.u32(0);                              // initial frames
    out.u32(1);                              // scale
    out.u32(quint32(shape.framesPerSecond));  // rate: frames per second = rate / scale
    out.u32(0);                              // start
    out.u32(quint32(count));                 // length in frames
    out.u32(largest);
    out.u32(0xFFFFFFFFu);  // quality: default
    out.u32(0);            // sample size: varies
    out.u16(0);
    out.u16(0);
    out.u16(quint16(w));
    out.u16(quint16(h));
    out.end(strh);

    const qsizetype strf = out.begin("strf");  // BITMAPINFOHEADER
    out.u32(40);
    out.u32(w);
    out.u32(h);
    out.u16(1);   // planes
    out.u16(24);  // bits per pixel
    out.fourcc("MJPG");
    out.u32(w * h * 3);
    out.u32(0);
    out.u32(0);
    out.u32(0);
    out.u32(0);
    out.end(strf);
    out.end(strl);
    out.end(hdrl);

    const qsizetype movi = out.begin("LIST", "movi");
    const qsizetype moviType = movi + 4;   // index offsets count from the list's type code
    QList<QPair<quint32, quint32>> index;  // offset, length
    for (const QByteArray& f : frames) {
        const qsizetype chunk = out.begin("00dc");
        out.bytes(f);
        out.end(chunk);
        index.append({quint32(chunk - 4 - moviType), quint32(f.size())});
    }
    out.end(movi);

    const qsizetype idx1 = out.begin("idx1");
    for (const auto& [offset, length] : index) {
        out.fourcc("00dc");
        out.u32(kKeyFrame);
        out.u32(offset);
        out.u32(length);
    }
    out.end(idx1);
    out.end(riff);
    return out.take();
}

}  // namespace portalsim
