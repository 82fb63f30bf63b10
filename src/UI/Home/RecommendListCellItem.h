#pragma once

#include <QString>

#include "Platform/Ui/ImageView.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/View.h"

// One app of a home section: icon, name (up to two lines) and package size.
class RecommendListCellItem : public ui::View {
    Q_OBJECT

public:
    static constexpr qreal kItemWidth = 65;
    static constexpr qreal kMaxTitleHeight = 30;

    RecommendListCellItem();
    ~RecommendListCellItem() override;

    // The icon address, the name and the size in megabytes.
    void setImage(const QString& iconUrl, const QString& title, double sizeMegabytes);
    static qreal itemWidth() { return kItemWidth; }
    qreal itemHeight() const { return frame().height(); }

    ui::ImageView* iconView() const { return iconView_; }
    ui::Label* titleView() const { return titleView_; }
    ui::Label* sizeView() const { return sizeView_; }

    // The size text of a size in megabytes, counted in bytes in 64 bits.
    static QString sizeText(double megabytes);

private:
    ui::ImageView* iconView_ = nullptr;
    ui::Label* titleView_ = nullptr;
    ui::Label* sizeView_ = nullptr;
};
