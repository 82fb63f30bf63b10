// The legibility check that UI tests run on every screen picture: it must fail a label that cannot be
// read and pass one that can, and it must not judge labels that cannot be seen at all.
#include <gtest/gtest.h>
#include <QFileInfo>

#include "Platform/Ui/Label.h"
#include "Platform/Ui/View.h"
#include "UiCoreFixture.h"
#include "support/ScreenCheck.h"

namespace {

using namespace ui;

struct Case {
    const char* name;
    QColor text;
    QColor ground;
    bool legible;
};

class ScreenCheckTest : public uitest::UiCoreTest {
protected:
    // A 200 x 100 screen of `ground` colour with one label on it.
    View* screenWithLabel(const QColor& text, const QColor& ground, Label** labelOut = nullptr) {
        auto* screen = new View(QRectF(0, 0, 200, 100));
        screen->setBackgroundColor(ground);
        auto* label = new Label(QRectF(10, 10, 180, 30));
        label->setText(QStringLiteral("设置 Settings"));
        label->setTextColor(text);
        label->setBackgroundColor(Qt::transparent);   // a label is opaque white unless told otherwise
        screen->addSubview(label);
        window->addSubview(screen);
        if (labelOut) *labelOut = label;
        return screen;
    }
};

TEST_F(ScreenCheckTest, JudgesTextAgainstWhatLiesUnderIt) {
    const Case cases[] = {
        {"black on white", Qt::black, Qt::white, true},
        {"white on dark blue", Qt::white, QColor(0x1a, 0x3a, 0x7a), true},
        {"light grey hint on white", QColor(0xb4, 0xb4, 0xb4), Qt::white, true},
        {"white on white", Qt::white, Qt::white, false},
        {"white on a light pattern", Qt::white, QColor(0xe8, 0xe8, 0xe8), false},
        {"black on near black", Qt::black, QColor(0x20, 0x20, 0x20), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        View* screen = screenWithLabel(c.text, c.ground);
        EXPECT_EQ(bool(testsupport::labelsAreLegible(screen)), c.legible);
        screen->removeFromSuperview();
        delete screen;
    }
}

TEST_F(ScreenCheckTest, LabelsThatCannotBeSeenAreNotJudged) {
    Label* label = nullptr;
    // Each would fail if it were judged: white on white.
    View* hidden = screenWithLabel(Qt::white, Qt::white, &label);
    label->setHidden(true);
    EXPECT_TRUE(testsupport::labelsAreLegible(hidden));

    View* covered = screenWithLabel(Qt::white, Qt::white, &label);
    auto* cover = new View(QRectF(0, 0, 200, 100));
    cover->setBackgroundColor(Qt::darkGray);
    covered->addSubview(cover);
    EXPECT_TRUE(testsupport::labelsAreLegible(covered));

    View* clipped = screenWithLabel(Qt::white, Qt::white, &label);
    auto* box = new View(QRectF(0, 60, 200, 40));
    box->setClipsToBounds(true);
    clipped->addSubview(box);
    label->removeFromSuperview();
    label->setFrame(QRectF(10, -50, 180, 30));   // above the clipping box, out of sight
    box->addSubview(label);
    EXPECT_TRUE(testsupport::labelsAreLegible(clipped));

    // Dark text behind a modal's dimming and a floating header it scrolled under: covered, not faint.
    for (const QColor& veil : {QColor(0, 0, 0, 170), QColor(0xe0, 0xe0, 0xe0, 200)}) {
        View* veiled = screenWithLabel(QColor(0x80, 0x80, 0x80), Qt::white, &label);
        auto* dim = new View(QRectF(0, 0, 200, 100));
        dim->setBackgroundColor(veil);
        veiled->addSubview(dim);
        EXPECT_TRUE(testsupport::labelsAreLegible(veiled)) << veil.name(QColor::HexArgb).toStdString();
    }
}

TEST_F(ScreenCheckTest, ALabelFadedByItsOwnAlphaIsStillJudged) {
    for (const qreal alpha : {1.0, 0.4}) {
        SCOPED_TRACE(alpha);
        Label* label = nullptr;
        View* faint = screenWithLabel(Qt::white, QColor(0xe8, 0xe8, 0xe8), &label);
        label->setAlpha(alpha);
        EXPECT_FALSE(testsupport::labelsAreLegible(faint));
        // A whole screen faded with its text keeps its contrast.
        View* readable = screenWithLabel(Qt::black, Qt::white, &label);
        label->superview()->setAlpha(alpha);
        EXPECT_TRUE(testsupport::labelsAreLegible(readable));
    }
}

TEST_F(ScreenCheckTest, SavesThePictureAndNamesTheFaintLabel) {
    View* screen = screenWithLabel(Qt::white, Qt::white);
    const auto result = testsupport::screenIsLegible(screen, QStringLiteral("screen-check"), QStringLiteral("faint"));
    EXPECT_FALSE(result);
    EXPECT_NE(std::string(result.message()).find("设置 Settings"), std::string::npos) << result.message();
    EXPECT_TRUE(QFileInfo::exists(testsupport::outputDir(QStringLiteral("screen-check")) + QStringLiteral("/faint.png")));
}

}  // namespace
