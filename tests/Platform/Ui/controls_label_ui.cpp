// Labels: a label sized by the shared text measure shows all of its text, and cut text ends as the line
// break mode says.
#include <gtest/gtest.h>

#include <ostream>

#include "Platform/Core/TextMeasure.h"
#include "Platform/Ui/Label.h"
#include "support/TestSupport.h"

namespace {

using namespace ui;
using platform::text::LineBreakMode;

// Strips spaces and newlines so the comparison checks only the characters shown, regardless of
// where line breaks fell.
QString withoutSpaces(QString s) {
    s.remove(QLatin1Char(' '));
    s.remove(QLatin1Char('\n'));
    return s;
}

struct FitCase {
    const char* name;
    QString text;
    double pointSize;
    qreal width;
    LineBreakMode mode;
};

void PrintTo(const FitCase& c, std::ostream* os) {
    *os << c.name;
}

class LabelFitTest : public ::testing::TestWithParam<FitCase> {};

// The size is measured at the case's width with a height of 0 and becomes the label's frame, with
// unlimited lines. The label must then show every character, and its own sizeThatFits must report
// the same size the shared measure produced.
TEST_P(LabelFitTest, ALabelSizedByTheMeasureShowsEverything) {
    const FitCase& c = GetParam();
    const QFont font = platform::text::systemFont(c.pointSize);
    const QSizeF size = platform::text::sizeWithFont(c.text, font, QSizeF(c.width, 0), c.mode);
    Label label(QRectF(QPointF(0, 0), size));
    label.setFont(font);
    label.setNumberOfLines(0);
    label.setLineBreakMode(c.mode);
    label.setText(c.text);
    EXPECT_EQ(withoutSpaces(label.visibleLines().join(QString())), withoutSpaces(c.text));
    EXPECT_EQ(label.sizeThatFits(QSizeF(c.width, 0)), size);
}

// The cases cover Chinese text without spaces, mixed Latin and Chinese words, a run with no break
// points that needs CharacterWrap, and explicit newlines.
INSTANTIATE_TEST_SUITE_P(
    Texts, LabelFitTest,
    ::testing::Values(
        FitCase{"ChineseWrapped", QStringLiteral("网络加载失败下拉重新加载，请检查您的网络设置后再试一次。"),
                15, 200, LineBreakMode::WordWrap},
        FitCase{"MixedWords", QStringLiteral("Yoquel游戏中心 Angry Birds Space 愤怒的小鸟太空版 HD"), 12, 65,
                LineBreakMode::WordWrap},
        FitCase{"CharacterWrap", QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789"), 14, 90,
                LineBreakMode::CharacterWrap},
        FitCase{"LineBreaks", QStringLiteral("有新版本啦，升级吧，亲\n1. 修复下载问题\n2. 新增抽奖活动"), 16,
                260, LineBreakMode::WordWrap}),
    [](const ::testing::TestParamInfo<FitCase>& info) { return std::string(info.param.name); });

// One line break mode and whether the single shown line should begin or end with an ellipsis.
struct CutCase {
    const char* name;
    LineBreakMode mode;
    bool startsWithEllipsis;
    bool endsWithEllipsis;
};

void PrintTo(const CutCase& c, std::ostream* os) {
    *os << c.name;
}

class LabelCutTest : public ::testing::TestWithParam<CutCase> {};

// A long string cannot fit in a 100 x 20 label at 14 pt, so exactly one cut line is shown. The
// ellipsis (U+2026) placement follows the mode, and the text rect stays within the 100-point
// width.
TEST_P(LabelCutTest, OneLineCutsWhereTheModeSays) {
    const QString text = QStringLiteral("愤怒的小鸟太空版高清中文版完整破解");
    Label label(QRectF(0, 0, 100, 20));
    label.setFont(platform::text::systemFont(14));
    label.setLineBreakMode(GetParam().mode);
    label.setText(text);
    ASSERT_EQ(label.visibleLines().size(), 1);
    const QString shown = label.visibleLines().first();
    const QChar ellipsis(0x2026);
    EXPECT_EQ(shown.startsWith(ellipsis), GetParam().startsWithEllipsis) << qPrintable(shown);
    EXPECT_EQ(shown.endsWith(ellipsis), GetParam().endsWithEllipsis) << qPrintable(shown);
    EXPECT_LE(label.textRectForBounds(label.bounds(), 1).width(), 100);
}

// Tail puts the ellipsis at the end, Head puts it at the start, and Clip shows none.
INSTANTIATE_TEST_SUITE_P(Modes, LabelCutTest,
                         ::testing::Values(CutCase{"Tail", LineBreakMode::TailTruncation, false, true},
                                           CutCase{"Head", LineBreakMode::HeadTruncation, true, false},
                                           CutCase{"Clip", LineBreakMode::Clip, false, false}),
                         [](const ::testing::TestParamInfo<CutCase>& info) {
                             return std::string(info.param.name);
                         });

// A two-line limit on text that needs more lines keeps two lines and ends the second with an
// ellipsis.
TEST(LabelLines, ALineLimitTruncatesTheLastKeptLine) {
    Label label(QRectF(0, 0, 120, 200));
    label.setFont(platform::text::systemFont(14));
    label.setNumberOfLines(2);
    label.setText(
        QStringLiteral("这是一款非常好玩的休闲益智游戏，画面精美，操作简单，适合所有年龄段的玩家。"));
    ASSERT_EQ(label.visibleLines().size(), 2);
    EXPECT_TRUE(label.visibleLines().last().endsWith(QChar(0x2026)));
}

}  // namespace
