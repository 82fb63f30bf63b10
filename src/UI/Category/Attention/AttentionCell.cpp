/*
 * Builds the table cell used both for followed topics and for favorite albums, and runs its
 * two-panel slide. Each cell stacks a picture panel, a normal overlay with a text band, a dimming
 * layer and a select panel holding the action button. A left swipe or a long press toggles between
 * the normal and select states. open and close slide the select panel between maxRect_, off the
 * screen's right edge, and minRect_, over the picture, so initCellSubViewsDault must run before
 * either to set those frames. The type set by updateCellWithAttention or updateCellWithFavorite
 * decides whether the button toggles following or removes the item.
 */
#include "UI/Category/Attention/AttentionCell.h"

#include "Model/AppSubjects.h"
#include "Model/Attention.h"
#include "Platform/Core/TextMeasure.h"
#include "Platform/Ui/Animation.h"
#include "Service/AppGlobal.h"
#include "Service/SharedFunctions.h"
#include "UI/Category/CategoryCommon.h"

#include <QPointer>

namespace {

// Transparent, tail-truncated label with a hex text color and a regular or bold system font.
ui::Label* makeLabel(const QRectF& frame, qreal size, const QString& hex, bool bold = false) {
    auto* label = new ui::Label(frame);
    label->setBackgroundColor(Qt::transparent);
    label->setFont(bold ? platform::text::boldSystemFont(size) : platform::text::systemFont(size));
    label->setTextColor(colorFromHexString(hex));
    label->setLineBreakMode(platform::text::LineBreakMode::TailTruncation);
    return label;
}

}  // namespace

// The layout "AttentionCell". Both forms: a picture panel 300 pt wide with a dark band at its foot
// carrying the name, the count and the description; the panel that slides in over it holds the button.
AttentionCell::AttentionCell(const QString& reuseIdentifier, bool albumForm)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, reuseIdentifier) {
    // Album cells are 128 tall and topic cells 105, and the panels are 10 less to leave 5 pt above
    // and below; for example 105 gives panels 95 tall with the band at y 53.
    const qreal h = albumForm ? 128 : 105;
    const qreal inner = h - 10;
    setFrame(QRectF(0, 0, 320, h));
    setBackgroundColor(Qt::transparent);
    contentView()->setBackgroundColor(Qt::transparent);

    backView = new ui::ImageView(QRectF(10, 5, 300, inner));
    backView->setBackgroundColor(colorFromHexString(QStringLiteral("1C2626")));
    backView->setClipsToBounds(true);
    contentView()->addSubview(backView);
    // The album picture overhangs the 300-wide panel on every side and is cut to it by backView's
    // clipping.
    icon = new ui::ImageView(albumForm ? QRectF(-10, -37, 320, 188) : QRectF(0, 0, 300, 90));
    icon->setContentMode(ui::ContentMode::ScaleAspectFill);
    backView->addSubview(icon);

    viewNormal = new ui::View(QRectF(10, 5, 300, inner));
    viewNormal->setBackgroundColor(Qt::transparent);
    viewNormal->setUserInteractionEnabled(false);
    contentView()->addSubview(viewNormal);
    auto* band = new ui::View(QRectF(0, inner - 42, 300, 42));
    band->setBackgroundColor(QColor(0, 0, 0, 170));
    viewNormal->addSubview(band);
    name = makeLabel(QRectF(8, 3, 190, 18), 15, QStringLiteral("ffffff"), true);
    band->addSubview(name);
    count1 = makeLabel(QRectF(200, 3, 92, 18), 12, QStringLiteral("E6E6E6"));
    count1->setTextAlignment(ui::TextAlignment::Right);
    band->addSubview(count1);
    description = makeLabel(QRectF(8, 22, 284, 17), 12, QStringLiteral("E6E6E6"));
    band->addSubview(description);
    // This label sits in the overlay's top-right corner on its own dark backing, not in the band.
    add2 = makeLabel(QRectF(196, 4, 96, 20), 13, QStringLiteral("FE8900"), true);
    add2->setTextAlignment(ui::TextAlignment::Right);
    add2->setBackgroundColor(QColor(0, 0, 0, 150));
    viewNormal->addSubview(add2);

    viewSelectBG = new ui::View(QRectF(10, 5, 300, inner));
    viewSelectBG->setBackgroundColor(QColor(0, 0, 0, 120));
    viewSelectBG->setUserInteractionEnabled(false);
    viewSelectBG->setHidden(true);
    contentView()->addSubview(viewSelectBG);

    viewSelect = new ui::View(QRectF(10, 5, 300, inner));
    viewSelect->setBackgroundColor(colorFromHexString(QStringLiteral("0F1B1B")));
    viewSelect->setHidden(true);
    contentView()->addSubview(viewSelect);
    // The count, note and button are centred on half the panel height; for example 118 puts count2
    // at y 37, add1 at 61 and the button at 39.
    count2 = makeLabel(QRectF(15, inner / 2 - 22, 160, 20), 15, QStringLiteral("ffffff"), true);
    viewSelect->addSubview(count2);
    add1 = makeLabel(QRectF(15, inner / 2 + 2, 160, 18), 12, QStringLiteral("AAAAAA"));
    viewSelect->addSubview(add1);
    btnAttention = new ui::Button(QRectF(190, inner / 2 - 20, 95, 40), ui::ButtonType::Custom);
    viewSelect->addSubview(btnAttention);
    QPointer<AttentionCell> self(this);
    btnAttention->addTarget(this, ui::ControlEventTouchUpInside, [self](ui::Control*) {
        if (self)
            self->attentionButtonTaped();
    });

    sep1 = new ui::View(QRectF(10, h - 1, 300, 1));
    sep1->setBackgroundColor(colorFromHexString(QStringLiteral("536C6B")));
    contentView()->addSubview(sep1);
    sep2 = new ui::View(QRectF(10, 0, 300, 1));
    sep2->setBackgroundColor(colorFromHexString(QStringLiteral("2A3838")));
    contentView()->addSubview(sep2);

    // Only left swipes are recognized, and this recognizer is added once per construction.
    swipeGesture = new ui::SwipeGestureRecognizer([self](ui::GestureRecognizer* g) {
        if (self)
            self->swipeGestureHandle(g);
    });
    swipeGesture->direction = ui::SwipeGestureRecognizer::Left;
    addGestureRecognizer(swipeGesture);
}

AttentionCell::~AttentionCell() = default;

AttentionCell* AttentionCell::loadTopicLayout(const QString& reuseIdentifier) {
    return new AttentionCell(reuseIdentifier, false);
}

AttentionCell* AttentionCell::loadAlbumLayout(const QString& reuseIdentifier) {
    return new AttentionCell(reuseIdentifier, true);
}

void AttentionCell::initCellSubViewsDault() {
    isAnimation_ = false;
    cellType_ = TypeDefault;
    const QRectF f = viewSelect->frame();
    // The open frame is at x 10, in line with the panels; the closed frame starts at the screen
    // width, out of sight.
    maxRect_ = QRectF(ui::kScreenWidth, f.y(), f.width(), f.height());
    minRect_ = QRectF(10, f.y(), f.width(), f.height());
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    for (ui::View* sep : {sep1, sep2}) {
        sep->setHidden(false);
        const QRectF s = sep->frame();
        // Both separators are thinned to half a point.
        sep->setFrame(QRectF(s.x(), s.y(), s.width(), 0.5));
    }
    // The check keeps repeated calls from adding a second long-press recognizer.
    if (!longPressGesture) {
        QPointer<AttentionCell> self(this);
        longPressGesture = new ui::LongPressGestureRecognizer([self](ui::GestureRecognizer* g) {
            if (self)
                self->longPressGestureHandle(g);
        });
        longPressGesture->minimumPressDuration = 0.3;
        addGestureRecognizer(longPressGesture);
    }
}

void AttentionCell::updateCellWithAttention() {
    attention_.reset();
    subject_.reset();
    cellType_ = TypeAttention;
    // Each type sets the icon frame of its own form, whichever form the constructor built.
    icon->setFrame(QRectF(0, 0, 300, 90));
}

void AttentionCell::updateCellWithFavorite() {
    attention_.reset();
    subject_.reset();
    cellType_ = TypeFavorite;
    icon->setFrame(QRectF(-10, -37, 320, 188));
}

void AttentionCell::setSelectFlag(bool on) {
    // The open state is written to whichever model the cell holds; setViewAttentionStatic reads it
    // back only from the topic.
    if (attention_)
        attention_->select = on;
    if (subject_)
        subject_->select = on;
}

void AttentionCell::longPressGestureHandle(ui::GestureRecognizer* recognizer) {
    // Acts only when the press begins, so one press toggles once.
    if (!recognizer || recognizer->state() != ui::GestureRecognizer::State::Began)
        return;
    QPointer<AttentionCell> self(this);
    // The delegate call is optional; self is checked again afterwards so the toggle is skipped if
    // that call destroyed this cell.
    if (AttentionCellDelegate* d = delegate_.get(); d && d->respondsToAttentionCellShouldResumeNormal())
        d->attentionCellShouldResumeNormal(this);
    if (self)
        swipeGestureHandle(nullptr);
}

void AttentionCell::swipeGestureHandle(ui::GestureRecognizer*) {
    // isAnimation_ is set only by close, so swipes are ignored until its slide completes.
    if (isAnimation_)
        return;
    if (viewSelect->isHidden())
        open();
    else
        close();
}

void AttentionCell::open() {
    setSelectFlag(true);
    // The panel is first put off-screen without animation so that it slides in from the right over
    // 0.2 s.
    ui::performWithoutAnimation([&] { viewSelect->setFrame(maxRect_); });
    viewSelect->setHidden(false);
    QPointer<AttentionCell> self(this);
    ui::animate(0.2, [self] {
        if (!self)
            return;
        self->viewNormal->setHidden(true);
        self->viewSelectBG->setHidden(false);
        self->viewSelect->setFrame(self->minRect_);
    });
}

void AttentionCell::close() {
    // The flag is set first so that swipes and viewShouldResumeNormal ignore the cell until the
    // completion clears it.
    isAnimation_ = true;
    setSelectFlag(false);
    viewNormal->setHidden(false);
    ui::performWithoutAnimation([&] { viewSelect->setFrame(minRect_); });
    QPointer<AttentionCell> self(this);
    ui::animate(
        0.2,
        [self] {
            if (self)
                self->viewSelect->setFrame(self->maxRect_);
        },
        [self](bool) {
            if (!self)
                return;
            self->viewSelectBG->setHidden(true);
            self->viewSelect->setHidden(true);
            self->isAnimation_ = false;
        });
}

void AttentionCell::viewShouldResumeNormal() {
    // Does nothing when the cell is already closed or closing.
    if (isAnimation_ || viewSelect->isHidden())
        return;
    close();
}

void AttentionCell::setViewAttentionStatic() {
    const bool open = attention_ && attention_->select;
    viewNormal->setHidden(open);
    viewSelectBG->setHidden(!open);
    viewSelect->setHidden(!open);
    // An open topic snaps the panel straight to minRect_; a closed one only hides it.
    if (open)
        ui::performWithoutAnimation([&] { viewSelect->setFrame(minRect_); });
    setBtnAttentionStatis();
}

void AttentionCell::setViewFavoriteStatic() {
    // Favorites are always drawn closed, with the delete image on the button.
    viewNormal->setHidden(false);
    viewSelectBG->setHidden(true);
    viewSelect->setHidden(true);
    btnAttention->setImage(ui::Image::named(QStringLiteral("category_favorite_delete")));
}

void AttentionCell::setBtnAttentionStatis() {
    const bool followed = attention_ && attention_->isAttention;
    btnAttention->setImage(ui::Image::named(followed ? QStringLiteral("category_attention_ygz")
                                                     : QStringLiteral("category_attention_gz")));
}

void AttentionCell::attentionButtonTaped() {
    switch (cellType_) {
    case TypeAttention:
        if (!attention_)
            return;
        category::toggleFollowed(attention_);
        setBtnAttentionStatis();
        break;
    case TypeFavorite:
        if (attention_) {
            // The local copy keeps the object alive for the whole call, even if the removal resets
            // attention_.
            const std::shared_ptr<Attention> topic = attention_;
            AppGlobal::removeAttention(topic);
        } else if (subject_) {
            const std::shared_ptr<AppSubjects> album = subject_;
            AppGlobal::removeAlbum(album);
        }
        break;
    // TypeDefault, set by initCellSubViewsDault, makes the button do nothing.
    default:
        break;
    }
}
