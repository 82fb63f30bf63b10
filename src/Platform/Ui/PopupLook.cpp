#include "Platform/Ui/PopupLook.h"

#include <QHash>
#include <QLinearGradient>
#include <QPainter>

namespace ui::popuplook {

namespace {

struct Colors {
    QColor top;
    QColor bottom;
    QColor border;
};

Colors colorsFor(Plate kind, bool pressed) {
    switch (kind) {
        case Plate::AlertButton:
            return pressed ? Colors{QColor(60, 90, 160), QColor(30, 50, 110), QColor(20, 30, 70)}
                           : Colors{QColor(120, 145, 195, 220), QColor(45, 70, 135, 220), QColor(20, 30, 70)};
        case Plate::AlertCancel:
            return pressed ? Colors{QColor(40, 60, 110), QColor(20, 30, 70), QColor(15, 20, 50)}
                           : Colors{QColor(80, 100, 150, 220), QColor(25, 40, 90, 220), QColor(15, 20, 50)};
        case Plate::SheetButton:
            return pressed ? Colors{QColor(5, 140, 245), QColor(1, 93, 230), QColor(40, 40, 40)}
                           : Colors{QColor(255, 255, 255), QColor(220, 220, 220), QColor(60, 60, 60)};
        case Plate::SheetDestructive:
            return pressed ? Colors{QColor(180, 20, 20), QColor(130, 0, 0), QColor(60, 0, 0)}
                           : Colors{QColor(230, 80, 80), QColor(190, 20, 20), QColor(80, 0, 0)};
        case Plate::SheetCancel:
            return pressed ? Colors{QColor(40, 40, 40), QColor(15, 15, 15), QColor(0, 0, 0)}
                           : Colors{QColor(90, 90, 90), QColor(40, 40, 40), QColor(0, 0, 0)};
    }
    return {};
}

Image makePlate(Plate kind, bool pressed) {
    // 2x pixels, 30 x 44 points: 12-point caps around a stretchable middle.
    const int w = 60, h = 88;
    QImage pixels(w, h, QImage::Format_ARGB32_Premultiplied);
    pixels.fill(Qt::transparent);
    QPainter p(&pixels);
    p.setRenderHint(QPainter::Antialiasing);
    const Colors c = colorsFor(kind, pressed);
    const QRectF r(1, 1, w - 2, h - 2);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, c.top);
    g.setColorAt(1, c.bottom);
    p.setBrush(g);
    p.setPen(QPen(c.border, 2));
    p.drawRoundedRect(r, 12, 12);
    // The glass: a light sheen over the upper half.
    QLinearGradient sheen(r.topLeft(), QPointF(r.left(), r.center().y()));
    sheen.setColorAt(0, QColor(255, 255, 255, 90));
    sheen.setColorAt(1, QColor(255, 255, 255, 15));
    p.setPen(Qt::NoPen);
    p.setBrush(sheen);
    p.drawRoundedRect(QRectF(r.left() + 2, r.top() + 2, r.width() - 4, r.height() / 2 - 2), 10, 10);
    p.end();
    return Image(pixels, 2.0).resizableImage(EdgeInsets(12, 12, 12, 12));
}

}  // namespace

Image plate(Plate kind, bool pressed) {
    static QHash<int, Image> cache;
    const int key = int(kind) * 2 + (pressed ? 1 : 0);
    auto it = cache.find(key);
    if (it == cache.end()) it = cache.insert(key, makePlate(kind, pressed));
    return it.value();
}

}  // namespace ui::popuplook
