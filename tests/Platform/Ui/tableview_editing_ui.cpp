// A list reloaded under a field being edited (a reply landing while the user types in its input row): a
// row given back its own cell keeps the field editing, its text and its caret, and the keys go on into it;
// a cell not given back to its row ends the editing. Rows that reuse cells show their own records.
#include <gtest/gtest.h>

#include <QGraphicsView>
#include <QPointer>
#include <QTest>

#include <functional>
#include <memory>

#include "Platform/Ui/Label.h"
#include "Platform/Ui/TableView.h"
#include "Platform/Ui/TextView.h"
#include "UiCoreFixture.h"
#include "support/WindowMouse.h"

namespace {

using namespace ui;

const QString kInput = QStringLiteral("input");
const QString kRecord = QStringLiteral("record");

// An input row (a text view) among record rows, as a comment list has it above its comments.
class FormRows : public TableViewDataSource, public TableViewDelegate, public TextViewDelegate {
public:
    ~FormRows() override { delete kept.data(); }

    int records = 3;
    // The input's row; none when negative.
    int inputRow = 0;
    // The input row's cell: dequeued again, kept by the owner and returned, or a new one at every ask.
    enum class Input { Dequeued, Kept, Fresh } input = Input::Dequeued;
    QString edition = QStringLiteral("first");
    int editingEnded = 0;

    int numberOfRowsInSection(TableView*, int) override { return records + (inputRow >= 0 ? 1 : 0); }
    qreal heightForRowAtIndexPath(TableView*, const IndexPath& ip) override { return ip.row == inputRow ? 120 : 60; }
    TableViewCell* cellForRowAtIndexPath(TableView* tv, const IndexPath& ip) override {
        if (ip.row == inputRow) return inputCell(tv);
        TableViewCell* cell = tv->dequeueReusableCell(kRecord);
        if (!cell) cell = new TableViewCell(TableViewCellStyle::Default, kRecord);
        const int record = inputRow >= 0 && ip.row > inputRow ? ip.row - 1 : ip.row;
        cell->textLabel()->setText(QStringLiteral("%1 %2").arg(edition).arg(record));
        return cell;
    }
    void didEndEditing(TextView*) override { ++editingEnded; }

    // The record a row shows; empty for the input row.
    QString shownAt(TableView* tv, int row) const {
        TableViewCell* cell = tv->cellForRowAtIndexPath(IndexPath(0, row));
        return cell && cell->reuseIdentifier() == kRecord ? cell->textLabel()->text() : QString();
    }

    QPointer<TableViewCell> kept;

private:
    TableViewCell* inputCell(TableView* tv) {
        if (input == Input::Kept && kept) return kept.data();
        TableViewCell* cell = input == Input::Dequeued ? tv->dequeueReusableCell(kInput) : nullptr;
        if (cell) return cell;
        cell = new TableViewCell(TableViewCellStyle::Default, kInput);
        auto* box = new TextView(QRectF(10, 10, 300, 100));
        box->setDelegate(this);
        cell->contentView()->addSubview(box);
        if (input == Input::Kept) {
            cell->setKeptByOwner(true);
            kept = cell;
        }
        return cell;
    }
};

class ReloadUnderEditingTest : public uitest::UiCoreTest {
protected:
    // A table shown in the window, its input row's box tapped and "AAAA" typed, the caret moved back two.
    void showAndType(FormRows& rows) {
        table = new TableView(QRectF(0, 20, 320, 460));
        table->setDataSource(&rows);
        table->setDelegate(&rows);
        window->addSubview(table);
        table->reloadData();
        box = boxAt(rows.inputRow);
        ASSERT_TRUE(box);
        testsupport::mouseTap(graphics(), box->convertPointToView(box->bounds().center(), nullptr));
        ASSERT_TRUE(box->isEditing());
        type(QStringLiteral("AAAA"));
        QTest::keyClick(graphics(), Qt::Key_Left);
        QTest::keyClick(graphics(), Qt::Key_Left);
        ASSERT_EQ(box->text(), QStringLiteral("AAAA"));
        ASSERT_EQ(box->selectedRange(), (TextRange{2, 0}));
    }

    TextView* boxAt(int row) const {
        TableViewCell* cell = table->cellForRowAtIndexPath(IndexPath(0, row));
        return cell && !cell->contentView()->subviews().isEmpty()
                   ? qobject_cast<TextView*>(cell->contentView()->subviews().first())
                   : nullptr;
    }
    QGraphicsView* graphics() const { return window->graphicsView(); }
    // Keys as the window gets them: they go to whatever input has the focus.
    void type(const QString& text) const { QTest::keyClicks(graphics(), text); }

    QPointer<TableView> table;
    QPointer<TextView> box;
};

TEST_F(ReloadUnderEditingTest, ARowGivenBackItsOwnCellKeepsItsFieldEditing) {
    struct Case {
        const char* name;
        FormRows::Input input;
        // The reload, once the data changed under it.
        std::function<void(TableView*)> reload;
    };
    const Case cases[] = {
        {"reloadData, the cell dequeued again", FormRows::Input::Dequeued, [](TableView* t) { t->reloadData(); }},
        {"reloadData, the cell kept by its owner", FormRows::Input::Kept, [](TableView* t) { t->reloadData(); }},
        {"the input row and a record reloaded", FormRows::Input::Dequeued,
         [](TableView* t) {
             t->reloadRowsAtIndexPaths({IndexPath(0, 0), IndexPath(0, 2)}, TableViewRowAnimation::None);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FormRows rows;
        rows.input = c.input;
        showAndType(rows);
        if (HasFatalFailure()) return;
        TableViewCell* inputCell = table->cellForRowAtIndexPath(IndexPath(0, 0));

        // The reply: many records, none of them shown before.
        rows.records = 30;
        rows.edition = QStringLiteral("second");
        c.reload(table);

        EXPECT_EQ(table->cellForRowAtIndexPath(IndexPath(0, 0)), inputCell);
        ASSERT_TRUE(box);
        EXPECT_TRUE(box->isEditing());
        EXPECT_FALSE(box->isHidden());
        EXPECT_EQ(rows.editingEnded, 0);
        EXPECT_EQ(box->text(), QStringLiteral("AAAA"));
        EXPECT_EQ(box->selectedRange(), (TextRange{2, 0})) << "the caret stays where it was";
        type(QStringLiteral("BB"));
        EXPECT_EQ(box->text(), QStringLiteral("AABBAA")) << "the keys still go into the box";
        // The rows given a reused cell show their own records.
        EXPECT_EQ(rows.shownAt(table, 2), QStringLiteral("second 1"));
        table->reloadData();
        for (int row = 1; row <= 5; ++row) EXPECT_EQ(rows.shownAt(table, row), QStringLiteral("second %1").arg(row - 1));
        EXPECT_TRUE(box->isEditing());
        delete table.data();
    }
}

TEST_F(ReloadUnderEditingTest, ACellNotGivenBackToItsRowEndsItsEditing) {
    struct Case {
        const char* name;
        std::function<void(FormRows&)> change;
    };
    const Case cases[] = {
        {"a new cell for the input row", [](FormRows& r) { r.input = FormRows::Input::Fresh; }},
        {"the input row gone", [](FormRows& r) { r.inputRow = -1; }},
        {"the input moved to another row", [](FormRows& r) { r.inputRow = 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FormRows rows;
        showAndType(rows);
        if (HasFatalFailure()) return;
        QPointer<TableViewCell> inputCell = table->cellForRowAtIndexPath(IndexPath(0, 0));

        c.change(rows);
        table->reloadData();

        ASSERT_TRUE(box);
        EXPECT_FALSE(box->isEditing());
        EXPECT_EQ(rows.editingEnded, 1);
        EXPECT_EQ(Responder::currentFirstResponder(), nullptr);
        type(QStringLiteral("BB"));
        EXPECT_EQ(box->text(), QStringLiteral("AAAA")) << "keys reach no box that stopped editing";
        ASSERT_TRUE(inputCell);
        if (!table->indexPathForCell(inputCell)) EXPECT_TRUE(inputCell->isHidden()) << "a cell without a row shows nowhere";
        delete table.data();
    }
}

}  // namespace
