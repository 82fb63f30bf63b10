#pragma once

#include "Platform/Ui/TableView.h"

namespace ui {
class ImageView;
class Label;
}  // namespace ui

// One activity of the activity centre: its picture, title and short description over a separator line.
class AdvertActivityListCell : public ui::TableViewCell {
    Q_OBJECT

public:
    static constexpr const char* kReuseIdentifier = "AdvertActivityListCell";
    static constexpr qreal kRowHeight = 225;

    AdvertActivityListCell();

    // Lays the separator as a 0.5 pt line at the bottom of the row.
    void initcell();

    ui::Label* activityTitle = nullptr;
    ui::Label* activityShortDesc = nullptr;
    ui::ImageView* activityThumb = nullptr;
    ui::Label* sep = nullptr;
};
