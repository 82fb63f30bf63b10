#pragma once

#include <QString>

#include "Platform/Ui/Label.h"
#include "Platform/Ui/TableView.h"

// The row of the hot word, history and suggestion lists, built from its "UiSearchTableviewcellCell" layout.
class UiSearchTableviewcellCell : public ui::TableViewCell {
    Q_OBJECT

public:
    static constexpr qreal kCellHeight = 44;

    // A fresh row from the layout (outlets connected; initCell not yet run).
    static UiSearchTableviewcellCell* loadFromLayout(const QString& reuseIdentifier);
    ~UiSearchTableviewcellCell() override;

    // Moves the separator to the foot of the cell and colours it.
    void initCell();

    // Outlets.
    ui::Label* strName = nullptr;  // the row text
    ui::Label* sep = nullptr;      // a 0.5-pt line

    QString strAppName;
    QString companycode;
    int searchtype = 0;

private:
    explicit UiSearchTableviewcellCell(const QString& reuseIdentifier);
};
