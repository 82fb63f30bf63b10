#pragma once

#include <QPointer>
#include <QString>

#include "Platform/Core/NotificationCenter.h"
#include "Platform/Ui/Button.h"
#include "Platform/Ui/ViewController.h"
#include "UI/Search/CustomTextField.h"
#include "UI/Search/LinkageSearchview.h"
#include "UI/Search/SearchDelegates.h"
#include "UI/Search/SearchView.h"
#include "UI/Search/UITAppLiteListView.h"
#include "UI/Widgets/TabBarScreen.h"

// The search tab's root: the keyword field with the cancel and QR buttons above three stacked views, the
// hot word and history panel (while not typing), the suggestions (while typing) and the results. Lives
// for the process. Main thread.
class SearchViewController : public ui::ViewController,
                             public TabBarScreen,
                             public ui::TextFieldDelegate,
                             public HotClickTableThenShearchDelegate,
                             public HistoryClickTableThenShearchDelegate,
                             public LinkClickTableThenShearchDelegate,
                             public HideKeyBoardDelegate {
    Q_OBJECT

public:
    static constexpr const char* kNoNetworkToast = "当前没有可用的网络";
    static constexpr int kNoNetworkToastMs = 3000;
    static constexpr const char* kTooLongMessage = "搜索字符太长！";
    static constexpr int kMaxKeywordLength = 25;
    static constexpr const char* kShowProtectNotification = "com.yoqnet.showProtect";

    enum class State { Panel, Typing, Results };

    SearchViewController();
    ~SearchViewController() override;

    CustomTextField* keyword() const { return keyword_.data(); }
    ui::Button* backBtn() const { return backBtn_.data(); }
    ui::Button* btnQR() const { return btnQR_.data(); }
    ui::View* cancelTapArea() const { return cancelTapArea_.data(); }
    SearchView* searchTags() const { return searchTags_.data(); }
    LinkageSearchview* linkagesearch() const { return linkagesearch_.data(); }
    UITAppLiteListView* dataView() const { return dataView_.data(); }
    QString prevKeywords() const { return prevKeywords_; }
    State state() const { return state_; }

    void hideKeyboard() override;
    // The QR button: starts the scanner.
    void QRcode();
    // A tap on the cancel area: back to the panel.
    void backButtonTapped();
    // The search button of the layout (no screen places one).
    void searchButtonTapped();
    // Whether a text passes the length rule; a long one brings the alert.
    bool checkKeywordsLength(const QString& text);

    // The row picks of the three lists.
    void ClickTable(const QString& code, const QString& companyname, int searchtype) override;
    QString currentSearchText() const override;
    void hideKeyBoardDelegate() override { hideKeyboard(); }

    // TextFieldDelegate
    void didBeginEditing(ui::TextField* textField) override;
    bool shouldReturn(ui::TextField* textField) override;
    void textDidChange(ui::TextField* textField) override;
    void textChanged(ui::TextField* textField);

    bool canBecomeFirstResponder() const override { return true; }

protected:
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

private:
    void initView();
    void enterPanel(bool hideResults);
    void enterTyping();
    void enterResults();

    QPointer<CustomTextField> keyword_;
    QPointer<ui::Button> backBtn_;
    QPointer<ui::Button> btnQR_;
    QPointer<ui::View> cancelTapArea_;
    QPointer<SearchView> searchTags_;
    QPointer<LinkageSearchview> linkagesearch_;
    QPointer<UITAppLiteListView> dataView_;
    QString prevKeywords_;
    State state_ = State::Panel;
    platform::NotificationObserver protectObserver_;
};
