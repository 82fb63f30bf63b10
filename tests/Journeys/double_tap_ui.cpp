// Journey: a double tap, as users give when the phone seems slow. Two taps 80 ms apart on what opens or
// closes a screen open or close exactly that one screen: the second tap comes while the screen slides
// and goes nowhere, neither to the screen arriving nor to the one it reveals. A tap once the slide is
// over acts again.
#include <QJsonObject>

#include <optional>

#include "App/MasterViewController.h"
#include "Model/AppInfoLite.h"
#include "Model/AppSubjects.h"
#include "Platform/Core/Scheduler.h"
#include "Platform/Ui/NavigationController.h"
#include "Platform/Ui/TabBarController.h"
#include "Platform/Ui/Window.h"
#include "UI/Category/Album/CategoryAlbumDetailVC.h"
#include "UI/Category/Album/UIAlbumTableView.h"
#include "UI/Category/CategoryViewController.h"
#include "UI/Detail/UIGalleryView.h"
#include "UI/List/AppListCell.h"
#include "UI/Search/CustomTextField.h"
#include "UI/Search/UITAppLiteListView.h"
#include "UI/Widgets/HUDView.h"
#include "support/JourneyFixture.h"

namespace {

using journey::kLongWaitMs;
using testsupport::waitUntil;

enum class Place {
    SearchDetailBack,    // 返回 of a search result's detail, over the tab bar
    AlbumBack,           // the back button of an album opened from 合辑, over the segments
    FavouriteAlbum,      // an album kept in 收藏
    AlbumCard,           // a card of 合辑
    HomeNewApps,         // the title of the home's 新品推荐, which opens its full list
    SearchResult,        // a search result, whose detail has a gallery where the finger lands
};

struct DoubleTap {
    const char* name;
    Place place;
    bool opens;           // the screen comes (else it goes)
    const char* screen;   // its controller's class
};

void PrintTo(const DoubleTap& c, std::ostream* os) { *os << c.name; }

class DoubleTapJourney : public journey::JourneyTest, public ::testing::WithParamInterface<DoubleTap> {
protected:
    // The screens standing, from the tab window up: the tab, each stack's screens (the category tab's
    // with its segment), each screen presented over them, and the views that act as screens of their own
    // (the full-screen gallery, an album's unfolded description).
    QStringList screens() const {
        QStringList out;
        addScreens(window()->rootViewController(), out);
        if (findVisible<UIMTGalleryView>()) out << QStringLiteral("gallery");
        if (auto* header = findVisible<AlbumDetailHeaderView>(); header && header->unfoldFlag())
            out << QStringLiteral("unfolded description");
        return out;
    }
    static void addScreens(ui::ViewController* vc, QStringList& out) {
        if (!vc) return;
        if (auto* tabs = qobject_cast<ui::TabBarController*>(vc)) {
            out << QStringLiteral("tab %1").arg(tabs->selectedIndex());
            addScreens(tabs->selectedViewController(), out);
        } else if (auto* stack = qobject_cast<ui::NavigationController*>(vc)) {
            for (ui::ViewController* c : stack->viewControllers()) addScreens(c, out);
        } else if (qobject_cast<CategoryViewController*>(vc)) {
            CategoryView_iPhone* pages = nullptr;
            for (ui::View* v : vc->isViewLoaded() ? vc->view()->subviews() : QList<ui::View*>()) {
                if ((pages = qobject_cast<CategoryView_iPhone*>(v))) break;
            }
            out << QStringLiteral("CategoryViewController %1")
                       .arg(pages ? pages->segmentedBar()->selectedSegmentIndex() : -1);
        } else {
            out << QString::fromLatin1(vc->metaObject()->className());
        }
        addScreens(vc->presentedViewController(), out);
    }

    // Two taps at one place, through the window as the mouse gives them: the second 80 ms after the first,
    // or later when what acts there on the screen arriving is not under the finger yet (it waits for a
    // reply). The slide's clock stands still from the first tap to the second, as on a phone whose frames
    // lag behind the reply: however busy the machine, the second tap comes while the screen slides and
    // finds the screen's content under the finger. Answers whether it did: only then does the case say
    // anything, and when it did not the second tap is not given.
    bool doubleTap(const QPointF& point, Place place) {
        press(point);
        testsupport::spinFor(30);
        release(point);
        const bool armedInTime = [&] {
            const FrozenSlide frozen;
            testsupport::spinFor(50);
            waitUntil([&] { return armed(point, place); }, kLongWaitMs);
            if (!window()->isIgnoringInteraction() || !armed(point, place)) return false;
            press(point);
            testsupport::spinFor(30);
            release(point);
            return true;
        }();
        return armedInTime;
    }
    // The scheduler's clock, which drives every slide, stands still while it lives.
    struct FrozenSlide {
        FrozenSlide() { platform::Scheduler::shared().useManualClock(true); }
        ~FrozenSlide() { platform::Scheduler::shared().useManualClock(false); }
        FrozenSlide(const FrozenSlide&) = delete;
        FrozenSlide& operator=(const FrozenSlide&) = delete;
    };
    // Whether a tap at the point would act on the screen arriving: what the user hit in the real window.
    bool armed(const QPointF& point, Place place) const {
        ui::View* hit = window()->hitTest(point);
        const auto within = [&](auto* kind) {
            for (ui::View* v = hit; v; v = v->superview()) {
                if (qobject_cast<std::remove_pointer_t<decltype(kind)>*>(v)) return true;
            }
            return false;
        };
        switch (place) {
        case Place::AlbumCard: return within(static_cast<AlbumDetailHeaderView*>(nullptr));
        case Place::SearchResult: return within(static_cast<UIGalleryView*>(nullptr));
        case Place::FavouriteAlbum:
        case Place::HomeNewApps: {
            for (ui::View* v = hit; v; v = v->superview()) {
                if (auto* row = qobject_cast<AppListCell*>(v)) return row->appInfoLite() != nullptr;
            }
            return false;
        }
        case Place::SearchDetailBack:
        case Place::AlbumBack: return true;   // the screen revealed stands there already
        }
        return false;
    }
    // Closes the screen on top without a slide: the way back for another try.
    void closeTopScreen() {
        ui::ViewController* top = window()->rootViewController();
        while (top->presentedViewController()) top = top->presentedViewController();
        if (top != window()->rootViewController()) {
            top->dismissViewController(false);
        } else if (auto* tabs = qobject_cast<ui::TabBarController*>(top)) {
            if (auto* stack = qobject_cast<ui::NavigationController*>(tabs->selectedViewController()))
                stack->popViewController(false);
        }
        waitForStill();
    }

    // ---- walks to the place of each case; they answer where the finger lands (window points)

    ::testing::AssertionResult search(const QString& word) {
        if (!tapTab(MasterViewController::kSearchTab)) return ::testing::AssertionFailure() << "no search tab";
        auto* field = findVisible<CustomTextField>();
        if (!field || !tapView(field)) return ::testing::AssertionFailure() << "no search box";
        typeText(word);
        pressKey(Qt::Key_Return);
        if (!waitUntil([&] {
                auto* list = findVisible<UITAppLiteListView>();
                return list && !list->dataIsLoading() && !list->data().isEmpty() &&
                       findText(list->data().first()->name).has_value();
            }, kLongWaitMs))
            return ::testing::AssertionFailure() << "no results: " << describeScreen().toStdString();
        waitForStill();
        return ::testing::AssertionSuccess();
    }
    QString firstResult() const {
        auto* list = findVisible<UITAppLiteListView>();
        return list && !list->data().isEmpty() ? list->data().first()->name : QString();
    }
    // A result's detail, its first-use guide put away.
    ::testing::AssertionResult openFirstResult() {
        if (!tapText(firstResult())) return ::testing::AssertionFailure() << "no result to tap";
        if (!waitForText(QStringLiteral("免费下载"))) return ::testing::AssertionFailure() << describeScreen().toStdString();
        if (::testing::AssertionResult closed = closeGuide(); !closed) return closed;
        waitForStill();
        return ::testing::AssertionSuccess();
    }
    ::testing::AssertionResult albums() {
        if (!tapTab(MasterViewController::kCategoryTab)) return ::testing::AssertionFailure() << "no category tab";
        // The tab and then its albums page each bring a first-use guide.
        if (::testing::AssertionResult closed = closeGuide(); !closed) return closed;
        CategoryView_iPhone* pages = nullptr;
        if (!waitUntil([&] { return (pages = findVisible<CategoryView_iPhone>()) != nullptr; }, kLongWaitMs))
            return ::testing::AssertionFailure() << "no category pages: " << describeScreen().toStdString();
        waitForStill();
        if (::testing::AssertionResult tapped = tapView(pages->segmentedBar()->segmentButton(1)); !tapped)
            return tapped;
        if (::testing::AssertionResult closed = closeGuide(); !closed) return closed;
        if (!waitUntil([&] { return firstCard() != nullptr; }, kLongWaitMs))
            return ::testing::AssertionFailure() << "no album cards: " << describeScreen().toStdString();
        waitForStill();
        return ::testing::AssertionSuccess();
    }
    AlbumCell* firstCard() const {
        for (ui::View* v : visibleViews()) {
            auto* card = qobject_cast<AlbumCell*>(v);
            if (card && card->album() && isWhollyShown(card->album()->Name)) return card;
        }
        return nullptr;
    }

    std::optional<QPointF> walkTo(Place place) {
        std::optional<QPointF> point = walk(place);
        if (!point) ADD_FAILURE() << "could not walk to the place: " << describeScreen().toStdString();
        return point;
    }
    std::optional<QPointF> walk(Place place) {
        switch (place) {
        case Place::SearchDetailBack: {
            if (!search(QStringLiteral("Legend")) || !openFirstResult()) return std::nullopt;
            const auto back = findText(QStringLiteral("返回"));
            if (!back) return std::nullopt;
            return back->rect.center();
        }
        case Place::SearchResult: {
            // The detail's guide is put away on a first visit, as the user who meets this has done.
            if (!search(QStringLiteral("Legend")) || !openFirstResult() || !tapText(QStringLiteral("返回")))
                return std::nullopt;
            waitForStill();
            const auto result = findText(firstResult());
            if (!result) return std::nullopt;
            return result->rect.center();
        }
        case Place::AlbumCard:
        case Place::AlbumBack: {
            if (::testing::AssertionResult shown = albums(); !shown) {
                ADD_FAILURE() << shown.message();
                return std::nullopt;
            }
            AlbumCell* card = firstCard();
            const auto name = card ? findText(card->album()->Name) : std::nullopt;
            if (!name) return std::nullopt;
            if (place == Place::AlbumCard) return name->rect.center();
            if (!tapText(card->album()->Name)) return std::nullopt;
            if (!waitUntil([&] { return findVisible<AlbumDetailHeaderView>() != nullptr; }, kLongWaitMs))
                return std::nullopt;
            waitForStill();
            // The back button's title names where the album came from; it stands at the bar's left.
            return QPointF(30, 42);
        }
        case Place::FavouriteAlbum: {
            if (!albums()) return std::nullopt;
            AlbumCell* card = firstCard();
            if (!card || !tapView(card->btnKeep)) return std::nullopt;
            const QString album = card->album()->Name;
            if (!tapText(QStringLiteral("收藏")) || !waitForText(QStringLiteral("合辑收藏")) || !waitForText(album))
                return std::nullopt;
            waitForStill();
            const auto name = findText(album);
            if (!name) return std::nullopt;
            return name->rect.center();
        }
        case Place::HomeNewApps: {
            if (!waitForText(QStringLiteral("新品推荐"))) return std::nullopt;
            waitForStill();
            const auto title = findText(QStringLiteral("新品推荐"));
            if (!title) return std::nullopt;
            // The section's title bar opens the list; its arrow stands at the right end.
            return QPointF(295, title->rect.center().y());
        }
        }
        return std::nullopt;
    }
};

TEST_P(DoubleTapJourney, OpensOrClosesOneScreenAndATapAfterTheSlideActs) {
    const DoubleTap& c = GetParam();
    sim.setState(QJsonObject{{QStringLiteral("lottery"), false}});
    ASSERT_TRUE(startClient());
    const std::optional<QPointF> point = walkTo(c.place);
    ASSERT_TRUE(point);
    const QStringList before = screens();
    QStringList expected = before;
    if (c.opens) {
        expected << QString::fromLatin1(c.screen);
    } else {
        ASSERT_EQ(before.last(), QString::fromLatin1(c.screen)) << before.join(QStringLiteral(" > ")).toStdString();
        expected.removeLast();
    }
    EXPECT_TRUE(seeStep(QStringLiteral("before")));

    // Should the slide still end first (the machine stalled before its clock stood still) or the content
    // never come, that screen closes and the user tries again.
    bool duringTheSlide = false;
    for (int attempt = 0; attempt < 5 && !duringTheSlide; ++attempt) {
        duringTheSlide = doubleTap(*point, c.place);
        if (!duringTheSlide) {
            if (!c.opens) break;
            waitForStill();
            closeTopScreen();
        }
    }
    ASSERT_TRUE(duringTheSlide) << "the second tap never came during the slide";
    waitForStill();
    settle(600);
    const QStringList after = screens();
    const auto trail = [](const QStringList& screens) { return screens.join(QStringLiteral(" > ")).toStdString(); };
    EXPECT_EQ(trail(after), trail(expected)) << "before: " << trail(before);
    EXPECT_TRUE(seeStep(QStringLiteral("after-double-tap")));

    // At rest the window takes taps again: the same place acts on what stands there now.
    tapAt(*point);
    EXPECT_TRUE(waitUntil([&] { return screens() != after; }, kLongWaitMs))
        << "a tap after the slide did nothing: " << describeScreen().toStdString();
    waitForStill();
    EXPECT_TRUE(seeStep(QStringLiteral("tap-after-the-slide")));
}

const DoubleTap kDoubleTaps[] = {
    {"SearchDetailBack", Place::SearchDetailBack, false, "AppDetailViewController"},
    {"AlbumBack", Place::AlbumBack, false, "CategoryAlbumDetailVC"},
    {"FavouriteAlbum", Place::FavouriteAlbum, true, "CategoryAlbumDetailVC"},
    {"AlbumCard", Place::AlbumCard, true, "CategoryAlbumDetailVC"},
    {"HomeNewApps", Place::HomeNewApps, true, "RecommendedListViewController"},
    {"SearchResult", Place::SearchResult, true, "AppDetailViewController"},
};

INSTANTIATE_TEST_SUITE_P(Screens, DoubleTapJourney, ::testing::ValuesIn(kDoubleTaps),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
