#pragma once

#include <QString>

#include <memory>

#include "Platform/Ui/ImageView.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/ScrollView.h"
#include "Platform/Ui/View.h"

class AppDetailInfo;

// The facts block of the description tab: version, size, language, developer, update time and the
// score out of ten with its stars.
class AppMainInfoAndRate : public ui::View {
    Q_OBJECT

public:
    // The "AppMainInfoAndRate" layout, 320 wide.
    static AppMainInfoAndRate* loadFromLayout();
    ~AppMainInfoAndRate() override;

    void setAppInfoAndRate(const AppDetailInfo& app);

    ui::Label* Version = nullptr;
    ui::Label* Size = nullptr;
    ui::Label* Language = nullptr;
    ui::Label* Company = nullptr;
    ui::Label* ModifyTime = nullptr;
    ui::Label* Rate = nullptr;
    ui::ImageView* RateImage = nullptr;

private:
    AppMainInfoAndRate();
};

// A block with a title over a text of any length; the block grows with the text.
class TitledDescriptionView : public ui::View {
    Q_OBJECT

public:
    static constexpr qreal kBaseHeight = 40;
    static constexpr qreal kTextSize = 13;

    // The "TitledDescriptionView" layout, 320 wide and kBaseHeight high.
    static TitledDescriptionView* loadFromLayout();
    ~TitledDescriptionView() override;

    void setDescription(const QString& text, const QString& title);

    ui::Label* title = nullptr;
    ui::Label* description = nullptr;

private:
    TitledDescriptionView();
};

// The description tab: the facts block, then the editor's comment, the introduction and the App Store
// text, stacked without gaps.
class AppDetailDescriptionView : public ui::ScrollView {
    Q_OBJECT

public:
    explicit AppDetailDescriptionView(const QRectF& frame);
    ~AppDetailDescriptionView() override;

    void setDescriptionTarget(const std::shared_ptr<AppDetailInfo>& app);
    void deSelect() {}

    AppMainInfoAndRate* mainInfoAndRate = nullptr;
    TitledDescriptionView* editorDesc = nullptr;
    TitledDescriptionView* cnDesc = nullptr;
    TitledDescriptionView* enDesc = nullptr;
};

// The star picture name for a level 0 to 10 ("star%d.png"), the level clamped.
QString detailStarImageName(int level);
