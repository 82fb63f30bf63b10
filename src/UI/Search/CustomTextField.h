#pragma once

#include <QColor>

#include "Platform/Ui/TextField.h"

// The search tab's keyword field: its placeholder is drawn in a colour of its own.
class CustomTextField : public ui::TextField {
    Q_OBJECT

public:
    explicit CustomTextField(const QRectF& frame = QRectF());
    ~CustomTextField() override;

    // The placeholder's colour; "11384a" until one is set.
    QColor placehorderColor() const;
    void setPlacehorderColor(const QColor& color) {
        placehorderColor_ = color;
        update();
    }

protected:
    void drawPlaceholderInRect(QPainter* painter, const QRectF& rect) override;

private:
    QColor placehorderColor_;
};
