/*
 * Declares the comments tab of the app detail page: the input cell, the comment and reply cells,
 * and the table view that serves them. The table is its own data source and acts as the delegate
 * of the input cell. The editing and scroll delegates it reports to are held weakly. Comments come
 * from a ListController of shared Comment pointers. Each cell reads the layout values it needs,
 * such as ContentHeight, from the Comment it is given.
 */
#pragma once

#include <QList>
#include <QPointer>
#include <QString>

#include <memory>

#include "Model/Comment.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Net/HttpRequest.h"
#include "Platform/Ui/ActivityIndicatorView.h"
#include "Platform/Ui/Button.h"
#include "Platform/Ui/ImageView.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/StarRatingView.h"
#include "Platform/Ui/TableView.h"
#include "Platform/Ui/TextView.h"
#include "Platform/Ui/WeakDelegate.h"
#include "UI/Widgets/ListController.h"
#include "UI/Widgets/UIExtendedTableView.h"

class AppDetailInfo;

// Implemented by the table view. The input cell calls it when its text view starts or ends
// editing.
class AppDetailSendCommentCellDelegate : public ui::DelegateTarget {
public:
    ~AppDetailSendCommentCellDelegate() override = default;
    virtual void AppDetailSendCommentCellEditStart() = 0;
    virtual void AppDetailSendCommentCellEditEnded() = 0;
};

// Called with false once editing in the input row has ended.
class AppDetailCommentViewDelegate : public ui::DelegateTarget {
public:
    ~AppDetailCommentViewDelegate() override = default;
    virtual void AppDetailCommentStateChanged(bool editing) = 0;
};

// The input row of the comments tab: a comment text, a five-star rating and the two share switches;
// sending posts the text with the rating as the app's grades and, once the portal took it, shares it to
// the services switched on.
class AppDetailSendCommentCell : public ui::TableViewCell,
                                 public ui::TextViewDelegate,
                                 public platform::HttpRequestDelegate {
    Q_OBJECT

public:
    static constexpr const char* kReuseIdentifier = "cell-AppDetailSendCommentCell";
    // Matches the frame that loadFromLayout gives the cell, and the height the table reports for
    // row 0.
    static constexpr qreal kHeight = 200;

    static AppDetailSendCommentCell* loadFromLayout();
    ~AppDetailSendCommentCell() override;

    void initView();
    void setApp(const std::shared_ptr<AppDetailInfo>& app) { bindApp_ = app; }
    const std::shared_ptr<AppDetailInfo>& bindApp() const { return bindApp_; }
    AppDetailSendCommentCellDelegate* delegate() const { return delegate_.get(); }
    void setDelegate(AppDetailSendCommentCellDelegate* d) { delegate_ = d; }

    void keyboardShouldDismiss();
    void sendBtnTapped();
    void shareSinaWeiboTapped(ui::Button* sender);
    void shareTencentWeiboTapped(ui::Button* sender);
    void shareApp();
    // Receiving the show-protect notification dismisses the keyboard. Receiving hide-protect does
    // nothing.
    void showProtect() { keyboardShouldDismiss(); }
    void hideProtect() {}
    bool commentSina() const { return commentSina_; }
    bool commentTencent() const { return commentTencent_; }
    // True from a send until its reply or failure arrives in postEnded.
    bool isPosting() const { return Request_ != nullptr; }

    // The share text of a comment on the app.
    static QString shareText(const AppDetailInfo& app);

    // TextViewDelegate
    void didBeginEditing(ui::TextView* textView) override;
    void didEndEditing(ui::TextView* textView) override;
    // HttpRequestDelegate
    void requestFinished(platform::HttpRequest& request) override;
    void requestFailed(platform::HttpRequest& request) override;

    // Outlets.
    ui::View* bgView = nullptr;
    ui::ImageView* userHeader = nullptr;
    ui::TextView* inputField = nullptr;
    ui::Button* shareSina = nullptr;
    ui::Button* shareTencent = nullptr;
    ui::Button* shareConfirm = nullptr;
    ui::ActivityIndicatorView* loading = nullptr;
    ui::StarRatingView* starRatingView = nullptr;

private:
    // Cells are built only through loadFromLayout, which lays out the subviews in code.
    AppDetailSendCommentCell();
    void shareSwitchTapped(ui::Button* sender, int service, bool* flag);
    void postEnded();

    // These flags hold whether a successful comment is shared to each service. They follow the
    // switches and are read by shareApp.
    bool commentSina_ = false;
    bool commentTencent_ = false;
    std::shared_ptr<AppDetailInfo> bindApp_;
    // The single post in flight. A new send cancels it, and the destructor cancels it too.
    std::shared_ptr<platform::HttpRequest> Request_;
    // Held weakly, so a destroyed delegate is never called.
    ui::WeakDelegate<AppDetailSendCommentCellDelegate> delegate_;
    platform::NotificationObserver showProtectObserver_;
    platform::NotificationObserver hideProtectObserver_;
};

// A comment row: author, time, stars, text, reply and up-vote counts, and the up-vote button.
class AppDetailCommentCell : public ui::TableViewCell {
    Q_OBJECT

public:
    static constexpr const char* kReuseIdentifier = "cell-AppDetailCommentCell";
    static QString cellIdentity() { return QString::fromLatin1(kReuseIdentifier); }
    // 84 is the space in the row around the text. For example, a ContentHeight of 20 makes a row
    // of 104.
    static qreal heightFor(const ::Comment& comment) { return comment.ContentHeight + 84; }

    static AppDetailCommentCell* loadFromLayout();
    ~AppDetailCommentCell() override;

    void initView();
    void setComment(const CommentPtr& comment);
    void addRatingBtnTapped();
    const CommentPtr& bindComment() const { return bindComment_; }

    ui::ImageView* userHead = nullptr;
    ui::Label* userName = nullptr;
    ui::Label* commentTime = nullptr;
    ui::Label* commentContent = nullptr;
    ui::Label* rate = nullptr;
    ui::Label* replyCount = nullptr;
    ui::ImageView* rateImg = nullptr;
    ui::ImageView* cellSeparator = nullptr;
    ui::Button* addRatingButton = nullptr;

private:
    AppDetailCommentCell();
    CommentPtr bindComment_;
    // The pending up-vote request. It is reset by its own completion or failure block, and a new
    // tap cancels it.
    std::shared_ptr<platform::HttpRequest> ratingRequest_;
};

// A reply row, indented under its comment.
class AppDetailCommentSubCell : public ui::TableViewCell {
    Q_OBJECT

public:
    static constexpr const char* kReuseIdentifier = "cell-AppDetailCommentSubCell";
    static QString cellIdentity() { return QString::fromLatin1(kReuseIdentifier); }
    // The row never gets shorter than its layout height of 65.
    static qreal heightFor(const ::Comment& comment) { return std::max<qreal>(comment.ContentHeight + 47, 65); }

    static AppDetailCommentSubCell* loadFromLayout();
    ~AppDetailCommentSubCell() override;

    void initView();
    void setComment(const CommentPtr& comment);

    ui::ImageView* userHead = nullptr;
    ui::Label* userName = nullptr;
    ui::Label* commentTime = nullptr;
    ui::Label* commentContent = nullptr;

private:
    AppDetailCommentSubCell();
};

// The comments tab: the input row over a paged pull-to-refresh list of the app's comments, each followed
// by its replies. Pages are read as the list pattern reads them (ListController): only an object with a
// "CommentItems" array is a page.
class AppDetailCommentView : public UIExtendedTableView_Hacked,
                             public ui::TableViewDataSource,
                             public ui::TableViewDelegate,
                             public UIExtendedTableViewDelegate,
                             public AppDetailSendCommentCellDelegate {
    Q_OBJECT

public:
    explicit AppDetailCommentView(const QRectF& frame);
    ~AppDetailCommentView() override;

    void setAppDetailInfo(const std::shared_ptr<AppDetailInfo>& app);
    void firstLoad();
    void deSelect() { keyboardShouldDismiss(); }
    void keyboardShouldDismiss();
    void loadCommentData(int page);

    ui::ScrollViewDelegate* exScrollDelegate() const { return exScrollDelegate_.get(); }
    void setExScrollDelegate(ui::ScrollViewDelegate* d) { exScrollDelegate_ = d; }
    AppDetailCommentViewDelegate* editDelegate() const { return editDelegate_.get(); }
    void setEditDelegate(AppDetailCommentViewDelegate* d) { editDelegate_ = d; }

    // Returns the list's rows as they are. The input row is not included, so index 0 is table row
    // 1.
    QList<CommentPtr> commentData() const { return list_.rows(); }
    // The last page taken.
    int page() const { return list_.currentPage(); }
    bool isRequesting() const { return list_.isRequesting(); }
    bool isFirstLoaded() const { return firstLoaded_; }
    AppDetailSendCommentCell* sendCommentCell() const { return sendCommentCell_.data(); }

    void touchesEnded(const ui::TouchSet& touches, ui::Event* event) override;

    // TableViewDataSource / TableViewDelegate
    int numberOfRowsInSection(ui::TableView* tableView, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) override;
    qreal heightForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) override;
    void scrollViewDidScroll(ui::ScrollView* scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView* scrollView, bool willDecelerate) override;
    void scrollViewDidEndDecelerating(ui::ScrollView* scrollView) override;
    void scrollViewWillBeginDragging(ui::ScrollView* scrollView) override;
    // UIExtendedTableViewDelegate
    void extendedTableDidTriggerRefresh(UIExtendedTableView* table) override;
    void extendedTableDidTriggerLoadNextPage(UIExtendedTableView* table) override;
    bool extendedTableDataSourceIsRequesting(UIExtendedTableView* table) override;
    // AppDetailSendCommentCellDelegate
    void AppDetailSendCommentCellEditStart() override;
    void AppDetailSendCommentCellEditEnded() override;

private:
    std::shared_ptr<platform::HttpRequest> makeRequest(const ListAsk& ask) const;
    // Once editing ended: the list leaves the room it made for the keyboard where it lies past its end.
    void settleRoomForKeyboard();

    // Guards firstLoad so the input cell is built and the first page requested only once.
    bool firstLoaded_ = false;
    std::shared_ptr<AppDetailInfo> bindApp_;
    ListController<CommentPtr> list_;
    // A QPointer, so a destroyed input cell reads as null and cellForRowAtIndexPath can rebuild
    // it.
    QPointer<AppDetailSendCommentCell> sendCommentCell_;
    // Receives only the scroll and end-of-deceleration callbacks this view forwards, not the end
    // of a drag.
    ui::WeakDelegate<ui::ScrollViewDelegate> exScrollDelegate_;
    ui::WeakDelegate<AppDetailCommentViewDelegate> editDelegate_;
};
