#pragma once

#include <QList>
#include <QString>

#include <memory>

#include "Model/Linkage.h"
#include "Platform/Net/HttpRequest.h"
#include "Platform/Ui/TableView.h"
#include "UI/Search/SearchDelegates.h"

// The type-ahead list shown while the user types: the portal's suggestions for the text in the field, in
// its order. When the first one names a developer or a tag it reads "是否想找:<name>" in green with an
// arrow, and picking it searches that developer or tag. Main thread.
class LinkageSearchview : public ui::View,
                          public ui::TableViewDataSource,
                          public ui::TableViewDelegate,
                          public platform::HttpRequestDelegate {
    Q_OBJECT

public:
    static constexpr const char* kEndpoint = "LinkageSearch.ashx";
    static constexpr const char* kReuseIdentifier = "LinkSearchCell";
    static constexpr const char* kArrowImage = "turn.png";

    explicit LinkageSearchview(const QRectF& frame);
    ~LinkageSearchview() override;

    ui::TableView* table() const { return table_; }
    // The suggestions in the reverse of the reply's order (row r shows element count - 1 - r).
    const QList<Linkage>& arrayData() const { return arrayData_; }
    ui::WeakDelegate<LinkClickTableThenShearchDelegate> delegateClick;

    // Asks for suggestions for the text; a request still running is replaced, and a reply that arrives
    // once the field holds another text is dropped.
    void LoadSearchkeywords(const QString& text);
    bool isLoading() const { return request_ != nullptr; }

    // TableViewDataSource / TableViewDelegate
    int numberOfRowsInSection(ui::TableView* tableView, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView* tableView,
                                             const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) override;
    void scrollViewDidScroll(ui::ScrollView* scrollView) override;

    // HttpRequestDelegate
    void requestFinished(platform::HttpRequest& request) override;
    void requestFailed(platform::HttpRequest& request) override;

private:
    ui::TableView* table_ = nullptr;
    QList<Linkage> arrayData_;
    std::shared_ptr<platform::HttpRequest> request_;
    QString requestedText_;
};
