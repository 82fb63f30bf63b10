#pragma once

#include "Platform/Ui/Button.h"
#include "Platform/Ui/GestureRecognizer.h"
#include "Platform/Ui/ImageView.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/TableView.h"
#include "Platform/Ui/WeakDelegate.h"

#include <QPointer>

#include <memory>

class AppSubjects;
class Attention;
class AttentionCell;

class AttentionCellDelegate : public ui::DelegateTarget {
public:
    ~AttentionCellDelegate() override = default;
    // Optional: the owner closes its open rows before a long-pressed row toggles.
    virtual bool respondsToAttentionCellShouldResumeNormal() const { return false; }
    virtual void attentionCellShouldResumeNormal(AttentionCell* cell) { Q_UNUSED(cell); }
};

// The row of a topic (topic list, favourites) or of a kept album (favourites): a picture with the name,
// counts and description; swiped or long-pressed open, a panel slides in from the right with the follow
// button (topic list) or the delete button (favourites). From the layout "AttentionCell": its first object
// is the topic form, its last the album form.
class AttentionCell : public ui::TableViewCell {
    Q_OBJECT

public:
    enum CellType { TypeAttention = 0, TypeFavorite = 1, TypeDefault = 2 };
    static constexpr const char* kTopicIdentifier = "categoryAttentionCell";
    static constexpr const char* kAlbumIdentifier = "categoryAttentionCell1";

    // The topic form (first object of the layout) or the album form (last object).
    static AttentionCell* loadTopicLayout(const QString& reuseIdentifier = kTopicIdentifier);
    static AttentionCell* loadAlbumLayout(const QString& reuseIdentifier = kAlbumIdentifier);
    ~AttentionCell() override;

    void initCellSubViewsDault();
    void updateCellWithAttention();
    void updateCellWithFavorite();
    void setViewAttentionStatic();
    void setViewFavoriteStatic();
    void setBtnAttentionStatis();
    void viewShouldResumeNormal();
    void attentionButtonTaped();
    void swipeGestureHandle(ui::GestureRecognizer* recognizer);
    void longPressGestureHandle(ui::GestureRecognizer* recognizer);

    AttentionCellDelegate* delegate() const { return delegate_.get(); }
    void setDelegate(AttentionCellDelegate* d) { delegate_ = d; }
    const std::shared_ptr<Attention>& attention() const { return attention_; }
    void setAttention(const std::shared_ptr<Attention>& a) { attention_ = a; }
    const std::shared_ptr<AppSubjects>& subject() const { return subject_; }
    void setSubject(const std::shared_ptr<AppSubjects>& s) { subject_ = s; }
    int cellType() const { return cellType_; }
    bool isAnimation() const { return isAnimation_; }
    QRectF viewSelectedMaxRect() const { return maxRect_; }
    QRectF viewSelectedMinRect() const { return minRect_; }
    // Whether the row shows its panel (open or opening).
    bool isOpen() const { return viewSelect && !viewSelect->isHidden(); }

    // Outlets.
    ui::ImageView* backView = nullptr;
    ui::ImageView* icon = nullptr;
    ui::Label* name = nullptr;
    ui::Label* add1 = nullptr;
    ui::Label* count1 = nullptr;
    ui::Label* description = nullptr;
    ui::Label* add2 = nullptr;
    ui::Label* count2 = nullptr;
    ui::View* sep1 = nullptr;
    ui::View* sep2 = nullptr;
    ui::View* viewNormal = nullptr;
    ui::View* viewSelectBG = nullptr;
    ui::View* viewSelect = nullptr;
    ui::Button* btnAttention = nullptr;
    ui::SwipeGestureRecognizer* swipeGesture = nullptr;
    ui::LongPressGestureRecognizer* longPressGesture = nullptr;

private:
    AttentionCell(const QString& reuseIdentifier, bool albumForm);
    void setSelectFlag(bool on);
    void open();
    void close();

    ui::WeakDelegate<AttentionCellDelegate> delegate_;
    std::shared_ptr<Attention> attention_;
    std::shared_ptr<AppSubjects> subject_;
    int cellType_ = TypeDefault;
    bool isAnimation_ = false;
    QRectF maxRect_;
    QRectF minRect_;
};
