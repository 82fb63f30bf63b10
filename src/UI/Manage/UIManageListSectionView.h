#pragma once

#include "Platform/Ui/Label.h"
#include "Platform/Ui/View.h"

// The header of a management list section: a dark strip with a white title and a thin line to the right.
class UIManageListSectionView : public ui::View {
    Q_OBJECT

public:
    static constexpr qreal kWidth = 320;
    static constexpr qreal kHeight = 28;

    UIManageListSectionView();
    ~UIManageListSectionView() override;

    void setSectionTitle(const QString& title);
    ui::Label* title() const { return title_; }

private:
    ui::Label* title_ = nullptr;
};
