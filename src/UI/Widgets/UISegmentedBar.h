#pragma once

#include "Platform/Core/Scheduler.h"
#include "Platform/Ui/Button.h"
#include "Platform/Ui/View.h"

#include <QColor>
#include <QFont>
#include <QVariantList>

#include <functional>

// The rounded bar of equally wide title segments that switches the pages of a screen. A tap selects a
// segment and runs the selection block; selecting in code follows the owner's own page swipes.
class UISegmentedBar : public ui::View {
    Q_OBJECT

public:
    using SelectionChangedBlock = std::function<void(int index, UISegmentedBar* bar)>;

    // One segment per text entry; other entries are skipped.
    explicit UISegmentedBar(const QVariantList& items);
    explicit UISegmentedBar(const QStringList& items);
    ~UISegmentedBar() override;

    // Selects without running the block.
    void setSelectedSegmentIndex(int index);
    int selectedSegmentIndex() const { return curSelectedIndex_; }
    void setSelectedSegmentIndex(int index, bool callDelegate);
    void setSelectionChangedBlock(SelectionChangedBlock block) { selectionChangedBlock_ = std::move(block); }

    // Fades out and comes back after 0.8 s (a screen is being pushed).
    void viewAnimalForPushViewController();

    QFont textFont() const { return textFont_; }
    void setTextFont(const QFont& font) { textFont_ = font; }
    QColor textColor() const { return textColor_; }
    void setTextColor(const QColor& color) { textColor_ = color; }
    QColor tineColor() const { return tineColor_; }
    void setTineColor(const QColor& color) { tineColor_ = color; }
    QColor selectedItemColor() const { return selectedItemColor_; }
    void setSelectedItemColor(const QColor& color) { selectedItemColor_ = color; }
    QColor unselectedItemColor() const { return unselectedItemColor_; }
    void setUnselectedItemColor(const QColor& color) { unselectedItemColor_ = color; }

    // Rebuilds the segments from the items with the current font and colours.
    void layoutItems();

    const QVariantList& items() const { return items_; }
    int numberOfSegments() const;
    ui::View* buttonContainer() const { return buttonContainer_; }
    ui::View* otherContainer() const { return otherContainer_; }
    ui::Button* segmentButton(int index) const;

private:
    void build();

    QVariantList items_;
    int curSelectedIndex_ = -1;
    SelectionChangedBlock selectionChangedBlock_;
    QFont textFont_;
    QColor textColor_ = Qt::white;
    QColor tineColor_ = Qt::black;
    QColor selectedItemColor_ = QColor(208, 215, 217);
    QColor unselectedItemColor_ = Qt::transparent;
    ui::View* buttonContainer_ = nullptr;
    ui::View* otherContainer_ = nullptr;
    platform::Timer comeBack_;
};
