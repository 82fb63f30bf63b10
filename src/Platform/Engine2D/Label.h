#pragma once

#include <QFont>
#include <QString>

#include "Platform/Engine2D/Node.h"

namespace engine2d {

// One line of text in a font by family name and size in points. A family this machine lacks falls back
// to the face that stands for the system font. The content size is the measured text.
class LabelTTF : public Node {
public:
    static std::shared_ptr<LabelTTF> labelWithString(const QString& text, const QString& fontName,
                                                     qreal fontSize);
    LabelTTF();

    QString string() const { return text_; }
    void setString(const QString& text);
    QString fontName() const { return fontName_; }
    qreal fontSize() const { return fontSize_; }
    Color3B color() const { return color_; }
    void setColor(const Color3B& color) { color_ = color; }
    QFont font() const;

    void draw(QPainter* painter) override;

private:
    void measure();

    QString text_;
    QString fontName_;
    qreal fontSize_ = 12;
    Color3B color_;
};

}  // namespace engine2d
