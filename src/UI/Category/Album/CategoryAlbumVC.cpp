/*
 * Lists albums. CategoryAlbum is a view holding a filter header and a table of album cards. In
 * page mode it loads filtered pages through list_, caches each filter's first page under its own
 * key, and re-marks kept albums when the album-changed notification arrives. Built with given
 * data, it shows just those albums, with no header or paging. AlbumHeaderView is a drop-down of
 * five filter titles: one tap opens it, a tap on a title picks that filter and closes it, and the
 * choice goes to its delegate as a category and type from kFilters. CategoryAlbumVC hosts one
 * CategoryAlbum in either mode; with data, tapping a card pushes that album's detail screen.
 */
#include "UI/Category/Album/CategoryAlbumVC.h"

#include "Model/AppSubjects.h"
#include "Platform/Core/TextMeasure.h"
#include "Platform/Ui/Animation.h"
#include "Platform/Ui/NavigationController.h"
#include "Platform/Ui/Window.h"
#include "Service/ApiRequests.h"
#include "Service/AppGlobal.h"
#include "Service/SharedFunctions.h"
#include "UI/Category/Album/CategoryAlbumDetailVC.h"
#include "UI/Category/CategoryCommon.h"
#include "UI/Widgets/UITLoadingMaskView.h"

namespace {

// Reuse identifier for the hidden spacer cells returned to the table.
constexpr const char* kSpacerIdentifier = "___categoryAlbumCell";

struct Filter {
    int category;
    int type;
};
// Indexed like arrTitles: title i picks kFilters[i]. The fourth title sends category 1, type 3;
// the last sends category 2, type 0. The two lists must keep the same length and order.
constexpr Filter kFilters[] = {{1, 0}, {1, 1}, {1, 2}, {1, 3}, {2, 0}};

}  // namespace

// ---- AlbumHeaderView ----

const QStringList& AlbumHeaderView::arrTitles() {
    static const QStringList titles{QStringLiteral("全部合辑"), QStringLiteral("经典合辑"), QStringLiteral("特色合辑"),
                                    QStringLiteral("厂商合辑"), QStringLiteral("软件合辑")};
    return titles;
}

AlbumHeaderView::AlbumHeaderView(const QRectF& frame) : ui::View(frame), normalRect_(frame) {
    setClipsToBounds(true);
    setBackgroundColor(Qt::transparent);
    // Arrow at x 185 on the closed, 43-tall header.
    unfoldButton_ = new ui::Button(QRectF(185, 0, 50, 43), ui::ButtonType::Custom);
    unfoldButton_->setImage(ui::Image::named(QStringLiteral("category_album_down")));
    addSubview(unfoldButton_);
    const QStringList& titles = arrTitles();
    for (int i = 0; i < titles.size(); ++i) {
        // Rows are 44 tall and stacked from y 0, so row i starts at 44 * i. Closed, the 43-tall
        // clipped frame shows only the first row, which carries the chosen title.
        auto* label = new ui::Label(QRectF(0, 44 * i, ui::kScreenWidth, 44));
        label->setBackgroundColor(Qt::transparent);
        label->setTextAlignment(ui::TextAlignment::Center);
        label->setFont(platform::text::systemFont(17));
        label->setTextColor(colorFromHexString(QStringLiteral("00c0ff")));
        label->setText(titles[i]);
        label->setUserInteractionEnabled(true);
        auto* line = new ui::View(QRectF(0, 43.5, ui::kScreenWidth, 0.5));
        line->setBackgroundColor(colorFromHexString(QStringLiteral("202020")));
        label->addSubview(line);
        QPointer<AlbumHeaderView> self(this);
        auto* tap = new ui::TapGestureRecognizer([self](ui::GestureRecognizer* g) {
            if (self)
                self->currentCategoryChanged(g);
        });
        label->addGestureRecognizer(tap);
        addSubview(label);
        arrLabels_.append(label);
        arrGestures_.append(tap);
    }
    // The open frame keeps the origin and width and reaches the last row's bottom: five rows give
    // a height of 220.
    unfoldRect_ = QRectF(frame.x(), frame.y(), frame.width(), arrLabels_.last()->frame().bottom());
}

AlbumHeaderView::~AlbumHeaderView() = default;

// Flips between open and closed. Closing animates back to normalRect_ and clears the black
// background only when the animation ends with the header still closed, so a quick reopen keeps it
// black. Opening turns black first, then grows.
void AlbumHeaderView::viewWillOpenOrClose() {
    QPointer<AlbumHeaderView> self(this);
    if (unfold_) {
        unfold_ = false;
        unfoldButton_->setImage(ui::Image::named(QStringLiteral("category_album_down")));
        ui::animate(animalTime_, [self] { if (self) self->setFrame(self->normalRect_); },
                    [self](bool) { if (self && !self->unfold_) self->setBackgroundColor(Qt::transparent); });
    } else {
        unfold_ = true;
        unfoldButton_->setImage(ui::Image::named(QStringLiteral("category_album_up")));
        setBackgroundColor(Qt::black);
        ui::animate(animalTime_, [self] { if (self) self->setFrame(self->unfoldRect_); });
    }
}

void AlbumHeaderView::showChosenTitle() {
    // The first row shows the chosen title, highlighted.
    ui::Label* first = arrLabels_.first();
    first->setText(arrTitles().value(currentIndex_));
    first->setTextColor(colorFromHexString(QStringLiteral("00c0ff")));
}

void AlbumHeaderView::currentCategoryChanged(ui::GestureRecognizer* recognizer) {
    // Each tap toggles first. If that opened the list, every row is rewritten in order with the
    // current choice highlighted, and nothing is chosen yet.
    viewWillOpenOrClose();
    if (unfold_) {
        for (int i = 0; i < arrLabels_.size(); ++i) {
            arrLabels_[i]->setText(arrTitles().value(i));
            arrLabels_[i]->setTextColor(colorFromHexString(i == currentIndex_ ? QStringLiteral("00c0ff")
                                                                              : QStringLiteral("848484")));
        }
        return;
    }
    // After closing, the tapped label's recognizer gives the choice; e.g. a tap on the third row
    // gives index 2 and filter {1, 2}.
    const int index = arrGestures_.indexOf(static_cast<ui::TapGestureRecognizer*>(recognizer));
    if (index < 0)
        return;
    currentIndex_ = index;
    showChosenTitle();
    category_ = kFilters[index].category;
    type_ = kFilters[index].type;
    // Sent even when the same title is picked again; CategoryAlbum ignores a repeat of its current
    // filter.
    if (AlbumHeaderViewDelegate* d = delegate_.get())
        d->albumHeaderViewCategoryChangedWithCategory(category_, type_);
}

// Closes an open list without choosing. The first row, rewritten to the first title while open,
// gets the chosen title back.
void AlbumHeaderView::viewNeedClose() {
    if (!unfold_)
        return;
    viewWillOpenOrClose();
    showChosenTitle();
}

// ---- CategoryAlbum ----

QString CategoryAlbum::cacheKeyFor(int category, int type) {
    // Each filter keeps its own first page, so one filter's cards never show under another's title.
    if (category == 1 && type == 0)
        return QString::fromLatin1(kCacheKey);
    // E.g. category 2, type 0 gives kCacheKey + "_2_0"; filter {1, 0} uses the plain key.
    return QStringLiteral("%1_%2_%3").arg(QString::fromLatin1(kCacheKey)).arg(category).arg(type);
}

CategoryAlbum::CategoryAlbum(const QRectF& frame) : ui::View(frame) {
    setBackgroundColor(Qt::transparent);
    // The header sits at y -10 above the table's top at 33. It is added after the table so it
    // draws over it when open.
    headerView_ = new AlbumHeaderView(QRectF(0, -10, ui::kScreenWidth, 43));
    headerView_->setDelegate(this);
    const QRectF b = bounds();
    tableView_ = new UIAlbumTableView(QRectF(b.x(), b.y() + 33, b.width(), b.height() - 34));
    tableView_->setBackgroundColor(Qt::transparent);
    tableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    tableView_->setDataSource(this);
    tableView_->setDelegate(this);
    tableView_->setExtendedDelegate(this);
    tableView_->setSupportPager(true);
    tableView_->setSupportRefresh(true);
    addSubview(tableView_);
    addSubview(headerView_);
    setUpList();
    list_.setCacheKey(cacheKeyFor(currentCategory_, currentType_));
    // The builder reads the current filter at every request, so after a filter change the next
    // page asks for the new filter.
    list_.setRequestBuilder([this](const ListAsk& ask) {
        auto request = albumListRequest(currentCategory_, currentType_, ask.page);
        request->setTimeOutSeconds(kLongTimeOutSeconds);
        return request;
    });
    list_.setReader([](const QByteArray& bytes) -> std::optional<ListPage<std::shared_ptr<AppSubjects>>> {
        const std::optional<QJsonArray> albums = list_reply::array(bytes);
        if (!albums) return std::nullopt;
        ListPage<std::shared_ptr<AppSubjects>> page;
        for (const QJsonValue& v : *albums) {
            const QJsonObject o = v.toObject();
            // An empty album is no card.
            if (!v.isObject() || category::intValue(o.value(QStringLiteral("AppCount"))) == 0) continue;
            page.rows.append(AppSubjects::AppSubjectsFromDictionary(o));
        }
        // The pager follows what the portal sent, empty albums included.
        page.records = int(albums->size());
        return page;
    });
    // Set before the first load, which runs at once on the next line.
    list_.setPaging(ListPaging{0, 9});
    loadRemoteData();
    // The token is kept so the destructor can remove the observer, whose closure captures this.
    albumObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(AppGlobal::kAlbumChangedNotification),
        [this](const platform::Notification&) { localAlbumsHasChanged(); });
}

// Data mode: no header, no pager or refresh, no request builder and no notification observer; rows
// are set directly.
CategoryAlbum::CategoryAlbum(const QRectF& frame, const QList<std::shared_ptr<AppSubjects>>& data, bool useDelegate)
    : ui::View(frame), pageMode_(false) {
    setBackgroundColor(Qt::transparent);
    tableView_ = new UIAlbumTableView(bounds());
    tableView_->setBackgroundColor(Qt::transparent);
    tableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    tableView_->setDataSource(this);
    tableView_->setDelegate(this);
    tableView_->setExtendedDelegate(this);
    tableView_->setSupportPager(false);
    tableView_->setSupportRefresh(false);
    addSubview(tableView_);
    // Only with useDelegate do card taps reach albumCell and then albumSelectedBlock.
    if (useDelegate)
        tableView_->setExCellDelegate(this);
    setUpList();
    list_.setRows(data);
}

CategoryAlbum::~CategoryAlbum() { albumObserver_.reset(); }

void CategoryAlbum::setUpList() {
    list_.setTable(tableView_);
    list_.setOnRowsChanged([this] {
        // On every row change, kept albums are marked, the rows are handed to the table, and the
        // table reloads.
        category::markKept(list_.rows());
        tableView_->updateData(list_.rows());
        tableView_->reloadData();
    });
}

void CategoryAlbum::loadRemoteData() {
    list_.firstLoad(ListFirstLoad::maskOver(tableView_));
}

void CategoryAlbum::localAlbumsHasChanged() {
    // Kept state is marked again and handed to the cells without a full reload.
    category::markKept(list_.rows());
    tableView_->updateData(list_.rows());
    tableView_->updateCellFavoriteStatic();
}

int CategoryAlbum::numberOfRowsInSection(ui::TableView*, int) { return list_.rowCount(); }

ui::TableViewCell* CategoryAlbum::cellForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath&) {
    // Every row gets a hidden spacer cell; the cards come from the rows handed to tableView_
    // through updateData.
    ui::TableViewCell* cell = tableView->dequeueReusableCell(QString::fromLatin1(kSpacerIdentifier));
    if (!cell) {
        cell = new ui::TableViewCell(ui::TableViewCellStyle::Default, QString::fromLatin1(kSpacerIdentifier));
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    }
    cell->setHidden(true);
    return cell;
}

qreal CategoryAlbum::heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath& indexPath) {
    // The last row is 195 tall, the rest cellHeight; with 4 rows, row 3 is the 195 one.
    return indexPath.row == list_.rowCount() - 1 ? 195 : UIAlbumTableView::cellHeight;
}

void CategoryAlbum::scrollViewDidScroll(ui::ScrollView* scrollView) {
    tableView_->exScrollViewDidScroll(scrollView);
    tableView_->scrollViewScrolling(scrollView);
}

void CategoryAlbum::scrollViewWillBeginDragging(ui::ScrollView*) {
    // Starting a drag closes an open filter list.
    if (headerView_)
        headerView_->viewNeedClose();
}

void CategoryAlbum::scrollViewDidEndDragging(ui::ScrollView* scrollView, bool) {
    tableView_->exScrollViewDidEndDragging(scrollView);
}

void CategoryAlbum::extendedTableDidTriggerRefresh(UIExtendedTableView* table) {
    // Without page mode, the table's refresh and next page are ended at once.
    if (!pageMode_) {
        table->dataSourceDidFinishedRequesting(table);
        return;
    }
    list_.refresh();
}

void CategoryAlbum::extendedTableDidTriggerLoadNextPage(UIExtendedTableView* table) {
    if (!pageMode_) {
        table->dataSourceDidFinishedRequesting(table);
        return;
    }
    list_.nextPage();
}

bool CategoryAlbum::extendedTableDataSourceIsRequesting(UIExtendedTableView*) { return list_.isRequesting(); }

void CategoryAlbum::albumHeaderViewCategoryChangedWithCategory(int category, int type) {
    // Ignored in data mode, or when the filter is unchanged.
    if (!pageMode_ || (category == currentCategory_ && type == currentType_))
        return;
    // Only with rows is there a row 0 to scroll to.
    if (list_.rowCount() > 0)
        tableView_->scrollToRowAtIndexPath(ui::IndexPath(0, 0), ui::TableViewScrollPosition::Top, false);
    currentCategory_ = category;
    currentType_ = type;
    // The cards of the previous filter go; this filter's own cached page stands in until its reply.
    list_.restart();
    // The key changes before showCachedCopy, so the new filter's own cache is read.
    list_.setCacheKey(cacheKeyFor(category, type));
    list_.showCachedCopy();
    list_.sendFirstPage();
}

// Forwards a card tap to albumSelectedBlock, if set.
void CategoryAlbum::albumCell(AlbumCell* cell, int) {
    if (albumSelectedBlock)
        albumSelectedBlock(cell);
}

// ---- CategoryAlbumVC ----

CategoryAlbumVC::CategoryAlbumVC() = default;
CategoryAlbumVC::~CategoryAlbumVC() = default;

// Must run before the view loads; viewDidLoad picks the mode from b_postData_.
void CategoryAlbumVC::initWithData(const QList<std::shared_ptr<AppSubjects>>& albums) {
    b_postData_ = true;
    albums_ = albums;
}

void CategoryAlbumVC::viewDidLoad() {
    view()->setBackgroundColor(Qt::transparent);
    const QRectF b = view()->bounds();
    if (!b_postData_) {
        // Page mode leaves 100 points below the album view; data mode leaves 50.
        albumView_ = new CategoryAlbum(QRectF(0, 0, b.width(), b.height() - 100));
    } else {
        albumView_ = new CategoryAlbum(QRectF(0, 0, b.width(), b.height() - 50), albums_, true);
        QPointer<CategoryAlbumVC> self(this);
        albumView_->albumSelectedBlock = [self](AlbumCell* card) {
            if (!self || !card || !card->album() || !self->navigationController())
                return;
            // The detail screen opens in from-app-detail mode, so its back title and row taps
            // follow that path.
            self->navigationController()->pushViewController(new CategoryAlbumDetailVC(card->album(), true), true);
        };
    }
    view()->addSubview(albumView_);
    QPointer<CategoryAlbumVC> self(this);
    // The left item pops this screen; the title is fixed.
    navigationItem()->setLeftBarButtonItem(category::barTextItem(
        QRectF(0, 0, 50, 30), QStringLiteral("app_navigation_back_button_bg"), QStringLiteral("详情"), this, [self] {
            if (self && self->navigationController())
                self->navigationController()->popViewController(true);
        }));
    navigationItem()->setTitleView(category::orangeTitleView(QStringLiteral("相关合辑")));
}
