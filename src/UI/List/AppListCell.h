#pragma once

#include <QString>

#include <memory>

#include "Platform/Ui/Button.h"
#include "Platform/Ui/Image.h"
#include "Platform/Ui/ImageView.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/TableView.h"

class AppInfoLite;

// The row of one catalogue app in every app list: icon, names, stars, size, download count and a download
// button; with rank numbers, the row number left of its panel. Main thread.
class AppListCell : public ui::TableViewCell {
    Q_OBJECT

public:
    static constexpr const char* kReuseIdentifier = "category_list_detail";
    static constexpr qreal kCellHeight = 80;
    // The top line of row 0 carries this tag.
    static constexpr int kTopLineTag = 12306;

    // The "AppListCell" layout: a fresh row with its outlets connected; initCell has not run yet.
    static AppListCell* loadFromLayout();
    // A reused row of the table, else a new one from the layout, prepared with initCell.
    static AppListCell* dequeueOrLoad(ui::TableView* table);

    ~AppListCell() override;

    // Prepares a row fresh from its layout; called once after loading.
    void initCell();
    // Queues the app shown; the queue and its delegate check duplicates and say what happened.
    void downButtonTaped();

    const std::shared_ptr<AppInfoLite>& appInfoLite() const { return appInfoLite_; }
    void setAppInfoLite(const std::shared_ptr<AppInfoLite>& app) { appInfoLite_ = app; }

    void prepareForReuse() override;

    // Outlets.
    ui::View* contentViewBG = nullptr;
    ui::ImageView* icon = nullptr;
    ui::ImageView* star = nullptr;
    ui::Label* name = nullptr;
    ui::Label* englishName = nullptr;
    ui::Label* size = nullptr;
    ui::Label* count = nullptr;
    ui::Label* sep = nullptr;
    ui::Label* labelIndex = nullptr;
    ui::Button* down = nullptr;

private:
    AppListCell();

    std::shared_ptr<AppInfoLite> appInfoLite_;
};

// Fills a row with an app: rowCount is the number of rows of the table section, row counts from 0, and
// hasIndex shows rank numbers on rows 0 to 9.
void fillAppListCell(AppListCell* cell, const std::shared_ptr<AppInfoLite>& app, int rowCount, int row,
                     bool hasIndex);

// The star row of a rating level 0 to 10 (AppInfoLite::appStarFormat), "cell_star_<level>"; no picture for
// any other level. The eleven pictures are loaded on first use and kept for the process.
ui::Image starImageForLevel(int level);
