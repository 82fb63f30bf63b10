/*
 * Shows the related tab as a table view that is its own data source and delegate. setAppDetailInfo
 * parses the app's related apps and subjects from JSON and then requests its list of review and
 * raider articles; a loading row shows until that request finishes or fails. rows_ is rebuilt as a
 * flat list of typed rows (headers, article rows, one apps row, one subjects row) each time the
 * table asks for its row count. The other table callbacks read rows_ by row index. Taps on rows,
 * or on the app and subject buttons in cells, push screens made by screenRoutes onto
 * navController_.
 */
#include "UI/Detail/AppDetailRelateView.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "Model/AppDetailInfo.h"
#include "Model/AppInfoLite.h"
#include "Model/AppInfoParser.h"
#include "Model/AppReviewAndRaider.h"
#include "Model/AppSubjects.h"
#include "Platform/Core/TextMeasure.h"
#include "Platform/Ui/ActivityIndicatorView.h"
#include "Service/ApiRequests.h"
#include "UI/Detail/AppDetailViewController.h"
#include "UI/Widgets/KVWebCacheCategory.h"
#include "UI/Widgets/ScreenRoutes.h"

namespace {

// One reuse identifier per cell layout; reuseIdentifierForType and the table callbacks pick among
// them by row type.
const QString kReviewCell = QStringLiteral("AppReviewListReviewCell");
const QString kRaiderCell = QStringLiteral("AppReviewListRaiderCell");
const QString kAppsCell = QStringLiteral("AppReviewListRelateAppsCell");
const QString kSubjectsCell = QStringLiteral("AppDetailSubjectsCell");
const QString kLoadingCell = QStringLiteral("AppDetailRelateLoadingCell");
const QString kNoContentCell = QStringLiteral("AppDetailRelateNoContentCell");

ui::Image placeholder() { return ui::Image::named(QStringLiteral("placeHolder.png")); }

// Same label factory as the description tab: transparent background over the translucent cell.
ui::Label* label(const QRectF& frame, qreal size, const QColor& color, bool bold = false) {
    auto* l = new ui::Label(frame);
    l->setFont(bold ? platform::text::boldSystemFont(size) : platform::text::systemFont(size));
    l->setTextColor(color);
    l->setBackgroundColor(Qt::transparent);
    return l;
}

}  // namespace

// ---- AppReviewListCell

AppReviewListCell::AppReviewListCell(const QString& reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, reuseIdentifier) {
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    setBackgroundColor(QColor(255, 255, 255, 215));
}

AppReviewListCell::~AppReviewListCell() = default;

// Any type other than Review, Raider and CompanyApps gets the subjects identifier, Subjects
// included.
QString AppReviewListCell::reuseIdentifierForType(int type) {
    switch (type) {
        case AppDetailRelateView::Review: return kReviewCell;
        case AppDetailRelateView::Raider: return kRaiderCell;
        case AppDetailRelateView::CompanyApps: return kAppsCell;
        default: return kSubjectsCell;
    }
}

// Builds one of three layouts by type. The apps layout has four 60x60 slots, each an image tagged
// 5 to 8 under a button tagged 1 to 4 with the same box. The subjects layout has two 145x88 slots
// with images tagged 1 to 2 and buttons 3 to 4. Every other type gets the article layout. initCell
// and the tap handlers find slots by these tags, so they must stay in step.
AppReviewListCell* AppReviewListCell::loadFromLayout(int type) {
    auto* cell = new AppReviewListCell(reuseIdentifierForType(type));
    ui::View* content = cell->contentView();
    if (type == AppDetailRelateView::CompanyApps) {
        cell->setFrame(QRectF(0, 0, 320, kAppsHeight));
        ui::ImageView** outlets[] = {&cell->imgIconOneApp, &cell->imgIconTwoApp, &cell->imgIconThreeApp,
                                     &cell->imgIconFourApp};
        for (int slot = 0; slot < 4; ++slot) {
            // Slots start at x 18, 95, 172 and 249; the last ends at 309, inside the 320 width.
            const QRectF box(18 + slot * 77, 12, 60, 60);
            auto* picture = new ui::ImageView(box);
            picture->setTag(slot + 5);
            content->addSubview(picture);
            *outlets[slot] = picture;
            auto* button = new ui::Button(box);
            // The relate view turns this tag back into a list position by subtracting 1.
            button->setTag(slot + 1);
            button->addTarget(cell, ui::ControlEventTouchUpInside,
                              [cell](ui::Control* b) { cell->btnOneAppTap(static_cast<ui::Button*>(b)); });
            content->addSubview(button);
        }
    } else if (type == AppDetailRelateView::Subjects) {
        cell->setFrame(QRectF(0, 0, 320, kSubjectsHeight));
        for (int slot = 0; slot < 2; ++slot) {
            const QRectF box(10 + slot * 155, 10, 145, 88);
            auto* picture = new ui::ImageView(box);
            picture->setTag(slot + 1);
            picture->setContentMode(ui::ContentMode::ScaleAspectFill);
            content->addSubview(picture);
            auto* button = new ui::Button(box);
            // The relate view turns this tag back into a list position by subtracting 3.
            button->setTag(slot + 3);
            button->addTarget(cell, ui::ControlEventTouchUpInside,
                              [cell](ui::Control* b) { cell->btnSubjectsTap(static_cast<ui::Button*>(b)); });
            content->addSubview(button);
        }
    } else {
        cell->setFrame(QRectF(0, 0, 320, kArticleHeight));
        cell->icon = new ui::ImageView(QRectF(12, 11, 50, 50));
        cell->icon->layer()->setCornerRadius(8);
        cell->icon->setClipsToBounds(true);
        content->addSubview(cell->icon);
        cell->lableName = label(QRectF(72, 10, 236, 20), 15, QColor(0x22, 0x22, 0x22), true);
        content->addSubview(cell->lableName);
        cell->description = label(QRectF(72, 32, 236, 34), 12, QColor(0x66, 0x66, 0x66));
        cell->description->setNumberOfLines(2);
        cell->description->setLineBreakMode(platform::text::LineBreakMode::WordWrap);
        content->addSubview(cell->description);
    }
    // The separator sits on the bottom edge of the height set above, so the cell frame must be set
    // before this line.
    auto* separator = new ui::ImageView(QRectF(0, cell->frame().height() - 1, 320, 1));
    separator->setBackgroundColor(QColor(0, 0, 0, 30));
    content->addSubview(separator);
    return cell;
}

// Fills the cell from the data fields the table set just before. Article types need
// reviewAndRaider and otherwise return untouched. Apps and subjects slots are shown only where the
// list holds a non-null entry at that slot. Hidden slots cancel their load and clear the picture,
// so a reused cell does not keep the previous row's pictures.
void AppReviewListCell::initCell(int type) {
    ui::View* content = contentView();
    if (type == AppDetailRelateView::Review || type == AppDetailRelateView::Raider) {
        if (!reviewAndRaider) return;
        UIImageViewKVWebCache::setImageWithURL(icon, QUrl(reviewAndRaider->Logo), placeholder());
        description->setText(reviewAndRaider->Summary);
        lableName->setText(reviewAndRaider->Title);
    } else if (type == AppDetailRelateView::CompanyApps) {
        for (int slot = 0; slot < 4; ++slot) {
            auto* picture = qobject_cast<ui::ImageView*>(content->viewWithTag(slot + 5));
            ui::View* button = content->viewWithTag(slot + 1);
            // With two apps, slots 0 and 1 show and slots 2 and 3 hide, their buttons as well;
            // entries past the fourth are never shown.
            const bool shown = slot < arrayApps.size() && arrayApps.at(slot);
            if (button) button->setHidden(!shown);
            if (!picture) continue;
            picture->setHidden(!shown);
            if (shown) {
                UIImageViewKVWebCache::setImageWithString(picture, arrayApps.at(slot)->iconUrl, placeholder());
                picture->layer()->setCornerRadius(10);
                picture->setClipsToBounds(true);
            } else {
                UIImageViewKVWebCache::cancelCurrentImageLoad(picture);
                picture->setImage(ui::Image());
            }
        }
    } else if (type == AppDetailRelateView::Subjects) {
        for (int slot = 0; slot < 2; ++slot) {
            auto* picture = qobject_cast<ui::ImageView*>(content->viewWithTag(slot + 1));
            ui::View* button = content->viewWithTag(slot + 3);
            const bool shown = slot < arraySubjects.size() && arraySubjects.at(slot);
            if (button) button->setHidden(!shown);
            if (!picture) continue;
            picture->setHidden(!shown);
            if (shown) {
                UIImageViewKVWebCache::setImageWithString(picture, arraySubjects.at(slot)->bigIcon, placeholder());
                picture->layer()->setCornerRadius(12);
                picture->setClipsToBounds(true);
            } else {
                UIImageViewKVWebCache::cancelCurrentImageLoad(picture);
                picture->setImage(ui::Image());
            }
        }
    }
}

void AppReviewListCell::btnOneAppTap(ui::Button* button) {
    // The raw button tag goes to the delegate, which maps it to a list position.
    if (AppRevieListCellViewDelegate* d = delegate_.get()) d->tapAppReviewListCellBtnOpenAnotherAppDetail(button->tag());
}

void AppReviewListCell::btnSubjectsTap(ui::Button* button) {
    if (AppRevieListCellViewDelegate* d = delegate_.get()) d->tapAppReviewListCellBtnOpenSubjectDetailVC(button->tag());
}

// ---- AppDetailRelateHeaderCell

AppDetailRelateHeaderCell::AppDetailRelateHeaderCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, QString::fromLatin1(kReuseIdentifier)) {
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
}

AppDetailRelateHeaderCell::~AppDetailRelateHeaderCell() = default;

AppDetailRelateHeaderCell* AppDetailRelateHeaderCell::loadFromLayout() {
    auto* cell = new AppDetailRelateHeaderCell();
    cell->setFrame(QRectF(0, 0, 320, kHeight));
    cell->setBackgroundColor(QColor(0xf2, 0xf2, 0xf2, 230));
    ui::View* content = cell->contentView();
    cell->lineTop = new ui::ImageView(QRectF(0, 0, 320, 1));
    cell->lineTop->setImage(ui::Image::named(QStringLiteral("app_detail_line")));
    cell->lineBottom = new ui::ImageView(QRectF(0, kHeight - 1, 320, 1));
    cell->lineBottom->setImage(ui::Image::named(QStringLiteral("app_detail_line")));
    cell->lableCellTitle = label(QRectF(12, 8, 180, 20), 15, QColor(0xfe, 0x89, 0x00), true);
    cell->lableNum = label(QRectF(200, 8, 80, 20), 13, QColor(0x66, 0x66, 0x66));
    cell->lableNum->setTextAlignment(ui::TextAlignment::Right);
    cell->imgMor = new ui::ImageView(QRectF(290, 10, 16, 16));
    cell->imgMor->setImage(ui::Image::named(QStringLiteral("app_detail_more_arrow")));
    for (ui::View* v : {static_cast<ui::View*>(cell->lineTop), static_cast<ui::View*>(cell->lineBottom),
                        static_cast<ui::View*>(cell->lableCellTitle), static_cast<ui::View*>(cell->lableNum),
                        static_cast<ui::View*>(cell->imgMor)})
        content->addSubview(v);
    return cell;
}

void AppDetailRelateHeaderCell::initCell(int type) {
    // Only company and subject headers show the count, arrow and lines, matching the only header
    // rows that open a list when selected.
    const bool opens = type == AppDetailRelateView::CompanyHeader || type == AppDetailRelateView::SubjectHeader;
    switch (type) {
        case AppDetailRelateView::ReviewHeader: lableCellTitle->setText(QStringLiteral("评测：")); break;
        case AppDetailRelateView::RaiderHeader: lableCellTitle->setText(QStringLiteral("攻略：")); break;
        case AppDetailRelateView::CompanyHeader: lableCellTitle->setText(QStringLiteral("开发商相关应用")); break;
        // The default covers SubjectHeader and any other type.
        default: lableCellTitle->setText(QStringLiteral("相关合辑")); break;
    }
    lableNum->setHidden(!opens);
    imgMor->setHidden(!opens);
    lineTop->setHidden(!opens);
    lineBottom->setHidden(!opens);
}

void AppDetailRelateHeaderCell::setNum(int num) { lableNum->setText(QString::asprintf("%d", num)); }

// ---- AppDetailRelateView

AppDetailRelateView::AppDetailRelateView(const QRectF& frame) : ui::TableView(frame) {
    setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    setBackgroundColor(Qt::transparent);
    // The table serves itself as data source and delegate, so every row callback below reads this
    // object's rows_.
    setDataSource(this);
    setDelegate(this);
}

AppDetailRelateView::~AppDetailRelateView() {
    arrayRelateApps_.clear();
    arrayAppSubjects_.clear();
    bindApp_.reset();
    // The outstanding request is cancelled with its delegates cleared, so no reply reaches this
    // view once it is destroyed.
    if (request_) request_->clearDelegatesAndCancel();
}

// The row types in table order.
QList<int> AppDetailRelateView::cellTypeData() const {
    QList<int> out;
    for (const Row& r : rows_) out.append(r.type);
    return out;
}

// Replaces the bound app: the parsed lists are rebuilt, and b_request_ is cleared so the reload
// shows the loading row. Entries that are not objects, or that the parser rejects, are skipped.
// The article request starts only after the reload.
void AppDetailRelateView::setAppDetailInfo(const std::shared_ptr<AppDetailInfo>& app) {
    bindApp_ = app;
    arrayRelateApps_.clear();
    arrayAppSubjects_.clear();
    b_request_ = false;
    if (app) {
        for (const QJsonValue& v : app->relateApps) {
            if (v.isObject())
                if (auto a = AppInfoParser::appInfoLiteFromDictionary(v.toObject())) arrayRelateApps_.append(a);
        }
        for (const QJsonValue& v : app->subjects) {
            if (v.isObject())
                if (auto s = AppSubjects::AppSubjectsOfDetailFromDictionary(v.toObject())) arrayAppSubjects_.append(s);
        }
    }
    reloadData();
    loadDataOfReview();
}

void AppDetailRelateView::loadDataOfReview() {
    // The previous request is cancelled first, so only the latest app's reply fills the lists.
    if (request_) request_->clearDelegatesAndCancel();
    request_.reset();
    if (!bindApp_) return;
    // The app ID is sent as a decimal string.
    request_ = appNewsListRequest(QString::asprintf("%ld", long(bindApp_->ID)));
    request_->setDelegate(this);
    request_->startAsynchronous();
}

// A reply that is not a JSON array gives no articles. Each article whose type is kReview goes to
// the reviews, and any other type goes to the raiders.
void AppDetailRelateView::requestFinished(platform::HttpRequest& request) {
    const QJsonDocument doc = QJsonDocument::fromJson(request.responseData());
    request_.reset();
    reviewData_.clear();
    raiderData_.clear();
    if (doc.isArray()) {
        for (const QJsonValue& v : doc.array()) {
            if (!v.isObject()) continue;
            auto article = AppReviewAndRaider::AppReviewAndRaiderFromDictionary(v.toObject());
            if (!article) continue;
            if (article->type != AppReviewAndRaider::kReview)
                raiderData_.append(article);
            else
                reviewData_.append(article);
        }
    }
    // Marking the request done drops the loading row in the rebuild this reload causes.
    b_request_ = true;
    reloadData();
}

// A failure only ends the loading state; the article lists keep whatever they held.
void AppDetailRelateView::requestFailed(platform::HttpRequest& request) {
    Q_UNUSED(request);
    request_.reset();
    b_request_ = true;
    reloadData();
}

// Row order: the loading row until the request ends, then the review header with its reviews, the
// raider header with its raiders, the company header with one apps row when CompanyAppCount > 0,
// and the subject header with one subjects row when SubjectCount > 0. Row.index is the position in
// its article list, -1 otherwise.
void AppDetailRelateView::rebuildRows() {
    rows_.clear();
    if (!b_request_) rows_.push_back({Loading, -1});
    if (!reviewData_.isEmpty()) {
        rows_.push_back({ReviewHeader, -1});
        for (int i = 0; i < reviewData_.size(); ++i) {
            // Without the loading row, each article's indexInTable equals its row: two reviews
            // take rows 1 and 2 below the header at row 0.
            reviewData_.at(i)->indexInTable = i + 1;
            rows_.push_back({Review, i});
        }
    }
    if (!raiderData_.isEmpty()) {
        const int before = int(rows_.size());
        rows_.push_back({RaiderHeader, -1});
        for (int i = 0; i < raiderData_.size(); ++i) {
            // before counts the rows already listed, so with two reviews and no loading row the
            // raider header is row 3 and the raiders get 4, 5 and on.
            raiderData_.at(i)->indexInTable = before + i + 1;
            rows_.push_back({Raider, i});
        }
    }
    if (bindApp_ && bindApp_->CompanyAppCount > 0) {
        rows_.push_back({CompanyHeader, -1});
        rows_.push_back({CompanyApps, -1});
    }
    if (bindApp_ && bindApp_->SubjectCount > 0) {
        rows_.push_back({SubjectHeader, -1});
        rows_.push_back({Subjects, -1});
    }
}

// rows_ is rebuilt on every count query, so the other callbacks see it as of the last reload. An
// empty list still reports one row: the no-content row.
int AppDetailRelateView::numberOfRowsInSection(ui::TableView* tableView, int section) {
    Q_UNUSED(tableView);
    Q_UNUSED(section);
    rebuildRows();
    return rows_.empty() ? 1 : int(rows_.size());
}

ui::TableViewCell* AppDetailRelateView::getHeaderCell(int type, int num, ui::TableView* tableView) {
    auto* cell = qobject_cast<AppDetailRelateHeaderCell*>(
        tableView->dequeueReusableCell(QString::fromLatin1(AppDetailRelateHeaderCell::kReuseIdentifier)));
    if (!cell) cell = AppDetailRelateHeaderCell::loadFromLayout();
    cell->initCell(type);
    cell->setNum(num);
    return cell;
}

// Serves article rows as well as the apps and subjects rows. Every field is reset first so a
// reused cell carries nothing from its last row, and only apps and subjects cells get this view as
// delegate.
ui::TableViewCell* AppDetailRelateView::createCompanyAppsOrSubjectsCell(int type, int row, ui::TableView* tableView) {
    auto* cell = qobject_cast<AppReviewListCell*>(
        tableView->dequeueReusableCell(AppReviewListCell::reuseIdentifierForType(type)));
    if (!cell) cell = AppReviewListCell::loadFromLayout(type);
    // A reused row is filled again for the row it now stands for.
    cell->reviewAndRaider.reset();
    cell->arrayApps.clear();
    cell->arraySubjects.clear();
    cell->setDelegate(nullptr);
    if (type == CompanyApps) {
        // The cell gets the whole list, but initCell shows only the first four apps or first two
        // subjects.
        cell->arrayApps = arrayRelateApps_;
        cell->setDelegate(this);
    } else if (type == Subjects) {
        cell->arraySubjects = arrayAppSubjects_;
        cell->setDelegate(this);
    } else {
        const Row& r = rows_.at(size_t(row));
        const auto& list = type == Review ? reviewData_ : raiderData_;
        // An index outside its list leaves reviewAndRaider empty.
        if (r.index >= 0 && r.index < list.size()) cell->reviewAndRaider = list.at(r.index);
    }
    cell->initCell(type);
    return cell;
}

ui::TableViewCell* AppDetailRelateView::cellForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) {
    const int row = indexPath.row;
    // An empty table or an out-of-range row gets the no-content picture cell; when rows_ is empty
    // the table also moves itself to y kNoContentTableY.
    if (rows_.empty() || row < 0 || row >= int(rows_.size())) {
        auto* cell = tableView->dequeueReusableCell(kNoContentCell);
        if (!cell) {
            cell = new ui::TableViewCell(ui::TableViewCellStyle::Default, kNoContentCell);
            auto* picture = new ui::ImageView(ui::Image::named(QStringLiteral("detailNoContent.png")));
            cell->setBackgroundView(picture);
        }
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
        const QRectF f = frame();
        if (rows_.empty()) setFrame(QRectF(f.x(), kNoContentTableY, f.width(), f.height()));
        return cell;
    }
    const int type = rows_.at(size_t(row)).type;
    switch (type) {
        case ReviewHeader:
        case RaiderHeader:
        case SubjectHeader:
            // Review, raider and subject headers all receive SubjectCount; initCell hides the
            // count on review and raider headers.
            return getHeaderCell(type, bindApp_ ? bindApp_->SubjectCount : 0, tableView);
        case CompanyHeader:
            return getHeaderCell(type, bindApp_ ? bindApp_->CompanyAppCount : 0, tableView);
        case Review:
        case Raider:
        case CompanyApps:
        case Subjects:
            return createCompanyAppsOrSubjectsCell(type, row, tableView);
        // The Loading row and any other type: a cell with a 32x32 spinner tagged 1 so reused cells
        // can find it again.
        default: {
            auto* cell = tableView->dequeueReusableCell(kLoadingCell);
            if (!cell) {
                cell = new ui::TableViewCell(ui::TableViewCellStyle::Default, kLoadingCell);
                cell->setBackgroundColor(Qt::transparent);
                auto* spinner = new ui::ActivityIndicatorView(ui::ActivityIndicatorViewStyle::White);
                // Centred across 320: x is (320 - 32) / 2 = 144.
                spinner->setFrame(QRectF((320 - 32) / 2.0, (kLoadingHeight - 32) / 2, 32, 32));
                spinner->setTag(1);
                cell->contentView()->addSubview(spinner);
            }
            cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
            // The spinner is started every time the cell is handed out, whether it is new or
            // reused.
            if (auto* spinner = qobject_cast<ui::ActivityIndicatorView*>(cell->contentView()->viewWithTag(1)))
                spinner->startAnimating();
            return cell;
        }
    }
}

qreal AppDetailRelateView::heightForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) {
    Q_UNUSED(tableView);
    const int row = indexPath.row;
    // Each height matches the frame its cell layout was built with; changing one needs the other
    // changed too.
    if (rows_.empty() || row < 0 || row >= int(rows_.size())) return kNoContentHeight;
    switch (rows_.at(size_t(row)).type) {
        case ReviewHeader:
        case RaiderHeader:
        case CompanyHeader:
        case SubjectHeader: return AppDetailRelateHeaderCell::kHeight;
        case Review:
        case Raider: return AppReviewListCell::kArticleHeight;
        case CompanyApps: return AppReviewListCell::kAppsHeight;
        case Subjects: return AppReviewListCell::kSubjectsHeight;
        default: return kLoadingHeight;
    }
}

void AppDetailRelateView::didSelectRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) {
    // The row is deselected at once. Article rows open their article, with the flag set for
    // raiders. Company and subject headers open their lists. Apps and subjects rows act only
    // through their buttons.
    tableView->deselectRowAtIndexPath(indexPath, false);
    const int row = indexPath.row;
    if (rows_.empty() || row < 0 || row >= int(rows_.size()) || !bindApp_) return;
    const Row r = rows_.at(size_t(row));
    switch (r.type) {
        case Review:
            if (r.index >= 0 && r.index < reviewData_.size()) pushAppNewsController(reviewData_.at(r.index)->ID, false);
            break;
        case Raider:
            if (r.index >= 0 && r.index < raiderData_.size()) pushAppNewsController(raiderData_.at(r.index)->ID, true);
            break;
        case CompanyHeader:
            if (screenRoutes().makeCompanyApps && navController_)
                push(screenRoutes().makeCompanyApps(QString::asprintf("%ld", long(bindApp_->ID))));
            break;
        case SubjectHeader:
            if (screenRoutes().makeAlbumList && navController_) push(screenRoutes().makeAlbumList(arrayAppSubjects_));
            break;
        default:
            break;
    }
}

void AppDetailRelateView::pushAppNewsController(const QString& articleId, bool isRaider) {
    if (!navController_ || !screenRoutes().makeArticle || !bindApp_) return;
    // The article ID string is parsed with toLongLong, which yields 0 for text that is not a
    // number.
    push(screenRoutes().makeArticle(bindApp_->Name, articleId.toLongLong(), isRaider));
}

// Takes the controller over: without navController_ it is deleted rather than left unowned.
void AppDetailRelateView::push(ui::ViewController* controller) {
    if (!controller) return;
    if (!navController_) {
        delete controller;
        return;
    }
    navController_->pushViewController(controller, true);
}

void AppDetailRelateView::tapAppReviewListCellBtnOpenAnotherAppDetail(int tag) {
    // Tags 1 to 4 map to positions 0 to 3; a tag below 1 maps to 0.
    const int position = tag < 1 ? 0 : tag - 1;
    if (position >= arrayRelateApps_.size() || !navController_) return;
    auto* detail = new AppDetailViewController();
    detail->setApp(arrayRelateApps_.at(position));
    push(detail);
}

void AppDetailRelateView::tapAppReviewListCellBtnOpenSubjectDetailVC(int tag) {
    // Tags 3 and 4 map to subject positions 0 and 1; anything else is ignored.
    const int position = tag - 3;
    if (position < 0 || position >= arrayAppSubjects_.size() || !navController_) return;
    if (screenRoutes().makeAlbumDetailFromAppDetail)
        push(screenRoutes().makeAlbumDetailFromAppDetail(arrayAppSubjects_.at(position)));
}

void AppDetailRelateView::scrollViewDidScroll(ui::ScrollView* scrollView) {
    // Scroll events are passed on to an outside delegate held weakly, and dropped once it is gone.
    if (ui::ScrollViewDelegate* d = exScrollDelegate_.get()) d->scrollViewDidScroll(scrollView);
}

void AppDetailRelateView::scrollViewDidEndDecelerating(ui::ScrollView* scrollView) {
    if (ui::ScrollViewDelegate* d = exScrollDelegate_.get()) d->scrollViewDidEndDecelerating(scrollView);
}
