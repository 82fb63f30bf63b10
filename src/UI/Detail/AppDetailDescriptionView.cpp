/*
 * Builds the description tab as a vertical scroll view: a fixed-height facts block followed by up
 * to three titled text blocks whose heights grow with their text. Each block is built in code by
 * its loadFromLayout factory and added hidden. setDescriptionTarget fills the facts block and lets
 * each text block size itself through setDescription. It then places the shown blocks one under
 * another and sets the content size to their total height.
 */
#include "UI/Detail/AppDetailDescriptionView.h"

#include <cmath>

#include "Model/AppDetailInfo.h"
#include "Platform/Core/TextMeasure.h"
#include "Platform/Core/Values.h"
#include "Service/SharedFunctions.h"

namespace {

const QColor kText(0x33, 0x33, 0x33);
const QColor kTitle(0xfe, 0x89, 0x00);

// Shared label factory; the transparent background lets the translucent white block behind each
// label show through.
ui::Label* makeLabel(const QRectF& frame, qreal size, const QColor& color, bool bold = false) {
    auto* l = new ui::Label(frame);
    l->setFont(bold ? platform::text::boldSystemFont(size) : platform::text::systemFont(size));
    l->setTextColor(color);
    l->setBackgroundColor(Qt::transparent);
    return l;
}

}  // namespace

// The level is clamped to 0..10 before formatting, so -3 gives star0.png and 14 gives star10.png.
QString detailStarImageName(int level) { return QStringLiteral("star%1.png").arg(std::clamp(level, 0, 10)); }

// ---- AppMainInfoAndRate

AppMainInfoAndRate::AppMainInfoAndRate() : ui::View(QRectF(0, 0, 320, 104)) {}
AppMainInfoAndRate::~AppMainInfoAndRate() = default;

AppMainInfoAndRate* AppMainInfoAndRate::loadFromLayout() {
    auto* v = new AppMainInfoAndRate();
    v->setBackgroundColor(QColor(255, 255, 255, 215));
    v->Version = makeLabel(QRectF(12, 8, 200, 18), 13, kText);
    v->Size = makeLabel(QRectF(12, 26, 200, 18), 13, kText);
    v->Language = makeLabel(QRectF(12, 44, 200, 18), 13, kText);
    v->Company = makeLabel(QRectF(12, 62, 296, 18), 13, kText);
    v->ModifyTime = makeLabel(QRectF(12, 80, 200, 18), 13, kText);
    v->Rate = makeLabel(QRectF(222, 10, 86, 30), 24, kTitle, true);
    v->Rate->setTextAlignment(ui::TextAlignment::Center);
    v->RateImage = new ui::ImageView(QRectF(225, 44, 80, 15));
    for (ui::View* child : {static_cast<ui::View*>(v->Version), static_cast<ui::View*>(v->Size),
                            static_cast<ui::View*>(v->Language), static_cast<ui::View*>(v->Company),
                            static_cast<ui::View*>(v->ModifyTime), static_cast<ui::View*>(v->Rate),
                            static_cast<ui::View*>(v->RateImage)})
        v->addSubview(child);
    return v;
}

void AppMainInfoAndRate::setAppInfoAndRate(const AppDetailInfo& app) {
    Version->setText(QStringLiteral("版本：%1").arg(app.Version));
    // app.Size is read as megabytes: it is scaled by 1024*1024 and rounded to whole bytes before
    // formatting, so 2.5 becomes 2621440.
    Size->setText(QStringLiteral("大小：%1").arg(formatByteSize(std::llround(double(app.Size) * 1024 * 1024))));
    // An empty language falls back to English.
    Language->setText(QStringLiteral("语言：%1").arg(app.Language.isEmpty() ? QStringLiteral("English") : app.Language));
    Company->setText(QStringLiteral("开发商：%1").arg(app.CompanyName));
    ModifyTime->setText(QStringLiteral("更新：%1").arg(app.ModifyTime));
    // AppStar is doubled to give the score out of ten: 3.7 gives 7.4 as text, and its floor 7
    // picks star7.png, so the stars never show more than the printed score.
    const double score = double(app.AppStar) * 2;
    Rate->setText(QString::asprintf("%.1f", score));
    RateImage->setImage(ui::Image::named(detailStarImageName(platform::values::toIntegral<int>(std::floor(score), 0))));
}

// ---- TitledDescriptionView

TitledDescriptionView::TitledDescriptionView() : ui::View(QRectF(0, 0, 320, kBaseHeight)) {}
TitledDescriptionView::~TitledDescriptionView() = default;

TitledDescriptionView* TitledDescriptionView::loadFromLayout() {
    auto* v = new TitledDescriptionView();
    v->setBackgroundColor(QColor(255, 255, 255, 215));
    v->title = makeLabel(QRectF(12, 8, 296, 20), 15, kTitle, true);
    // Starts zero high; setDescription sizes it to its text.
    v->description = makeLabel(QRectF(12, 32, 296, 0), kTextSize, kText);
    v->description->setNumberOfLines(0);
    v->description->setLineBreakMode(platform::text::LineBreakMode::WordWrap);
    v->addSubview(v->title);
    v->addSubview(v->description);
    return v;
}

// Only the description label's height changes: its width stays the layout's 296, and the text is
// measured word-wrapped at that width with a 9999 height bound. The block then becomes kBaseHeight
// plus that height, e.g. 40 + 52 = 92. The measure uses kTextSize like the label itself, so the
// two must stay in step or the text will be cut or padded.
void TitledDescriptionView::setDescription(const QString& text, const QString& titleText) {
    title->setText(titleText);
    description->setText(text);
    const qreal width = description->frame().width();
    const qreal textHeight = platform::text::sizeWithFont(text, platform::text::systemFont(kTextSize),
                                                          QSizeF(width, 9999),
                                                          platform::text::LineBreakMode::WordWrap).height();
    const QRectF d = description->frame();
    description->setFrame(QRectF(d.x(), d.y(), width, textHeight));
    const QRectF f = frame();
    setFrame(QRectF(f.x(), f.y(), f.width(), kBaseHeight + textHeight));
}

// ---- AppDetailDescriptionView

AppDetailDescriptionView::AppDetailDescriptionView(const QRectF& frame) : ui::ScrollView(frame) {
    setBackgroundColor(Qt::transparent);
    setShowsVerticalScrollIndicator(false);
    setAlwaysBounceVertical(true);
    // All four blocks are added hidden; setDescriptionTarget reveals only the ones it fills.
    mainInfoAndRate = AppMainInfoAndRate::loadFromLayout();
    editorDesc = TitledDescriptionView::loadFromLayout();
    cnDesc = TitledDescriptionView::loadFromLayout();
    enDesc = TitledDescriptionView::loadFromLayout();
    for (ui::View* v : {static_cast<ui::View*>(mainInfoAndRate), static_cast<ui::View*>(editorDesc),
                        static_cast<ui::View*>(cnDesc), static_cast<ui::View*>(enDesc)}) {
        v->setHidden(true);
        addSubview(v);
    }
}

AppDetailDescriptionView::~AppDetailDescriptionView() = default;

void AppDetailDescriptionView::setDescriptionTarget(const std::shared_ptr<AppDetailInfo>& app) {
    // A null app leaves every block as it was.
    if (!app) return;
    mainInfoAndRate->setAppInfoAndRate(*app);
    mainInfoAndRate->setHidden(false);
    // The text blocks stack straight under the facts block with no gap; y gathers each placed
    // block's height and ends as the content height.
    qreal y = mainInfoAndRate->frame().height();
    const auto place = [&y](TitledDescriptionView* block) {
        const QRectF f = block->frame();
        block->setFrame(QRectF(f.x(), y, f.width(), f.height()));
        block->setHidden(false);
        y += f.height();
    };
    // The optional blocks are hidden first so an app without them does not keep blocks from the
    // previous app; the introduction is placed every time, even with empty text.
    editorDesc->setHidden(true);
    enDesc->setHidden(true);
    if (!app->Recommend.isEmpty()) {
        editorDesc->setDescription(app->Recommend, QStringLiteral("小编点评"));
        place(editorDesc);
    }
    cnDesc->setDescription(app->ChineseDescription, QStringLiteral("简介"));
    place(cnDesc);
    if (!app->OriginalDescription.isEmpty()) {
        enDesc->setDescription(app->OriginalDescription, QStringLiteral("App Store"));
        place(enDesc);
    }
    // Content height example: facts 104, then an introduction of 40 + 52, gives 196 when neither
    // optional block is shown.
    setContentSize(QSizeF(bounds().width(), y));
}
