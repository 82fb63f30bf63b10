// The activity centre: the stored activities grouped into current and past, and an activity's page.
#include <QUrl>
#include <gtest/gtest.h>

#include "ActivityFixture.h"
#include "Platform/Core/BuildSettings.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/NavigationController.h"
#include "Platform/Ui/TableView.h"
#include "UI/Activity/AdvertActivityController.h"
#include "UI/Activity/AdvertActivityDetailController.h"
#include "UI/Activity/AdvertActivityListCell.h"
#include "support/ScreenCheck.h"
#include <QScopeGuard>
#include <QTcpServer>

namespace {

using activitytest::StoredActivity;

// Adds a way to show the list as a fresh navigation stack and read back both the controller's
// grouped data and what its table draws.
class ActivityCentreTest : public activitytest::ScreenTest {
protected:
    // Shows the list as the root of a navigation stack in the window.
    AdvertActivityController* showList() {
        auto* list = new AdvertActivityController();
        // Each call builds a new controller and stack and replaces the window's root, so every
        // call is a new visit that reads the stored activities again; nav then points at the
        // latest stack.
        nav = new ui::NavigationController(list);
        window->setRootViewController(nav);
        // Lets the list load and lay out before the test reads it.
        settle();
        return list;
    }
    // Reads the controller's grouped data rather than the table cells; section 0 holds current
    // activities and section 1 past ones.
    static QStringList titlesOf(const AdvertActivityController* list, int section) {
        QStringList out;
        for (const auto& a : list->data().at(section)) out << a->title;
        return out;
    }
    // Gives an empty string when the header is missing, has no subviews, or its first subview is
    // not a Label, so a missing header fails as a text mismatch rather than a crash.
    static QString headerText(ui::TableView* table, int section) {
        ui::View* header = table->headerViewForSection(section);
        if (!header || header->subviews().isEmpty()) return {};
        auto* label = qobject_cast<ui::Label*>(header->subviews().first());
        return label ? label->text() : QString();
    }

    ui::NavigationController* nav = nullptr;
};

// Records 2, 3 and 5 end in the future and are current; records 1 and 4 are past. Within each
// group the higher id comes first: 5, 3, 2 and then 4, 1.
TEST_F(ActivityCentreTest, GroupsByEndTimeNewestRowFirst) {
    const QDateTime now = QDateTime::currentDateTime();
    // Fields used here are id, title, short description, a fourth left empty, and end time; an
    // invalid QDateTime means no end.
    storeActivities({{1, QStringLiteral("昨天结束"), QStringLiteral("a"), {}, now.addDays(-1)},
                     {2, QStringLiteral("一"), QStringLiteral("b"), {}, now.addDays(1)},
                     {3, QStringLiteral("二"), QStringLiteral("c"), {}, now.addDays(2)},
                     {4, QStringLiteral("无结束"), QStringLiteral("d"), {}, QDateTime()},
                     {5, QStringLiteral("三"), QStringLiteral("e"), {}, now.addDays(3)}});
    AdvertActivityController* list = showList();

    EXPECT_EQ(titlesOf(list, 0), QStringList({QStringLiteral("三"), QStringLiteral("二"), QStringLiteral("一")}));
    EXPECT_EQ(titlesOf(list, 1), QStringList({QStringLiteral("无结束"), QStringLiteral("昨天结束")}))
        << "ended or without an end: past, also newest row first";

    // The drawn table must match the data: three rows in section 0, the first section's header,
    // rows of kRowHeight, the first row showing record 5, and a 0.5 pt separator sitting on the
    // row's bottom edge.
    ui::TableView* table = list->table();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->numberOfRowsInSection(0), 3);
    EXPECT_EQ(headerText(table, 0), QStringLiteral("最新活动"));
    EXPECT_EQ(table->rectForRowAtIndexPath(ui::IndexPath(0, 0)).height(), AdvertActivityListCell::kRowHeight);
    auto* cell = qobject_cast<AdvertActivityListCell*>(table->cellForRowAtIndexPath(ui::IndexPath(0, 0)));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->activityTitle->text(), QStringLiteral("三"));
    EXPECT_EQ(cell->activityShortDesc->text(), QStringLiteral("e"));
    EXPECT_DOUBLE_EQ(cell->sep->frame().bottom(), AdvertActivityListCell::kRowHeight);
    EXPECT_DOUBLE_EQ(cell->sep->frame().height(), 0.5);
    EXPECT_TRUE(testsupport::screenIsLegible(&*window, QStringLiteral("activity"), QStringLiteral("activity-list")));
}

// Runs twice: once with the table present but empty, and once with the table gone. Both runs must
// still give two empty sections, each with its header.
TEST_F(ActivityCentreTest, EmptyOrMissingTableShowsBothHeaders) {
    for (bool dropTable : {false, true}) {
        SCOPED_TRACE(dropTable ? "no table" : "empty table");
        if (dropTable) {
            auto db = AppDatabase::open();
            ASSERT_TRUE(db);
            // Dropping the table makes the list's query fail rather than merely return no rows.
            db->exec("DROP TABLE AdvertActivity");
        } else {
            storeActivities({});
        }
        AdvertActivityController* list = showList();
        ASSERT_EQ(list->data().size(), 2);
        EXPECT_TRUE(list->data().at(0).isEmpty());
        EXPECT_TRUE(list->data().at(1).isEmpty());
        EXPECT_EQ(headerText(list->table(), 0), QStringLiteral("最新活动"));
        EXPECT_EQ(headerText(list->table(), 1), QStringLiteral("往期活动"));
    }
}

// The first controller keeps what it read when shown, even after the store changes. Only a new
// visit shows record 2.
TEST_F(ActivityCentreTest, ListIsReadOnceAndALaterFetchShowsOnTheNextVisit) {
    const QDateTime now = QDateTime::currentDateTime();
    storeActivities({{1, QStringLiteral("旧"), {}, {}, now.addDays(1)}});
    AdvertActivityController* first = showList();
    storeActivities({{2, QStringLiteral("新"), {}, {}, now.addDays(1)}});
    EXPECT_EQ(titlesOf(first, 0), QStringList({QStringLiteral("旧")}));
    AdvertActivityController* second = showList();
    EXPECT_EQ(titlesOf(second, 0), QStringList({QStringLiteral("新")}));
}

TEST_F(ActivityCentreTest, TapOpensTheActivityAndBackReturns) {
    // A portal that takes the request and never answers: the page stays in its fetch.
    QTcpServer silent;
    // Port 0 lets the system pick a free port.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    const QByteArray savedHost = qgetenv("YOQUEL_API_HOST");
    qputenv("YOQUEL_API_HOST", "127.0.0.1:" + QByteArray::number(silent.serverPort()));
    // Puts the host variable back after the test, or unsets it if it was unset before; isNull
    // separates unset from set-but-empty.
    const auto restore = qScopeGuard([&] {
        if (savedHost.isNull())
            qunsetenv("YOQUEL_API_HOST");
        else
            qputenv("YOQUEL_API_HOST", savedHost);
    });
    storeActivities({{42, QStringLiteral("活动"), {}, {}, QDateTime::currentDateTime().addDays(1)}});
    AdvertActivityController* list = showList();
    ui::TableViewCell* cell = list->table()->cellForRowAtIndexPath(ui::IndexPath(0, 0));
    // Tapping the row pushes the detail for that row's id, 42.
    tapView(cell);
    auto* detail = qobject_cast<AdvertActivityDetailController*>(nav->topViewController());
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->activityID(), 42);
    ASSERT_NE(detail->loadingMask(), nullptr);
    // The silent server never replies, so the page is still fetching and its mask must be visible.
    EXPECT_FALSE(detail->loadingMask()->isHidden()) << "the mask shows while the page is fetched";

    // settle() lets the pop finish before the top of the stack is checked.
    detail->backButtonTapped();
    settle();
    EXPECT_EQ(nav->topViewController(), list);
}

// activityHtml is static and works from the record alone. Markup in the title must come out
// escaped, and the quote in the thumb must not carry its trailing attribute text into the page.
// The viewport meta must come first. A link block appears only when the url is an http address, so
// a javascript: url gives none.
TEST(ActivityPageTest, LinkBlockOnlyForAWebAddressAndTextsStayText) {
    AdvertActivity a;
    a.title = QStringLiteral("<b>标题</b>");
    a.description = QStringLiteral("说明 & 'x'");
    a.thumb = QStringLiteral("http://h/t.png' onerror='alert(1)");
    const QString withoutLink = AdvertActivityDetailController::activityHtml(a);
    EXPECT_FALSE(withoutLink.contains(QStringLiteral("<a "))) << "no url, no link block";
    EXPECT_TRUE(withoutLink.contains(QStringLiteral("&lt;b&gt;标题&lt;/b&gt;")));
    EXPECT_FALSE(withoutLink.contains(QStringLiteral("' onerror='")));
    EXPECT_TRUE(withoutLink.startsWith(
        QStringLiteral("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">")));

    a.url = QStringLiteral("http://portal/activity/7");
    const QString withLink = AdvertActivityDetailController::activityHtml(a);
    EXPECT_TRUE(withLink.contains(QStringLiteral("<a href='http://portal/activity/7'")));
    EXPECT_TRUE(withLink.contains(QStringLiteral(">活动详情</a>")));

    a.url = QStringLiteral("javascript:alert(1)");
    EXPECT_FALSE(AdvertActivityDetailController::activityHtml(a).contains(QStringLiteral("<a ")));
}

// A thumb is used only when it is an http address on apiHost(). A foreign host, a file: URL and a
// scheme-relative address all give an empty src. In every case the Content-Security-Policy meta
// must come before the body.
TEST(ActivityPageTest, ThePictureComesOnlyFromThePortalAndThePageSaysSo) {
    AdvertActivity a;
    a.title = QStringLiteral("活动");
    const QString portal = QStringLiteral("http://") + platform::build::apiHost() + QStringLiteral("/img/activity/1.png");
    struct Case {
        QString thumb;
        bool shown;
    };
    const Case cases[] = {{portal, true},
                          {QStringLiteral("http://tracker.example/t.png"), false},
                          {QStringLiteral("file:///etc/passwd"), false},
                          {QStringLiteral("//tracker.example/t.png"), false}};
    for (const Case& c : cases) {
        a.thumb = c.thumb;
        const QString html = AdvertActivityDetailController::activityHtml(a);
        EXPECT_EQ(html.contains(QStringLiteral("<img src='%1'").arg(c.thumb)), c.shown) << c.thumb.toStdString();
        // A rejected picture still leaves an img tag, only with an empty src.
        EXPECT_EQ(html.contains(QStringLiteral("<img src=''")), !c.shown) << c.thumb.toStdString();
        const qsizetype policy = html.indexOf(QStringLiteral("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none';"));
        EXPECT_GE(policy, 0);
        EXPECT_LT(policy, html.indexOf(QStringLiteral("<body")));
    }
}

}  // namespace
