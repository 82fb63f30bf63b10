#pragma once

#include <QPointer>
#include <QString>

#include "Platform/Ui/Button.h"
#include "Platform/Ui/View.h"
#include "Platform/Ui/WeakDelegate.h"

class NewsAppInfoShareViewDelegate : public ui::DelegateTarget {
public:
    ~NewsAppInfoShareViewDelegate() override = default;
    virtual void delegateTapBtnCancel() {}
    virtual void delegateTapCopyUlr() {}
    virtual void delegateTapTensShare() {}
    virtual void delegateTapSinaShare() {}
};

// The panel that shares an article to Sina Weibo or Tencent Weibo, or has its owner copy the article's
// link. It lives in the key window; its owner slides it up and down.
class NewsAppInfoShareView : public ui::View {
    Q_OBJECT

public:
    static constexpr qreal kHeight = 174;
    enum ShareType { SinaWeibo = 1, TencentWeibo = 2 };

    static NewsAppInfoShareView* loadFromNib();
    ~NewsAppInfoShareView() override;

    NewsAppInfoShareViewDelegate* delegate() const { return delegate_.get(); }
    void setDelegate(NewsAppInfoShareViewDelegate* delegate) { delegate_ = delegate; }
    qint64 detailID() const { return detailID_; }
    void setDetailID(qint64 detailID) { detailID_ = detailID; }
    QString strAppName() const { return strAppName_; }
    void setStrAppName(const QString& name) { strAppName_ = name; }
    QString strRaider() const { return strRaider_; }
    void setStrRaider(const QString& word) { strRaider_ = word; }

    ui::Button* sinaButton() const { return sina_.data(); }
    ui::Button* tencentButton() const { return tencent_.data(); }
    ui::Button* copyButton() const { return copy_.data(); }
    ui::Button* cancelButton() const { return cancel_.data(); }

    void tapBtnCancel(ui::Button* sender);
    void btnCopyUlr(ui::Button* sender);
    void tapBtnSinaShare(ui::Button* sender);
    void tapBtnTensShare(ui::Button* sender);
    void shareWeibo(int type, ui::Button* button);

    // The text shared for the article: the app's name and kind word, then the article's address.
    QString shareText() const;

private:
    NewsAppInfoShareView();
    void buildLayout();
    void postShare(int type, ui::Button* button, const QString& text);

    ui::WeakDelegate<NewsAppInfoShareViewDelegate> delegate_;
    qint64 detailID_ = 0;
    QString strAppName_;
    QString strRaider_;
    QPointer<ui::Button> sina_;
    QPointer<ui::Button> tencent_;
    QPointer<ui::Button> copy_;
    QPointer<ui::Button> cancel_;
};
