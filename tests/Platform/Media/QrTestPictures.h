#pragma once
// Pictures for the QR reader's tests: a QR code of any text (libqrencode), and an Interleaved 2 of 5
// bar code drawn by hand.
#include <qrencode.h>
#include <QImage>
#include <QPainter>
#include <QString>

namespace qrtest {

// The text as a QR code: black modules of `module` pixels on white, with a quiet zone of four modules,
// in the middle of a white picture of at least `minimumSide` pixels. Null when the text cannot be encoded.
inline QImage qrPicture(const QString& text, int module = 4, int minimumSide = 0) {
    const QByteArray utf8 = text.toUtf8();
    QRcode* code = QRcode_encodeData(utf8.size(), reinterpret_cast<const unsigned char*>(utf8.constData()), 0,
                                     QR_ECLEVEL_M);
    if (!code) return {};
    const int side = (code->width + 8) * module;
    const int canvas = std::max(side, minimumSide);
    QImage image(canvas, canvas, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    const int origin = (canvas - side) / 2 + 4 * module;
    for (int y = 0; y < code->width; ++y) {
        for (int x = 0; x < code->width; ++x) {
            if (code->data[y * code->width + x] & 1)
                p.fillRect(origin + x * module, origin + y * module, module, module, Qt::black);
        }
    }
    p.end();
    QRcode_free(code);
    return image;
}

// An Interleaved 2 of 5 bar code of an even number of digits (narrow 2 px, wide 6 px).
inline QImage i25Picture(const QString& digits) {
    static const char* kPatterns[10] = {"nnwwn", "wnnnw", "nwnnw", "wwnnn", "nnwnw",
                                        "wnwnn", "nwwnn", "nnnww", "wnnwn", "nwnwn"};
    QString elements = QStringLiteral("nnnn");  // start: bar, space, bar, space
    for (int i = 0; i + 1 < digits.size(); i += 2) {
        const char* bars = kPatterns[digits.at(i).digitValue()];
        const char* spaces = kPatterns[digits.at(i + 1).digitValue()];
        for (int k = 0; k < 5; ++k) {
            elements.append(QLatin1Char(bars[k]));
            elements.append(QLatin1Char(spaces[k]));
        }
    }
    elements.append(QStringLiteral("wnn"));  // stop: wide bar, space, bar
    const int narrow = 2;
    const int wide = 6;
    int width = 40;
    for (QChar c : elements) width += c == QLatin1Char('w') ? wide : narrow;
    QImage image(width + 40, 120, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    int x = 40;
    for (int i = 0; i < elements.size(); ++i) {
        const int w = elements.at(i) == QLatin1Char('w') ? wide : narrow;
        if (i % 2 == 0) p.fillRect(x, 10, w, 100, Qt::black);
        x += w;
    }
    return image;
}

}  // namespace qrtest
