#pragma once

#include "Platform/Ui/Control.h"
#include "Platform/Ui/ImageView.h"
#include "Platform/Ui/Label.h"

#include <QColor>
#include <QHash>
#include <QString>

#include <optional>

namespace ui {

enum class ButtonType { Custom, RoundedRect };

// A push button with a title, an image and a background image per control state. A state without its
// own value shows the normal state's. While touched it is highlighted; without a highlighted image of its
// own the image and background darken (adjustsImageWhenHighlighted).
class Button : public Control {
    Q_OBJECT

public:
    explicit Button(const QRectF& frame = QRectF(), ButtonType type = ButtonType::Custom);
    static Button* buttonWithType(ButtonType type) { return new Button(QRectF(), type); }
    ~Button() override;

    ButtonType buttonType() const { return type_; }

    void setTitle(const QString& title, unsigned state = ControlStateNormal);
    void setTitleColor(const QColor& color, unsigned state = ControlStateNormal);
    void setTitleShadowColor(const QColor& color, unsigned state = ControlStateNormal);
    void setImage(const Image& image, unsigned state = ControlStateNormal);
    void setBackgroundImage(const Image& image, unsigned state = ControlStateNormal);

    // The value set for exactly that state (absent/null/invalid when none).
    QString titleForState(unsigned state) const;
    QColor titleColorForState(unsigned state) const;
    QColor titleShadowColorForState(unsigned state) const;
    Image imageForState(unsigned state) const;
    Image backgroundImageForState(unsigned state) const;

    // What shows in the current state.
    QString currentTitle() const;
    QColor currentTitleColor() const;
    Image currentImage() const;
    Image currentBackgroundImage() const;

    // The title label (font, line break, shadow offset) and the image view; made on first use.
    Label* titleLabel();
    ImageView* imageView();

    EdgeInsets contentEdgeInsets() const { return contentInsets_; }
    void setContentEdgeInsets(const EdgeInsets& insets);
    EdgeInsets titleEdgeInsets() const { return titleInsets_; }
    void setTitleEdgeInsets(const EdgeInsets& insets);
    EdgeInsets imageEdgeInsets() const { return imageInsets_; }
    void setImageEdgeInsets(const EdgeInsets& insets);

    bool adjustsImageWhenHighlighted() const { return adjustsWhenHighlighted_; }
    void setAdjustsImageWhenHighlighted(bool adjusts);
    bool adjustsImageWhenDisabled() const { return adjustsWhenDisabled_; }
    void setAdjustsImageWhenDisabled(bool adjusts);
    // A soft glow at the centre while highlighted.
    bool showsTouchWhenHighlighted() const { return showsTouch_; }
    void setShowsTouchWhenHighlighted(bool shows);

    // Layout of the content, in bounds coordinates.
    QRectF contentRectForBounds(const QRectF& bounds) const;
    QRectF titleRectForContentRect(const QRectF& contentRect) const;
    QRectF imageRectForContentRect(const QRectF& contentRect) const;

    QSizeF sizeThatFits(const QSizeF& size) const override;
    void layoutSubviews() override;

protected:
    void drawRect(QPainter* painter, const QRectF& rect) override;
    void stateChanged() override;
    void boundsSizeChanged(const QSizeF& oldSize) override;

private:
    struct StateContent {
        QString title;  // null: not set
        QColor titleColor;
        QColor titleShadowColor;
        Image image;
        Image background;
    };
    const StateContent* contentFor(unsigned state) const;
    template <class T, class Pred>
    T lookup(T StateContent::*field, Pred isSet) const;
    void refresh();
    QSizeF titleSize(qreal maxWidth) const;
    Image shownImage(const Image& image, Image StateContent::*field);

    ButtonType type_;
    QHash<unsigned, StateContent> content_;
    Label* titleLabel_ = nullptr;
    ImageView* imageView_ = nullptr;
    EdgeInsets contentInsets_;
    EdgeInsets titleInsets_;
    EdgeInsets imageInsets_;
    bool adjustsWhenHighlighted_ = true;
    bool adjustsWhenDisabled_ = true;
    bool showsTouch_ = false;
    // Darkened copies for the highlighted look, keyed by the picture they were made from.
    mutable QList<QPair<Image, Image>> darkened_;
};

}  // namespace ui
