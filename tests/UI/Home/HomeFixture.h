#pragma once
// The home tab inside the whole tab window, with the lottery off unless a test turns it on.
#include <QPointer>

#include "Lottery/LotteryCenter.h"
#include "Platform/Ui/NavigationController.h"
#include "UI/Home/RecommendListCell.h"
#include "UI/Home/RecommendViewController.h"
#include "UI/Home/RecommendedListViewController.h"
#include "UI/List/ListFixture.h"

namespace hometest {

using namespace listtest;

class HomeTest : public ListTest {
protected:
    void SetUp() override {
        ListTest::SetUp();
        LotteryCenter::setGameStatus(false);
    }
    void TearDown() override {
        LotteryCenter::setGameStatus(false);
        ListTest::TearDown();
    }

    // The tab window as root of the key window, on the home tab.
    RecommendViewController* openHome() {
        master = new MasterViewController();
        window()->makeKeyAndVisible();
        window()->setRootViewController(master);
        settle();
        return home();
    }
    ui::NavigationController* homeNavigation() const {
        return master ? dynamic_cast<ui::NavigationController*>(master->viewControllers().value(MasterViewController::kHomeTab))
                      : nullptr;
    }
    RecommendViewController* home() const {
        ui::NavigationController* navigation = homeNavigation();
        return navigation ? dynamic_cast<RecommendViewController*>(navigation->viewControllers().value(0)) : nullptr;
    }
    RecommendListCell* section(int type) const { return home() ? home()->listCells().value(type - 1) : nullptr; }
    bool sectionsSettled() const {
        if (!home()) return false;
        for (RecommendListCell* cell : home()->listCells()) {
            if (!cell || cell->dataRequesting()) return false;
        }
        return true;
    }
    // The home table's pull-down, as the table reports it.
    void pullHome() {
        UIExtendedTableView* table = home()->maintable();
        table->setRequestType(UIExtendedTableView::RequestRefresh);
        home()->extendedTableDidTriggerRefresh(table);
    }

    QPointer<MasterViewController> master;
};

}  // namespace hometest
