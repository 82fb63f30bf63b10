/*
 * Fills the favourites page's two-section table from copies of the followed topics and kept albums
 * that AppGlobal holds, and copies each list again when its change notification arrives. Rows are
 * AttentionCells with a topic or an album layout. A cell left open is closed again on a tab
 * change, at the start of a drag, on a row tap, or when a cell asks for it. The table's refresh
 * and pager are off, and its refresh and next-page callbacks finish at once. Every instance
 * applies the same static tab-bar rule.
 */
#include "UI/Category/CategoryFavorite.h"

#include "Model/AppSubjects.h"
#include "Model/Attention.h"
#include "Platform/Core/TextMeasure.h"
#include "Platform/Ui/Label.h"
#include "Service/AppGlobal.h"
#include "Service/SharedFunctions.h"
#include "UI/Category/Album/CategoryAlbumDetailVC.h"
#include "UI/Category/Attention/AttentionScreens.h"
#include "UI/Category/CategoryCommon.h"
#include "UI/Category/CategoryViewController.h"
#include "UI/Widgets/KVWebCacheCategory.h"
#include "UI/Widgets/WidgetHooks.h"

namespace {

// Created on first use and never destroyed.
category::TabBarRule& tabBarRule() {
    static category::TabBarRule rule;
    return rule;
}

// The count is inserted as given, with no parsing, so an empty value still yields the surrounding
// words.
QString countText(const QString& n) { return QStringLiteral("共计%1款").arg(n); }

}  // namespace

CategoryFavorite::CategoryFavorite(const QRectF& frame) : ui::View(frame) {
    setBackgroundColor(Qt::transparent);
    // The lists are read here and afterwards only when the change notifications arrive.
    attentions_ = AppGlobal::getCurrentAttentions();
    albums_ = AppGlobal::getCurrentAlbums();

    // The table is as wide as the screen and as tall as the given frame, whatever the frame's
    // width.
    tableView_ = new UIExtendedTableView(QRectF(0, 0, ui::kScreenWidth, frame.height()));
    tableView_->setBackgroundColor(Qt::transparent);
    tableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    tableView_->setDataSource(this);
    tableView_->setDelegate(this);
    tableView_->setExtendedDelegate(this);
    tableView_->setSupportPager(false);
    tableView_->setSupportRefresh(false);
    addSubview(tableView_);

    // Each callback captures this; the destructor resets all three handles before the page goes
    // away.
    auto& center = platform::NotificationCenter::defaultCenter();
    attentionObserver_ = center.addObserver(QString::fromLatin1(AppGlobal::kAttentionChangedNotification),
                                            [this](const platform::Notification&) { localAttentionsHasChanged(); });
    albumObserver_ = center.addObserver(QString::fromLatin1(AppGlobal::kAlbumChangedNotification),
                                        [this](const platform::Notification&) { localAlbumsHasChanged(); });
    tabObserver_ = center.addObserver(QStringLiteral("com.yoqnet.tabbar.changed"),
                                      [this](const platform::Notification&) { tabBarIndexHasChanged(); });
}

CategoryFavorite::~CategoryFavorite() {
    attentionObserver_.reset();
    albumObserver_.reset();
    tabObserver_.reset();
}

// The check reads AppGlobal afresh rather than attentions_, and nothing is shown when the shell
// left the hook unset.
void CategoryFavorite::tryShowLeading() {
    if (!AppGlobal::getCurrentAttentions().isEmpty() && widgetHooks().showLeading)
        widgetHooks().showLeading(5);
}

// Only visible AttentionCells whose topic or album has select set are told to resume; every other
// cell is left as it is.
void CategoryFavorite::tableViewCellResumeNormal() {
    for (ui::TableViewCell* c : tableView_->visibleCells()) {
        auto* cell = qobject_cast<AttentionCell*>(c);
        if (!cell)
            continue;
        const bool open = (cell->subject() && cell->subject()->select) || (cell->attention() && cell->attention()->select);
        if (open)
            cell->viewShouldResumeNormal();
    }
}

void CategoryFavorite::localAttentionsHasChanged() {
    // Replaces the whole list and reloads both sections, not just the topic section.
    attentions_ = AppGlobal::getCurrentAttentions();
    tableView_->reloadData();
}

void CategoryFavorite::localAlbumsHasChanged() {
    albums_ = AppGlobal::getCurrentAlbums();
    tableView_->reloadData();
}

void CategoryFavorite::tabBarIndexHasChanged() { tableViewCellResumeNormal(); }

void CategoryFavorite::attentionCellShouldResumeNormal(AttentionCell*) { tableViewCellResumeNormal(); }

int CategoryFavorite::numberOfSectionsInTableView(ui::TableView*) { return 2; }

int CategoryFavorite::numberOfRowsInSection(ui::TableView*, int section) {
    // Any section past 1 has no rows.
    return section == 0 ? int(attentions_.size()) : section == 1 ? int(albums_.size()) : 0;
}

qreal CategoryFavorite::heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath& indexPath) {
    // Topic rows are 105 high; album rows, and any other section, are 128.
    return indexPath.section == 0 ? 105 : 128;
}

qreal CategoryFavorite::heightForHeaderInSection(ui::TableView*, int) { return 38; }

// A new header is built on each call. The 28-high dim bar leaves 10 transparent points below it in
// the 38-high header, and the 0.5 line runs from x 80 to 12 points short of the right edge.
ui::View* CategoryFavorite::viewForHeaderInSection(ui::TableView*, int section) {
    auto* header = new ui::View(QRectF(0, 0, ui::kScreenWidth, 38));
    header->setBackgroundColor(Qt::transparent);
    auto* bar = new ui::View(QRectF(0, 0, ui::kScreenWidth, 28));
    bar->setBackgroundColor(Qt::black);
    bar->setAlpha(0.4);
    header->addSubview(bar);
    auto* label = new ui::Label(QRectF(15, 0, 65, 28));
    label->setBackgroundColor(Qt::transparent);
    label->setTextColor(Qt::white);
    label->setFont(platform::text::systemFont(14));
    label->setText(section == 0 ? QStringLiteral("热门关注") : QStringLiteral("合辑收藏"));
    header->addSubview(label);
    auto* line = new ui::View(QRectF(80, 13, ui::kScreenWidth - 92, 0.5));
    line->setBackgroundColor(colorFromHexString(QStringLiteral("536C6B")));
    header->addSubview(line);
    return header;
}

ui::TableViewCell* CategoryFavorite::cellForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) {
    const bool topic = indexPath.section == 0;
    const QString id = QString::fromLatin1(topic ? AttentionCell::kTopicIdentifier : AttentionCell::kAlbumIdentifier);
    auto* cell = qobject_cast<AttentionCell*>(tableView->dequeueReusableCell(id));
    // Delegate, selection style and subviews are set up once, on a new cell. Every cell, new or
    // reused, gets the favourite styling again before its record is set.
    if (!cell) {
        cell = topic ? AttentionCell::loadTopicLayout() : AttentionCell::loadAlbumLayout();
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
        cell->setDelegate(this);
        cell->initCellSubViewsDault();
    }
    cell->updateCellWithFavorite();
    cell->setViewFavoriteStatic();
    if (topic) {
        const std::shared_ptr<Attention> a = attentions_.value(indexPath.row);
        // With no record at this row, the cell is returned styled but without new content.
        if (!a)
            return cell;
        cell->setAttention(a);
        // Only topic rows force the icon to 300 x 90; album rows keep their layout's icon frame.
        cell->icon->setFrame(QRectF(0, 0, 300, 90));
        UIImageViewKVWebCache::setImageWithString(cell->icon, a->bigIcon);
        cell->name->setText(a->name);
        cell->count1->setText(countText(a->appCount));
        cell->count2->setText(countText(a->appCount));
        cell->description->setText(a->recommend);
        // The new-count text appears only when addAppCount parses to 1 or more: "3" fills it,
        // while "0" or non-numeric text parses to 0 and leaves it empty.
        cell->add2->setText(a->addAppCount.toInt() >= 1 ? QStringLiteral("新增%1款").arg(a->addAppCount) : QString());
    } else {
        const std::shared_ptr<AppSubjects> s = albums_.value(indexPath.row);
        if (!s)
            return cell;
        cell->setSubject(s);
        UIImageViewKVWebCache::setImageWithString(cell->icon, s->bigIcon);
        cell->name->setText(s->Name);
        cell->count1->setText(countText(s->AppCount));
        cell->count2->setText(countText(s->AppCount));
        cell->description->setText(s->Description);
        cell->add2->setText(QString());
    }
    // An empty new-count label is hidden, so album rows never show it.
    cell->add2->setHidden(cell->add2->text().isEmpty());
    return cell;
}

void CategoryFavorite::didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath& indexPath) {
    // Open cells are closed before the detail screen is pushed; the detail screen is given
    // "favorite" as the place it was opened from.
    tableViewCellResumeNormal();
    if (indexPath.section == 0) {
        if (const std::shared_ptr<Attention> a = attentions_.value(indexPath.row))
            CategoryViewController::pushOnTab(new AttentionDetailVC(a, QStringLiteral("favorite")));
    } else if (const std::shared_ptr<AppSubjects> s = albums_.value(indexPath.row)) {
        CategoryViewController::pushOnTab(new CategoryAlbumDetailVC(s, QStringLiteral("favorite")));
    }
}

void CategoryFavorite::scrollViewDidScroll(ui::ScrollView* scrollView) {
    // Passes the scroll to the table's own pull handling first, then to the shared tab-bar rule.
    tableView_->exScrollViewDidScroll(scrollView);
    tabBarRule().apply(scrollView);
}

void CategoryFavorite::scrollViewWillBeginDragging(ui::ScrollView*) { tableViewCellResumeNormal(); }

void CategoryFavorite::scrollViewDidEndDragging(ui::ScrollView* scrollView, bool) {
    tableView_->exScrollViewDidEndDragging(scrollView);
}

// Refresh and paging are switched off; if either fires anyway, the table is told at once that the
// request has ended.
void CategoryFavorite::extendedTableDidTriggerRefresh(UIExtendedTableView* table) {
    table->dataSourceDidFinishedRequesting(table);
}

void CategoryFavorite::extendedTableDidTriggerLoadNextPage(UIExtendedTableView* table) {
    table->dataSourceDidFinishedRequesting(table);
}
