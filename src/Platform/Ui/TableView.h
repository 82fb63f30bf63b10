#pragma once

#include "Platform/Ui/ScrollView.h"
#include "Platform/Ui/WeakDelegate.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>
#include <vector>

namespace ui {

class ImageView;
class Label;
class TableView;
class TableViewCell;

enum class TableViewStyle { Plain, Grouped };
enum class TableViewCellStyle { Default, Value1, Value2, Subtitle };
enum class TableViewCellSelectionStyle { None, Blue, Gray };
enum class TableViewCellAccessoryType { None, DisclosureIndicator, DetailDisclosureButton, Checkmark };
enum class TableViewCellEditingStyle { None, Delete, Insert };
enum class TableViewScrollPosition { None, Top, Middle, Bottom };
enum class TableViewRowAnimation { Fade, Right, Left, Top, Bottom, None, Middle, Automatic };
enum class TableViewCellSeparatorStyle { None, SingleLine, SingleLineEtched };

// A row's view. Content goes into contentView; the cell draws its selection (selectionStyle) and its
// separator line. Cells with a reuse identifier are kept by the table when they scroll away and handed
// out again by dequeueReusableCell.
class TableViewCell : public View {
    Q_OBJECT

public:
    explicit TableViewCell(TableViewCellStyle style = TableViewCellStyle::Default, const QString& reuseIdentifier = {});
    ~TableViewCell() override;

    QString reuseIdentifier() const { return reuseIdentifier_; }
    TableViewCellStyle style() const { return style_; }
    View* contentView() const { return contentView_; }
    // The standard labels and picture, made on first use.
    Label* textLabel();
    Label* detailTextLabel();
    ImageView* imageView();

    View* backgroundView() const { return backgroundView_.data(); }
    void setBackgroundView(View* view);           // taken over
    View* selectedBackgroundView() const { return selectedBackgroundView_.data(); }
    void setSelectedBackgroundView(View* view);   // taken over

    TableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
    void setSelectionStyle(TableViewCellSelectionStyle s) { selectionStyle_ = s; }
    TableViewCellAccessoryType accessoryType() const { return accessoryType_; }
    void setAccessoryType(TableViewCellAccessoryType t);
    View* accessoryView() const { return accessoryView_.data(); }
    void setAccessoryView(View* view);   // taken over

    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected, bool animated = false);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted, bool animated = false);

    // Called before dequeueReusableCell hands the cell out again.
    virtual void prepareForReuse();

    // What the owner asked for; a cell the table keeps for reuse is also out of sight meanwhile, and the
    // table never shows a cell its data source hid.
    void setHidden(bool hidden) override;

    // A cell its owner keeps and returns for its row on every call (a banner, a fixed section). The table
    // hides it when its row leaves the screen or the data is reloaded, never pools it for another row and
    // never deletes it: a table going away hands it back to the owner (without superview).
    bool isKeptByOwner() const { return keptByOwner_; }
    void setKeptByOwner(bool kept) { keptByOwner_ = kept; }

    void layoutSubviews() override;

protected:
    void drawRect(QPainter* painter, const QRectF& rect) override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    friend class TableView;
    void showSelection(bool on, bool animated);

    QString reuseIdentifier_;
    TableViewCellStyle style_;
    View* contentView_ = nullptr;
    Label* textLabel_ = nullptr;
    Label* detailTextLabel_ = nullptr;
    ImageView* imageView_ = nullptr;
    QPointer<View> backgroundView_;
    QPointer<View> selectedBackgroundView_;
    QPointer<View> accessoryView_;
    TableViewCellSelectionStyle selectionStyle_ = TableViewCellSelectionStyle::Blue;
    TableViewCellAccessoryType accessoryType_ = TableViewCellAccessoryType::None;
    bool selected_ = false;
    bool highlighted_ = false;
    bool separator_ = true;
    bool keptByOwner_ = false;
    QColor separatorColor_;
    bool ownerHidden_ = false;
    bool pooled_ = false;
    void setPooled(bool pooled);
};

class TableViewDataSource : public DelegateTarget {
public:
    ~TableViewDataSource() override = default;
    virtual int numberOfSectionsInTableView(TableView* tableView) { Q_UNUSED(tableView); return 1; }
    virtual int numberOfRowsInSection(TableView* tableView, int section) = 0;
    // The table takes the cell over (and keeps it for reuse).
    virtual TableViewCell* cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) = 0;
    virtual QString titleForHeaderInSection(TableView* tableView, int section) {
        Q_UNUSED(tableView); Q_UNUSED(section); return {};
    }
    virtual QString titleForFooterInSection(TableView* tableView, int section) {
        Q_UNUSED(tableView); Q_UNUSED(section); return {};
    }
    virtual bool canEditRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) {
        Q_UNUSED(tableView); Q_UNUSED(indexPath); return true;
    }
    // The platform offers the row swipe only to a data source that commits edits; say so here.
    virtual bool respondsToCommitEditingStyle() const { return false; }
    virtual void commitEditingStyle(TableView* tableView, TableViewCellEditingStyle style, const IndexPath& indexPath) {
        Q_UNUSED(tableView); Q_UNUSED(style); Q_UNUSED(indexPath);
    }
};

class TableViewDelegate : public ScrollViewDelegate {
public:
    ~TableViewDelegate() override = default;
    // A negative answer means "not given": the table's rowHeight (or section heights) apply.
    virtual qreal heightForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) {
        Q_UNUSED(tableView); Q_UNUSED(indexPath); return -1;
    }
    virtual qreal heightForHeaderInSection(TableView* tableView, int section) {
        Q_UNUSED(tableView); Q_UNUSED(section); return -1;
    }
    virtual qreal heightForFooterInSection(TableView* tableView, int section) {
        Q_UNUSED(tableView); Q_UNUSED(section); return -1;
    }
    // The table takes the view over; asked when the section's header comes into sight.
    virtual View* viewForHeaderInSection(TableView* tableView, int section) {
        Q_UNUSED(tableView); Q_UNUSED(section); return nullptr;
    }
    virtual View* viewForFooterInSection(TableView* tableView, int section) {
        Q_UNUSED(tableView); Q_UNUSED(section); return nullptr;
    }
    virtual void willDisplayCell(TableView* tableView, TableViewCell* cell, const IndexPath& indexPath) {
        Q_UNUSED(tableView); Q_UNUSED(cell); Q_UNUSED(indexPath);
    }
    // Answer another row to select that one, or nothing to select none.
    virtual std::optional<IndexPath> willSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) {
        Q_UNUSED(tableView); return indexPath;
    }
    virtual void didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) {
        Q_UNUSED(tableView); Q_UNUSED(indexPath);
    }
    virtual void didDeselectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) {
        Q_UNUSED(tableView); Q_UNUSED(indexPath);
    }
    // Asked once per swipe on a row (when the data source commits edits). The table shows no delete
    // control of its own, whatever the answer.
    virtual TableViewCellEditingStyle editingStyleForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) {
        Q_UNUSED(tableView); Q_UNUSED(indexPath); return TableViewCellEditingStyle::Delete;
    }
};

// A plain list of sections and rows. Only the rows in sight have cells: a long list keeps about a
// screenful of cells, reusing those that scroll away. Row heights are asked per row when the data is
// (re)loaded. Section headers float at the top while their section scrolls under them. The table header
// and footer views sit above and below the rows; other subviews added by the owner are laid out in content
// coordinates and scroll with the content.
class TableView : public ScrollView {
    Q_OBJECT

public:
    explicit TableView(const QRectF& frame = QRectF(), TableViewStyle style = TableViewStyle::Plain);
    ~TableView() override;

    TableViewStyle style() const { return style_; }

    TableViewDataSource* dataSource() const { return dataSource_.get(); }
    void setDataSource(TableViewDataSource* dataSource);
    TableViewDelegate* tableDelegate() const { return tableDelegate_.get(); }
    // Also the scroll view's delegate.
    void setDelegate(TableViewDelegate* delegate);

    qreal rowHeight() const { return rowHeight_; }
    void setRowHeight(qreal h);
    qreal sectionHeaderHeight() const { return sectionHeaderHeight_; }
    void setSectionHeaderHeight(qreal h) { sectionHeaderHeight_ = h; }
    qreal sectionFooterHeight() const { return sectionFooterHeight_; }
    void setSectionFooterHeight(qreal h) { sectionFooterHeight_ = h; }
    TableViewCellSeparatorStyle separatorStyle() const { return separatorStyle_; }
    void setSeparatorStyle(TableViewCellSeparatorStyle s);
    QColor separatorColor() const { return separatorColor_; }
    void setSeparatorColor(const QColor& c);
    bool allowsSelection() const { return allowsSelection_; }
    void setAllowsSelection(bool a) { allowsSelection_ = a; }

    View* tableHeaderView() const { return tableHeaderView_.data(); }
    // Taken over. Setting the header already set lays the table out again for its current height.
    void setTableHeaderView(View* view);
    View* tableFooterView() const { return tableFooterView_.data(); }
    void setTableFooterView(View* view);   // taken over

    // Asks the data source again for every row. A row in sight that gets its own cell back keeps it as it
    // stands (a field being edited in it goes on); cells not given back leave the screen, ending any editing
    // in them, and so does a cell given to another row.
    void reloadData();
    // Row changes: the table takes the new counts and heights and redraws (without row animations).
    void beginUpdates();
    void endUpdates();
    void insertRowsAtIndexPaths(const QList<IndexPath>& paths, TableViewRowAnimation animation);
    void deleteRowsAtIndexPaths(const QList<IndexPath>& paths, TableViewRowAnimation animation);
    // The rows are asked again as reloadData asks them.
    void reloadRowsAtIndexPaths(const QList<IndexPath>& paths, TableViewRowAnimation animation);
    void reloadSections(const QList<int>& sections, TableViewRowAnimation animation);

    // Null when there is none to reuse; a reused cell got prepareForReuse. While a reload asks a row again,
    // the cell that row had is the one handed out.
    TableViewCell* dequeueReusableCell(const QString& identifier);

    int numberOfSections() const;
    int numberOfRowsInSection(int section) const;
    QRectF rectForSection(int section) const;
    QRectF rectForHeaderInSection(int section) const;
    QRectF rectForFooterInSection(int section) const;
    QRectF rectForRowAtIndexPath(const IndexPath& indexPath) const;
    // The row under a point in content coordinates; nothing between rows or outside them.
    std::optional<IndexPath> indexPathForRowAtPoint(const QPointF& point) const;
    std::optional<IndexPath> indexPathForCell(const TableViewCell* cell) const;
    QList<IndexPath> indexPathsForRowsInRect(const QRectF& rect) const;
    // The cells in sight, in row order.
    QList<TableViewCell*> visibleCells() const;
    QList<IndexPath> indexPathsForVisibleRows() const;
    // The cell of a row in sight; null otherwise.
    TableViewCell* cellForRowAtIndexPath(const IndexPath& indexPath) const;
    View* headerViewForSection(int section) const;

    std::optional<IndexPath> indexPathForSelectedRow() const { return selected_; }
    void selectRowAtIndexPath(const std::optional<IndexPath>& indexPath, bool animated,
                              TableViewScrollPosition scrollPosition);
    void deselectRowAtIndexPath(const IndexPath& indexPath, bool animated);
    void scrollToRowAtIndexPath(const IndexPath& indexPath, TableViewScrollPosition position, bool animated);

    // How many cells the table holds (in sight plus kept for reuse); tests and the benchmark read it.
    int cellCount() const;

    void layoutSubviews() override;
    void touchesBegan(const TouchSet& touches, Event* event) override;
    void touchesMoved(const TouchSet& touches, Event* event) override;
    void touchesEnded(const TouchSet& touches, Event* event) override;
    void touchesCancelled(const TouchSet& touches, Event* event) override;

protected:
    void contentOffsetDidChange() override;
    void boundsSizeChanged(const QSizeF& oldSize) override;
    // A cell deleted by someone else (its owner) leaves the table's lists.
    void willRemoveSubview(View* subview) override;

private:
    struct Section {
        qreal top = 0;
        qreal headerHeight = 0;
        qreal footerHeight = 0;
        QString headerTitle;
        QString footerTitle;
        std::vector<qreal> rowTops;   // relative to the section's top, after the header
        std::vector<qreal> rowHeights;
        qreal height = 0;
    };
    class RowSwipe;
    friend class RowSwipe;

    void rebuildGeometry();
    void tile();
    void recycle(TableViewCell* cell);
    // A reload's two halves around asking the rows again: the cells taken off their rows wait in the pool,
    // still shown, then those not given back to their own rows are put away.
    void holdForReload(const QMap<IndexPath, TableViewCell*>& cells);
    void putAwayHeldCells();
    void layoutHeaders(int first, int last);
    void placeTableHeaderFooter();
    void configureCell(TableViewCell* cell);
    void rowSwiped(const QPointF& windowPoint);
    bool isEditableRowAt(const QPointF& windowPoint);
    int sectionAtY(qreal y) const;

    TableViewStyle style_;
    WeakDelegate<TableViewDataSource> dataSource_;
    WeakDelegate<TableViewDelegate> tableDelegate_;
    qreal rowHeight_ = 44;
    qreal sectionHeaderHeight_ = 22;
    qreal sectionFooterHeight_ = 22;
    TableViewCellSeparatorStyle separatorStyle_ = TableViewCellSeparatorStyle::SingleLine;
    QColor separatorColor_ = QColor(0xe0, 0xe0, 0xe0);
    bool allowsSelection_ = true;
    QPointer<View> tableHeaderView_;
    QPointer<View> tableFooterView_;

    std::vector<Section> sections_;
    qreal rowsTop_ = 0;
    bool loaded_ = false;
    bool tiling_ = false;
    int updates_ = 0;
    QMap<IndexPath, TableViewCell*> visible_;
    QHash<QString, QList<TableViewCell*>> reusable_;
    // During a reload: the rows it asks again and the cells they had; the row being asked.
    QMap<IndexPath, QPointer<TableViewCell>> held_;
    std::optional<IndexPath> asking_;
    QMap<int, QPointer<View>> headers_;
    std::optional<IndexPath> selected_;
    std::optional<IndexPath> pressed_;
    QPointF pressStart_;
    RowSwipe* swipe_ = nullptr;
};

}  // namespace ui
