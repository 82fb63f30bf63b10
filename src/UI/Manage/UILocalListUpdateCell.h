#pragma once

#include <functional>

#include "Platform/Ui/ActivityIndicatorView.h"
#include "Platform/Ui/Button.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/TableView.h"

// The row that stands for the upgrade check while it runs or after it failed; its button retries.
class UILocalListUpdateCell : public ui::TableViewCell {
    Q_OBJECT

public:
    static constexpr const char* kReuseIdentifier = "cellReuseID_UILocalListUpdateCell";
    static constexpr qreal kCellHeight = 75;

    // The "UILocalListUpdateCell" layout: the row with its outlets connected.
    static UILocalListUpdateCell* loadFromLayout();
    ~UILocalListUpdateCell() override;

    void setLoading();
    void setFailed();
    // Runs updateHandel when one is set.
    void operatorTapped();

    std::function<void()> updateHandel;

    // Outlets. The button is "operator" in the layout.
    ui::Label* msg = nullptr;
    ui::Button* operatorButton = nullptr;
    ui::ActivityIndicatorView* loading = nullptr;

private:
    UILocalListUpdateCell();
};
