#include "UI/Search/SearchLists.h"

#include <QJsonDocument>

#include "Platform/Ui/TableView.h"
#include "UI/Search/UiSearchTableviewcellCell.h"

namespace search_lists {

ui::TableView* makeTable(const QRectF& frame) {
    auto* table = new ui::TableView(frame);
    table->setBackgroundColor(Qt::transparent);
    table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    return table;
}

UiSearchTableviewcellCell* dequeueRow(ui::TableView* table, const QString& identifier) {
    if (auto* reused = qobject_cast<UiSearchTableviewcellCell*>(table->dequeueReusableCell(identifier)))
        return reused;
    UiSearchTableviewcellCell* cell = UiSearchTableviewcellCell::loadFromLayout(identifier);
    cell->setFrame(QRectF(0, 0, table->bounds().width(), UiSearchTableviewcellCell::kCellHeight));
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    cell->initCell();
    return cell;
}

qsizetype elementForRow(qsizetype count, int row) {
    if (row < 0 || row >= count) return -1;
    return count - 1 - row;
}

std::optional<QJsonArray> jsonArrayOf(const QByteArray& body) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray()) return std::nullopt;
    return doc.array();
}

}  // namespace search_lists
