#pragma once

#include <QPointer>

#include "Platform/Core/NotificationCenter.h"
#include "Platform/Net/HttpRequest.h"
#include "Platform/Ui/Button.h"
#include "Platform/Ui/TextView.h"
#include "Platform/Ui/View.h"
#include "Platform/Ui/WeakDelegate.h"

class NewsAppInfoCommentViewDelegate : public ui::DelegateTarget {
public:
    ~NewsAppInfoCommentViewDelegate() override = default;
    virtual void delegateViewCommentTapBtnCancel() {}
};

// The panel that posts a comment on an article. It lives in the key window; its owner slides it up and
// down. The post's reply shows its toast even after the panel is gone.
class NewsAppInfoCommentView : public ui::View, public ui::TextViewDelegate {
    Q_OBJECT

public:
    static constexpr qreal kHeight = 214;

    // The panel as its layout builds it (the last object of its layout).
    static NewsAppInfoCommentView* loadFromNib();
    ~NewsAppInfoCommentView() override;

    NewsAppInfoCommentViewDelegate* delegate() const { return delegate_.get(); }
    void setDelegate(NewsAppInfoCommentViewDelegate* delegate) { delegate_ = delegate; }
    qint64 detailID() const { return detailID_; }
    void setDetailID(qint64 detailID) { detailID_ = detailID; }

    ui::TextView* textViewComment() const { return textViewComment_.data(); }
    ui::Button* sendButton() const { return send_.data(); }
    ui::Button* cancelButton() const { return cancel_.data(); }

    void tapBtnComment(ui::Button* sender);
    void btnCancel(ui::Button* sender);
    void setTextViewCommentFirstResponse(bool first);

    // TextViewDelegate
    bool shouldEndEditing(ui::TextView* textView) override;

private:
    NewsAppInfoCommentView();
    void buildLayout();

    ui::WeakDelegate<NewsAppInfoCommentViewDelegate> delegate_;
    qint64 detailID_ = 0;
    QPointer<ui::TextView> textViewComment_;
    QPointer<ui::Button> send_;
    QPointer<ui::Button> cancel_;
    platform::NotificationObserver showProtect_;
    platform::NotificationObserver hideProtect_;
    bool ending_ = false;
};
