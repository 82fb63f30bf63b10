// Renders the kit's controls to PNG files under the build folder's test output (gallery/), so a person
// can look at them, and checks that each picture and each control's area actually shows something.
#include <gtest/gtest.h>

#include <QDir>
#include <QLinearGradient>
#include <QPainter>
#include <QSet>

#include <memory>

#include "Platform/Core/TextMeasure.h"
#include "Platform/Ui/ActionSheet.h"
#include "Platform/Ui/ActivityIndicatorView.h"
#include "Platform/Ui/AlertView.h"
#include "Platform/Ui/Button.h"
#include "Platform/Ui/ImageView.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/PageControl.h"
#include "Platform/Ui/Switch.h"
#include "Platform/Ui/TextField.h"
#include "Platform/Ui/TextView.h"
#include "Platform/Ui/Window.h"
#include "support/TestSupport.h"
#include "support/ScreenCheck.h"
#include <QFileInfo>

namespace {

using namespace ui;

int distinctColors(const QImage& image, const QRect& area) {
    QSet<QRgb> colors;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); y += 1) {
        for (int x = r.left(); x <= r.right(); x += 1) colors.insert(image.pixel(x, y));
    }
    return int(colors.size());
}

Image plate(const QColor& top, const QColor& bottom) {
    QImage pixels(QSize(60, 60), QImage::Format_ARGB32_Premultiplied);
    pixels.fill(Qt::transparent);
    QPainter p(&pixels);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 60);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.setBrush(g);
    p.setPen(QPen(bottom.darker(150), 2));
    p.drawRoundedRect(QRectF(1, 1, 58, 58), 10, 10);
    p.end();
    return Image(pixels, 2.0).resizableImage(EdgeInsets(10, 10, 10, 10));
}

class GalleryTest : public testsupport::SandboxTest {
protected:
    void SetUp() override {
        SandboxTest::SetUp();
        useManualClock();
        window_ = std::make_unique<Window>();
        window_->setBackgroundColor(QColor(0xf5, 0xf5, 0xf5));
        window_->makeKeyAndVisible();
        dir_ = testsupport::outputDir(QStringLiteral("gallery"));
    }
    void TearDown() override {
        window_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SandboxTest::TearDown();
    }
    // Saves the window; returns the picture.
    QImage shoot(const QString& name) {
        const QString path = QDir(dir_).filePath(name);
        EXPECT_TRUE(testsupport::screenIsLegible(window_.get(), QStringLiteral("gallery"), QFileInfo(name).completeBaseName()));
        QImage image(path);
        EXPECT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(640, 960));
        EXPECT_GT(distinctColors(image, image.rect()), 100) << qPrintable(name) << " looks blank";
        return image;
    }
    // The control's area in the picture shows more than a flat colour.
    void expectDrawn(const QImage& image, const View* view, const char* what) {
        const QRectF r = view->convertRectToView(view->bounds(), nullptr);
        const QRect px(int(r.x() * 2), int(r.y() * 2), int(r.width() * 2), int(r.height() * 2));
        EXPECT_GT(distinctColors(image, px), 3) << what << " is not drawn";
    }

    std::unique_ptr<Window> window_;
    QString dir_;
};

TEST_F(GalleryTest, Controls) {
    auto* title = new Label(QRectF(10, 28, 300, 24));
    title->setText(QStringLiteral("Yoquel游戏中心 · 控件一览"));
    title->setFont(platform::text::boldSystemFont(18));
    title->setBackgroundColor(Qt::transparent);
    title->setTextAlignment(TextAlignment::Center);
    window_->addSubview(title);

    auto* wrapped = new Label(QRectF(10, 56, 300, 60));
    wrapped->setText(QStringLiteral(
        "这是一款非常好玩的休闲益智游戏，画面精美，操作简单，适合所有年龄段的玩家。下载即可畅玩全部关卡！更有"
        "每日签到、限时活动和丰富的奖励等你来拿，快来和好友一起挑战排行榜吧！"));
    wrapped->setFont(platform::text::systemFont(14));
    wrapped->setNumberOfLines(3);
    wrapped->setTextColor(QColor(0x53, 0x6c, 0x6b));
    wrapped->setBackgroundColor(Qt::white);
    window_->addSubview(wrapped);

    auto* shadowed = new Label(QRectF(10, 120, 145, 22));
    shadowed->setText(QStringLiteral("带阴影的白色标题文字很长很长"));
    shadowed->setTextColor(Qt::white);
    shadowed->setShadowColor(QColor(0, 0, 0, 180));
    shadowed->setShadowOffset(QSizeF(1, 1));
    shadowed->setBackgroundColor(QColor(0x2a, 0x8a, 0xd4));
    shadowed->setFont(platform::text::systemFont(15));
    window_->addSubview(shadowed);

    auto* right = new Label(QRectF(165, 120, 145, 22));
    right->setText(QStringLiteral("12.50 MB"));
    right->setTextAlignment(TextAlignment::Right);
    right->setFont(platform::text::systemFont(12));
    window_->addSubview(right);

    const Image normal = plate(QColor(0x5f, 0xc1, 0x4c), QColor(0x2f, 0x8a, 0x22));
    const Image pressed = plate(QColor(0x2f, 0x8a, 0x22), QColor(0x1d, 0x5c, 0x14));
    QList<Button*> buttons;
    const QStringList labels = {QStringLiteral("下载"), QStringLiteral("按下"), QStringLiteral("已安装"),
                                QStringLiteral("不可用")};
    for (int i = 0; i < 4; ++i) {
        auto* b = new Button(QRectF(10 + i * 76, 150, 70, 32));
        b->setBackgroundImage(normal);
        b->setBackgroundImage(pressed, ControlStateHighlighted);
        b->setBackgroundImage(plate(QColor(0xf0, 0x9a, 0x2a), QColor(0xc0, 0x6a, 0x0a)),
                              ControlStateSelected);
        b->setTitle(QStringLiteral("下载"));
        b->setTitle(QStringLiteral("已安装"), ControlStateSelected);
        b->titleLabel()->setFont(platform::text::systemFont(15));
        window_->addSubview(b);
        buttons << b;
    }
    buttons[1]->setHighlighted(true);
    buttons[1]->setTitle(labels[1], ControlStateHighlighted);
    buttons[2]->setSelected(true);
    buttons[3]->setEnabled(false);

    auto* rounded = new Button(QRectF(10, 190, 145, 36), ButtonType::RoundedRect);
    rounded->setTitle(QStringLiteral("圆角按钮"));
    window_->addSubview(rounded);
    auto* glow = new Button(QRectF(165, 190, 145, 36));
    glow->setBackgroundColor(QColor(0x33, 0x33, 0x33));
    glow->setTitle(QStringLiteral("分享"));
    glow->setShowsTouchWhenHighlighted(true);
    glow->setHighlighted(true);
    window_->addSubview(glow);

    auto* off = new Switch(QRectF(10, 236, 0, 0));
    auto* on = new Switch(QRectF(100, 236, 0, 0));
    on->setOn(true);
    window_->addSubview(off);
    window_->addSubview(on);

    auto* spinnerBack = new View(QRectF(215, 232, 95, 40));
    spinnerBack->setBackgroundColor(QColor(0x20, 0x20, 0x20));
    window_->addSubview(spinnerBack);
    auto* large = new ActivityIndicatorView(ActivityIndicatorViewStyle::WhiteLarge);
    large->setCenter(QPointF(30, 20));
    spinnerBack->addSubview(large);
    large->startAnimating();
    auto* gray = new ActivityIndicatorView(ActivityIndicatorViewStyle::Gray);
    gray->setCenter(QPointF(197, 252));
    window_->addSubview(gray);
    gray->startAnimating();
    platform::Scheduler::shared().advance(250);

    auto* pagesBack = new View(QRectF(10, 278, 300, 36));
    pagesBack->setBackgroundColor(QColor(0x40, 0x40, 0x40));
    window_->addSubview(pagesBack);
    auto* pages = new PageControl(QRectF(0, 0, 300, 36));
    pages->setNumberOfPages(5);
    pages->setCurrentPage(2);
    pagesBack->addSubview(pages);

    auto* search = new TextField(QRectF(10, 322, 300, 33));
    search->setBorderStyle(TextFieldBorderStyle::RoundedRect);
    search->setPlaceholder(QStringLiteral("搜索"));
    search->setFont(platform::text::systemFont(14));
    search->setContentVerticalAlignment(ContentVerticalAlignment::Center);
    search->setClearButtonMode(TextFieldViewMode::Always);
    window_->addSubview(search);
    auto* filled = new TextField(QRectF(10, 362, 300, 33));
    filled->setBorderStyle(TextFieldBorderStyle::Line);
    filled->setText(QStringLiteral("玩家名：小明"));
    filled->setFont(platform::text::systemFont(14));
    filled->setContentVerticalAlignment(ContentVerticalAlignment::Center);
    filled->setClearButtonMode(TextFieldViewMode::Always);
    window_->addSubview(filled);

    auto* comment = new TextView(QRectF(10, 402, 300, 60));
    comment->setText(QStringLiteral("评论内容：这个游戏真不错，\n推荐给大家！"));
    comment->setFont(platform::text::systemFont(14));
    window_->addSubview(comment);

    const QImage image = shoot(QStringLiteral("controls.png"));
    expectDrawn(image, title, "title label");
    expectDrawn(image, wrapped, "wrapped label");
    for (Button* b : buttons) expectDrawn(image, b, "button");
    expectDrawn(image, rounded, "rounded button");
    expectDrawn(image, off, "switch off");
    expectDrawn(image, on, "switch on");
    expectDrawn(image, large, "large spinner");
    expectDrawn(image, pages, "page control");
    expectDrawn(image, search, "placeholder field");
    expectDrawn(image, filled, "filled field");
    expectDrawn(image, comment, "text view");
    EXPECT_EQ(wrapped->visibleLines().size(), 3);
    EXPECT_TRUE(wrapped->visibleLines().last().endsWith(QChar(0x2026)))
        << "the third line is cut with an ellipsis";
}

TEST_F(GalleryTest, AlertAndSheet) {
    auto* backdrop = new Label(QRectF(0, 20, 320, 460));
    backdrop->setText(QStringLiteral("列表内容"));
    backdrop->setTextAlignment(TextAlignment::Center);
    window_->addSubview(backdrop);

    auto* alert = new AlertView(
        QStringLiteral("Yoquel游戏中心"), QStringLiteral("地铁跑酷 已下载，是否重新下载?"),
        AlertButtonItem{QStringLiteral("取消"), {}}, {AlertButtonItem{QStringLiteral("确定"), {}}});
    alert->show();
    const QImage withAlert = shoot(QStringLiteral("alert.png"));
    expectDrawn(withAlert, alert->panel(), "alert panel");
    alert->dismissWithClickedButtonIndex(0, false);

    auto* stacked = new AlertView(QStringLiteral("有新版本啦"),
                                  QStringLiteral("有新版本啦，升级吧，亲\n1. 修复下载问题\n2. 新增抽奖活动"),
                                  static_cast<AlertViewDelegate*>(nullptr), QStringLiteral("取消"),
                                  {QStringLiteral("更新"), QStringLiteral("下次再说")});
    stacked->show();
    shoot(QStringLiteral("alert_stacked.png"));
    stacked->dismissWithClickedButtonIndex(0, false);

    auto* sheet = new ActionSheet(QStringLiteral("你真的要卸载\"地铁跑酷\"吗?"),
                                  static_cast<ActionSheetDelegate*>(nullptr), QStringLiteral("取消"),
                                  QStringLiteral("卸载"));
    sheet->showInView(window_.get());
    const QImage withSheet = shoot(QStringLiteral("action_sheet.png"));
    expectDrawn(withSheet, sheet->panel(), "action sheet");
    sheet->dismissWithClickedButtonIndex(1, false);
}

}  // namespace
