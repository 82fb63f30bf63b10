// The toolbar: items left to right with flexible and fixed spaces, taps that reach the item's action,
// disabled items that take none, and items replaced by a new list.
#include <gtest/gtest.h>

#include <QPointer>

#include "Platform/Ui/Toolbar.h"
#include "UiCoreFixture.h"

namespace {

using ui::BarButtonItem;

class ToolbarTest : public uitest::UiCoreTest {
protected:
    void SetUp() override {
        UiCoreTest::SetUp();
        bar = new ui::Toolbar(QRectF(0, 436, 320, ui::Toolbar::kHeight));
        window->addSubview(bar);
    }
    void tapItem(BarButtonItem* item) {
        ui::View* v = bar->viewForItem(item);
        ASSERT_TRUE(v);
        window->tap(v->convertPointToView(v->bounds().center(), nullptr));
    }
    ui::Toolbar* bar = nullptr;
};

TEST_F(ToolbarTest, ItemsStandLeftToRightAndFlexibleSpacesShareTheRoom) {
    int taps = 0;
    auto* left = new BarButtonItem(QStringLiteral("取消"), BarButtonItem::Style::Plain, [&] { ++taps; });
    auto* space = new BarButtonItem(BarButtonItem::SystemItem::FlexibleSpace, {});
    auto* right = new BarButtonItem(QStringLiteral("完成"), BarButtonItem::Style::Done, [&] { taps += 10; });
    bar->setItems({left, space, right});
    ui::View* l = bar->viewForItem(left);
    ui::View* r = bar->viewForItem(right);
    ASSERT_TRUE(l && r);
    EXPECT_FALSE(bar->viewForItem(space));
    EXPECT_EQ(l->frame().x(), 12);
    EXPECT_EQ(r->frame().right(), 320 - 12);
    EXPECT_EQ(l->frame().center().y(), ui::Toolbar::kHeight / 2);

    // A fixed space in place of the flexible one keeps the right item next to it.
    auto* fixed = new BarButtonItem(BarButtonItem::SystemItem::FixedSpace, {});
    fixed->setWidth(30);
    bar->setItems({left, fixed, right});
    r = bar->viewForItem(right);
    EXPECT_EQ(r->frame().x(), 12 + bar->viewForItem(left)->frame().width() + 10 + 30 + 10);

    tapItem(left);
    tapItem(right);
    EXPECT_EQ(taps, 11);
}

TEST_F(ToolbarTest, ADisabledItemTakesNoTap) {
    int taps = 0;
    auto* item = new BarButtonItem(QStringLiteral("取消"), BarButtonItem::Style::Bordered, [&] { ++taps; });
    bar->setItems({item});
    item->setEnabled(false);
    tapItem(item);
    EXPECT_EQ(taps, 0);
    item->setEnabled(true);
    tapItem(item);
    EXPECT_EQ(taps, 1);
}

TEST_F(ToolbarTest, ANewListDeletesTheItemsItLeavesOut) {
    QPointer<BarButtonItem> kept = new BarButtonItem(QStringLiteral("a"), BarButtonItem::Style::Plain, {});
    QPointer<BarButtonItem> dropped = new BarButtonItem(QStringLiteral("b"), BarButtonItem::Style::Plain, {});
    bar->setItems({kept.data(), dropped.data()});
    bar->setItems({kept.data()});
    EXPECT_TRUE(kept);
    EXPECT_FALSE(dropped);
    EXPECT_EQ(bar->items(), QList<BarButtonItem*>{kept.data()});
    delete bar;
    EXPECT_FALSE(kept);
}

}  // namespace
