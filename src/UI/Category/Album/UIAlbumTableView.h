#pragma once

#include "Platform/Ui/Button.h"
#include "Platform/Ui/ImageView.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/WeakDelegate.h"
#include "UI/Widgets/UIExtendedTableView.h"

#include <QList>

#include <memory>

class AlbumCell;
class AppSubjects;

class AlbumCellDelegate : public ui::DelegateTarget {
public:
    ~AlbumCellDelegate() override = default;
    // A tap on the card; the index is always -1.
    virtual void albumCell(AlbumCell* cell, int selectAtIndex) = 0;
};

// One album card: its head (name and keep button) over the album's picture. From the layout "AlbumCell".
class AlbumCell : public ui::View {
    Q_OBJECT

public:
    static constexpr qreal kHeight = 185;

    static AlbumCell* loadFromLayout();
    ~AlbumCell() override;

    void initViewWithDefault();
    void fillWithData(const std::shared_ptr<AppSubjects>& album);
    void setBtnAlbumStatis();
    void keepAlbumTaped();
    void viewBeTaped(const QPointF& pointInCard);

    const std::shared_ptr<AppSubjects>& album() const { return album_; }
    AlbumCellDelegate* delegate() const { return delegate_.get(); }
    void setDelegate(AlbumCellDelegate* d) { delegate_ = d; }

    ui::View* headView = nullptr;
    ui::Label* name = nullptr;
    ui::ImageView* icon = nullptr;
    ui::Button* btnKeep = nullptr;

private:
    AlbumCell();

    std::shared_ptr<AppSubjects> album_;
    ui::WeakDelegate<AlbumCellDelegate> delegate_;
};

// An extended table whose rows are hidden spacers, with a pool of ten cards laid over them: cards that
// scroll past stay stacked at the top as 30-pt heads.
class UIAlbumTableView : public UIExtendedTableView {
    Q_OBJECT

public:
    static constexpr int kPoolSize = 10;
    static constexpr int indexCount = 4;
    static constexpr qreal headHeight = 30;
    static constexpr qreal cellHeight = 190;
    static constexpr qreal keyOffset = (cellHeight - headHeight) * (indexCount - 1);
    static constexpr qreal willChangeIndexHeight = cellHeight - headHeight;
    // Where a card without an album waits, out of sight.
    static constexpr qreal kParkedY = -600;

    explicit UIAlbumTableView(const QRectF& frame);
    ~UIAlbumTableView() override;

    void updateData(const QList<std::shared_ptr<AppSubjects>>& records);
    void updateCellFavoriteStatic();
    void clearData();
    void scrollViewScrolling(ui::ScrollView* scrollView);
    void setExCellDelegate(AlbumCellDelegate* delegate);

    const QList<std::shared_ptr<AppSubjects>>& cells() const { return cells_; }
    const QList<AlbumCell*>& views() const { return views_; }
    const QList<std::shared_ptr<AppSubjects>>& activityCells() const { return activityCells_; }
    qreal lastOffsetY() const { return lastOffsetY_; }

private:
    void place(int view, qreal y);
    void park(int view);
    // Cards 0 to 2 at their natural places; false when the records ran out first (the rest parked).
    bool layoutAtRest();
    void fill(int view, const std::shared_ptr<AppSubjects>& record);
    void rebuildActivity(int m);

    QList<std::shared_ptr<AppSubjects>> cells_;
    QList<AlbumCell*> views_;
    QList<std::shared_ptr<AppSubjects>> activityCells_;
    QList<std::shared_ptr<AppSubjects>> oldCells_;
    qreal lastOffsetY_ = 0;
    ui::WeakDelegate<AlbumCellDelegate> cellDelegate_;
};
