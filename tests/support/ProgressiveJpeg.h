#pragma once

#include <QByteArray>
#include <QSize>

#include <algorithm>

// Progressive (SOF2) grey JPEGs written byte by byte, all mid grey: one DC scan, then `acScans` scans of
// the whole AC band (1 to 63) in which every block is end-of-band. Each such scan is a few dozen bytes, yet
// the decoder walks every block of the picture in it: the scan count, not the size, is what the file costs.
namespace testsupport {

inline QByteArray progressiveJpegWithScans(const QSize& size, int acScans) {
    QByteArray out;
    const auto segment = [&out](int marker, const QByteArray& body) {
        const int length = int(body.size()) + 2;
        out.append(char(0xff)).append(char(marker)).append(char(length >> 8)).append(char(length & 0xff));
        out.append(body);
    };
    // Entropy-coded bits, most significant first; a 0xff byte is followed by a stuffed zero, and a scan
    // ends padded with ones.
    quint32 acc = 0;
    int bits = 0;
    const auto put = [&](quint32 value, int count) {
        for (int i = count - 1; i >= 0; --i) {
            acc = acc << 1 | ((value >> i) & 1);
            if (++bits == 8) {
                out.append(char(acc));
                if (acc == 0xff) out.append('\0');
                acc = 0;
                bits = 0;
            }
        }
    };
    const auto endScan = [&] {
        while (bits != 0) put(1, 1);
    };

    out.append("\xff\xd8", 2);
    segment(0xdb, QByteArray(1, '\0') + QByteArray(64, '\1'));
    const int w = size.width(), h = size.height();
    segment(0xc2, QByteArray("\x08", 1) + char(h >> 8) + char(h & 0xff) + char(w >> 8) + char(w & 0xff) +
                      QByteArray("\x01\x01\x11\x00", 4));
    // DC: one code, "0", for a difference of nothing. AC: codes 0 to 14 of four bits for the end-of-band
    // runs EOB0 to EOB14 (symbol r << 4: a run of 2^r blocks and r more bits).
    segment(0xc4, QByteArray("\x00\x01", 2) + QByteArray(15, '\0') + QByteArray(1, '\0'));
    QByteArray acTable("\x10", 1);
    acTable += QByteArray(3, '\0') + char(15) + QByteArray(12, '\0');
    for (int r = 0; r < 15; ++r) acTable += char(r << 4);
    segment(0xc4, acTable);

    const qint64 blocks = qint64((w + 7) / 8) * ((h + 7) / 8);
    segment(0xda, QByteArray("\x01\x01\x00\x00\x00\x00", 6));
    for (qint64 b = 0; b < blocks; ++b) put(0, 1);
    endScan();
    for (int scan = 0; scan < acScans; ++scan) {
        segment(0xda, QByteArray("\x01\x01\x00\x01\x3f\x00", 6));
        for (qint64 left = blocks; left > 0;) {
            const int run = int(std::min<qint64>(left, 32767));
            int r = 0;
            while ((2 << r) <= run) ++r;
            put(quint32(r), 4);
            put(quint32(run - (1 << r)), r);
            left -= run;
        }
        endScan();
    }
    out.append("\xff\xd9", 2);
    return out;
}

}  // namespace testsupport
