#pragma once

#include <QJsonArray>
#include <QPointer>

#include <memory>

#include "Platform/Ui/Button.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/TableView.h"
#include "Platform/Ui/ViewController.h"
#include "UI/Widgets/UIFlashLabel.h"

namespace platform {
class HttpRequest;
}

// The score ranking: the top ten players with their total score and game time, the player's own rank,
// and a scrolling line naming recent winners. Reloads both every time it has appeared. Main thread.
class LotteryRankListViewController : public ui::ViewController,
                                      public ui::TableViewDataSource,
                                      public ui::TableViewDelegate {
    Q_OBJECT

public:
    static constexpr qreal kRowHeight = 35;

    LotteryRankListViewController();
    ~LotteryRankListViewController() override;

    void reloadRankList();
    void reloadWinner();
    // Back button: pops the list.
    void back(QObject* sender = nullptr);
    // Apply button: pushes the application form.
    void commit(QObject* sender = nullptr);

    const QJsonArray& rankArray() const { return rankArray_; }
    int ranNumber() const { return ranNumber_; }
    UIFlashLabel* winnerLabel() const { return winnerLabel_.data(); }
    ui::TableView* rankTableView() const { return rankTableView_.data(); }
    ui::Label* currentRankingLabel() const { return currentRankingLabel_.data(); }
    ui::Button* applyButton() const { return applyButton_.data(); }
    ui::Button* backButton() const { return backButton_.data(); }

    int numberOfRowsInSection(ui::TableView* tableView, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) override;
    qreal heightForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) override;
    // The two labels of a new row (tags 1 and 2).
    void addSubViewsForCell(ui::TableViewCell* cell);

    // The right label's text: score, then the game time as minutes and seconds, "%@ (%.2d'%.2d'')".
    static QString scoreText(const QJsonObject& row);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    void cancelLoading();
    QJsonArray rankArray_;
    int ranNumber_ = 0;
    QPointer<UIFlashLabel> winnerLabel_;
    QPointer<ui::TableView> rankTableView_;
    QPointer<ui::Label> currentRankingLabel_;
    QPointer<ui::Button> applyButton_;
    QPointer<ui::Button> backButton_;
    std::shared_ptr<platform::HttpRequest> rankRequest_;
    std::shared_ptr<platform::HttpRequest> winnerRequest_;
};
