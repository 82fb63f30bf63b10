#pragma once

#include <QImage>
#include <QSize>

#include <memory>
#include <stop_token>

class QIODevice;

namespace ui {

// A JPEG from outside, read through libjpeg with a cap on libjpeg's own working memory: whatever the
// headers make it set aside (a picture it must hold whole while it decodes keeps every coefficient of
// every channel, however small the output) is refused when it would pass the cap, before it is allocated.
// A file of more scans than pictures have is refused as it reaches them, and a decode that is no longer
// wanted can be stopped. Header first, then at most one decode. Safe on any thread; one reader per thread
// at a time.
class JpegReader {
public:
    // A picture held whole keeps 2 bytes per pixel and channel. At the decode budget (16 Mpx worked
    // through) with four channels at full resolution (CMYK) that is 128 MiB; the rest covers the blocks
    // padded to whole MCUs and the row buffers.
    static constexpr long kMaxDecoderBytes = 192L * 1024 * 1024;

    // The most scans a picture may have. Each scan walks every block of the channels it names however few
    // bytes it holds, so the scan count, not the file's size, is what a decode costs: 20,000 near-empty
    // scans over a picture at the budget hold a decoder for half a minute and more. libjpeg's progressive
    // script writes 10 scans for colour (6 for grey, 18 for CMYK) and finer scripts a few dozen; 256 leaves
    // room for any of them, and 256 such scans at the budget decode in under a second
    // (bench/input_bombs.sh).
    static constexpr int kMaxScans = 256;

    explicit JpegReader(QIODevice* device, long maxDecoderBytes = kMaxDecoderBytes);
    ~JpegReader();
    JpegReader(const JpegReader&) = delete;
    JpegReader& operator=(const JpegReader&) = delete;

    // Reads the headers up to the first scan. False when they do not read, or the channels are neither
    // grey, colour nor CMYK.
    bool readHeader();
    QSize size() const;
    // The decoder keeps the coefficients of the whole picture while it decodes, at any output size: a
    // progressive file, or a sequential one whose first scan names fewer channels than its frame.
    bool holdsWholePicture() const;
    // libjpeg decodes at M/8 of the size (M from 1 to 8) while it reads: the smallest that covers `scaled`.
    static QSize decodedSize(const QSize& full, const QSize& scaled);
    // Decodes the picture to `scaled` (at decodedSize, then smoothed down to it): opaque RGB32 (CMYK
    // read as Adobe writes it, inverted) or Grayscale8. A file cut short gives what arrived, the rest
    // grey. Null when the decode fails, needs more working memory than the cap or meets more than kMaxScans
    // scans, and when `stop` is requested before it ends (it is looked at for every row of blocks).
    QImage read(const QSize& scaled, std::stop_token stop = {});

    struct State;

private:
    std::unique_ptr<State> d;
};

}  // namespace ui
