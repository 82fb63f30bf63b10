#include "Platform/Engine2D/Label.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

#include "Platform/Core/TextMeasure.h"

namespace engine2d {

std::shared_ptr<LabelTTF> LabelTTF::labelWithString(const QString& text, const QString& fontName,
                                                    qreal fontSize) {
    auto label = make<LabelTTF>();
    label->fontName_ = fontName;
    label->fontSize_ = fontSize;
    label->setString(text);
    return label;
}

LabelTTF::LabelTTF() {
    setAnchorPoint(QPointF(0.5, 0.5));
}

QFont LabelTTF::font() const {
    QFont font = platform::text::systemFont(fontSize_);
    font.setFamilies({fontName_, platform::text::systemFontFamily()});
    return font;
}

void LabelTTF::setString(const QString& text) {
    text_ = text;
    measure();
}

void LabelTTF::measure() {
    const QFontMetricsF metrics(font());
    setContentSize(QSizeF(std::ceil(metrics.horizontalAdvance(text_)), std::ceil(metrics.height())));
}

void LabelTTF::draw(QPainter* painter) {
    if (text_.isEmpty()) return;
    const QSizeF size = contentSize();
    painter->save();
    painter->translate(0, size.height());
    painter->scale(1, -1);
    painter->setFont(font());
    painter->setPen(QColor(color_.r, color_.g, color_.b));
    painter->drawText(QRectF(QPointF(0, 0), size), Qt::AlignLeft | Qt::AlignVCenter, text_);
    painter->restore();
}

}  // namespace engine2d
