#include "Platform/Ui/JpegReader.h"

#include <QIODevice>

#include <algorithm>
#include <csetjmp>
#include <cstdio>

// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

namespace ui {

namespace {

constexpr qint64 kInputChunk = 64 * 1024;

// libjpeg's error exit must not return; it jumps back to the step that called into libjpeg.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

[[noreturn]] void leaveDecode(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

// Warnings (a file cut short, corrupt data) leave the decode going; a hostile file can raise them by
// the thousand, so they are not printed.
void quiet(j_common_ptr) {}

struct Source {
    jpeg_source_mgr pub;
    QIODevice* device;
    JOCTET buffer[kInputChunk];
};

void startSource(j_decompress_ptr) {}
void endSource(j_decompress_ptr) {}

boolean fillInput(j_decompress_ptr cinfo) {
    auto* src = reinterpret_cast<Source*>(cinfo->src);
    qint64 n = src->device->read(reinterpret_cast<char*>(src->buffer), kInputChunk);
    if (n <= 0) {
        // Cut short: an end-of-image marker, so what arrived is decoded and the rest left grey.
        WARNMS(cinfo, JWRN_JPEG_EOF);
        src->buffer[0] = JOCTET(0xFF);
        src->buffer[1] = JOCTET(JPEG_EOI);
        n = 2;
    }
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = size_t(n);
    return TRUE;
}

void skipInput(j_decompress_ptr cinfo, long count) {
    auto* src = reinterpret_cast<Source*>(cinfo->src);
    while (count > 0) {
        if (src->pub.bytes_in_buffer == 0)
            fillInput(cinfo);
        const size_t step = std::min(size_t(count), src->pub.bytes_in_buffer);
        src->pub.next_input_byte += step;
        src->pub.bytes_in_buffer -= step;
        count -= long(step);
        if (src->pub.bytes_in_buffer == 0 && src->device->atEnd())
            return;
    }
}

}  // namespace

// Everything libjpeg touches lives here, outside the frames that set the jump, so nothing with a
// destructor is skipped by it and nothing a step changed is lost.
struct JpegReader::State {
    jpeg_decompress_struct cinfo{};
    ErrorManager errors{};
    Source source{};
    jpeg_progress_mgr progress{};
    std::stop_token stop;
    long maxDecoderBytes = 0;
    bool created = false;
    bool headerRead = false;
    QSize target;
    QImage image;
};

namespace {

using State = JpegReader::State;

// Runs one step that calls into libjpeg; false when libjpeg gave up on the file.
bool guarded(State& s, void (*step)(State&)) {
    if (setjmp(s.errors.jump))
        return false;
    step(s);
    return true;
}

// The M of M/8 that covers `scaled` of `full`.
int scaleEighths(const QSize& full, const QSize& scaled) {
    const auto eighths = [](int part, int whole) { return int((qint64(part) * 8 + whole - 1) / whole); };
    return std::clamp(std::max(eighths(scaled.width(), full.width()), eighths(scaled.height(), full.height())), 1, 8);
}

// libjpeg reports here as it works through the file, for every row of blocks it takes in or puts out: the
// decode gives up at once on a file of too many scans, and when it is no longer wanted.
void watch(j_common_ptr common) {
    auto* s = static_cast<State*>(common->client_data);
    if (s->cinfo.input_scan_number > JpegReader::kMaxScans || s->stop.stop_requested())
        leaveDecode(common);
}

void createStep(State& s) {
    jpeg_create_decompress(&s.cinfo);
    s.created = true;
    s.cinfo.client_data = &s;
    s.progress.progress_monitor = watch;
    s.cinfo.progress = &s.progress;
    // No backing store: a decode whose buffers would pass the cap fails as it asks for them.
    s.cinfo.mem->max_memory_to_use = s.maxDecoderBytes;
    s.cinfo.src = &s.source.pub;
}

void readHeaderStep(State& s) { jpeg_read_header(&s.cinfo, TRUE); }

void decodeStep(State& s) {
    jpeg_decompress_struct& c = s.cinfo;
    c.scale_num = unsigned(scaleEighths(QSize(int(c.image_width), int(c.image_height)), s.target));
    c.scale_denom = 8;
    QImage::Format format = QImage::Format_RGB32;
    switch (c.jpeg_color_space) {
        case JCS_GRAYSCALE:
            c.out_color_space = JCS_GRAYSCALE;
            format = QImage::Format_Grayscale8;
            break;
        case JCS_CMYK:
        case JCS_YCCK:
            c.out_color_space = JCS_CMYK;   // four bytes a pixel, turned into RGB32 in place below
            break;
        default:
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
            c.out_color_space = JCS_EXT_BGRA;   // the bytes of an opaque QRgb: alpha is written 0xff
#else
            c.out_color_space = JCS_EXT_ARGB;
#endif
            break;
    }
    jpeg_start_decompress(&c);
    s.image = QImage(int(c.output_width), int(c.output_height), format);
    if (s.image.isNull())
        ERREXIT(&c, JERR_OUT_OF_MEMORY);
    while (c.output_scanline < c.output_height) {
        JSAMPROW row = s.image.scanLine(int(c.output_scanline));
        if (jpeg_read_scanlines(&c, &row, 1) != 1)
            break;
        if (c.out_color_space == JCS_CMYK) {
            // Adobe writes CMYK inverted: the stored bytes are 255 - ink.
            auto* pixel = reinterpret_cast<QRgb*>(row);
            for (JDIMENSION x = 0; x < c.output_width; ++x) {
                const uchar* ink = row + 4 * x;
                const int k = ink[3];
                pixel[x] = qRgb(k * ink[0] / 255, k * ink[1] / 255, k * ink[2] / 255);
            }
        }
    }
}

}  // namespace

JpegReader::JpegReader(QIODevice* device, long maxDecoderBytes) : d(std::make_unique<State>()) {
    d->maxDecoderBytes = maxDecoderBytes;
    d->cinfo.err = jpeg_std_error(&d->errors.pub);
    d->errors.pub.error_exit = leaveDecode;
    d->errors.pub.output_message = quiet;
    d->source.device = device;
    d->source.pub.init_source = startSource;
    d->source.pub.fill_input_buffer = fillInput;
    d->source.pub.skip_input_data = skipInput;
    d->source.pub.resync_to_restart = jpeg_resync_to_restart;
    d->source.pub.term_source = endSource;
    if (device && device->isOpen())
        guarded(*d, createStep);
}

JpegReader::~JpegReader() {
    if (d->created)
        jpeg_destroy_decompress(&d->cinfo);
}

bool JpegReader::readHeader() {
    if (!d->created || d->headerRead)
        return d->headerRead;
    if (!guarded(*d, readHeaderStep))
        return false;
    const jpeg_decompress_struct& c = d->cinfo;
    switch (c.jpeg_color_space) {
        case JCS_GRAYSCALE:
        case JCS_YCbCr:
        case JCS_RGB:
        case JCS_CMYK:
        case JCS_YCCK:
            break;
        default:
            return false;
    }
    d->headerRead = c.image_width > 0 && c.image_height > 0;
    return d->headerRead;
}

QSize JpegReader::size() const {
    return d->headerRead ? QSize(int(d->cinfo.image_width), int(d->cinfo.image_height)) : QSize();
}

bool JpegReader::holdsWholePicture() const {
    return d->headerRead && (d->cinfo.progressive_mode || d->cinfo.comps_in_scan < d->cinfo.num_components);
}

QSize JpegReader::decodedSize(const QSize& full, const QSize& scaled) {
    if (full.isEmpty())
        return full;
    const int m = scaleEighths(full, scaled);
    return QSize(int((qint64(full.width()) * m + 7) / 8), int((qint64(full.height()) * m + 7) / 8));
}

QImage JpegReader::read(const QSize& scaled, std::stop_token stop) {
    if (!d->headerRead || scaled.isEmpty() || stop.stop_requested())
        return {};
    d->headerRead = false;   // one decode per reader
    d->target = scaled;
    d->stop = std::move(stop);
    if (!guarded(*d, decodeStep))
        return {};
    QImage pixels = std::move(d->image);
    if (pixels.size() != scaled)
        pixels = pixels.scaled(scaled, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return pixels;
}

}  // namespace ui
