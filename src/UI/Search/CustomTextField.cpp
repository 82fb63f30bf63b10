#include "UI/Search/CustomTextField.h"

#include <QPainter>

#include "Platform/Ui/Label.h"
#include "Service/SharedFunctions.h"

CustomTextField::CustomTextField(const QRectF& frame) : ui::TextField(frame) {}

CustomTextField::~CustomTextField() = default;

QColor CustomTextField::placehorderColor() const {
    return placehorderColor_.isValid() ? placehorderColor_ : colorFromHexString(QStringLiteral("11384a"));
}

void CustomTextField::drawPlaceholderInRect(QPainter* painter, const QRectF& rect) {
    const ui::textlayout::Block block =
        ui::textlayout::layout(placeholder(), font(), rect.width(), 0, 1, ui::LineBreakMode::TailTruncation);
    if (block.lines.isEmpty()) return;
    const qreal y = rect.y() + (rect.height() - block.size.height()) / 2;
    // Lined up with the editor's text, which starts 2 pt in.
    ui::textlayout::draw(painter, block, font(), QPointF(rect.x() + 2, y), rect.width() - 4, textAlignment(),
                         placehorderColor());
}
