#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QRectF>
#include <QString>

#include <optional>

namespace ui {
class TableView;
}
class UiSearchTableviewcellCell;

// What the three lists of the search screen share.
namespace search_lists {

// The tag of their requests; replies with another tag are not read.
inline constexpr int kRequestTag = -1;

// A clear table without separators and without a selection look.
ui::TableView* makeTable(const QRectF& frame);
// A reused row of the identifier, else a new one from the row layout, prepared.
UiSearchTableviewcellCell* dequeueRow(ui::TableView* table, const QString& identifier);
// Each list shows its newest insertion first: row r shows element count - 1 - r (-1 when out of range).
qsizetype elementForRow(qsizetype count, int row);
// The reply as a JSON array; absent when it is not one.
std::optional<QJsonArray> jsonArrayOf(const QByteArray& body);

}  // namespace search_lists
