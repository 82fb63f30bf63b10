#include "Catalogue.h"

#include <QSet>

#include <algorithm>
#include <cmath>

#include "Names.h"

namespace portalsim {

namespace {

constexpr int kAppCount = 320;
constexpr int kFirstAppId = 1001;
constexpr int kCompanyCount = 24;
constexpr int kFirstTopicId = 101;
constexpr int kFirstAlbumId = 201;
constexpr int kAlbumCount = 24;
constexpr int kFirstArticleId = 5001;

// Salts that keep the generator streams of the parts apart.
enum Stream : std::uint64_t { kApps = 1, kAlbums, kArticles, kComments, kDownloads, kRank, kTopics };

QString slug(const QString& english) {
    QString out;
    for (QChar c : english.toLower()) {
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
            (c >= QLatin1Char('0') && c <= QLatin1Char('9'))) {
            out += c;
        }
    }
    return out.isEmpty() ? QStringLiteral("app") : out;
}

QString articlePage(Random& rng, int articleId, int page, const QString& appName, bool review) {
    static const QStringList paragraphs{
        QStringLiteral("进入游戏后，首先映入眼帘的是精致的主界面，各个功能一目了然。"),
        QStringLiteral("操作方面，只需要用手指轻轻滑动即可完成大部分动作，新手也能很快上手。"),
        QStringLiteral("随着关卡的推进，难度逐渐提升，需要合理搭配道具才能拿到三星评价。"),
        QStringLiteral("音乐与音效同样出色，戴上耳机体验更佳。"),
        QStringLiteral("隐藏关卡需要在第二章收集全部星星后才会开启。"),
    };
    QString html = QStringLiteral("<p>%1第%2页：《%3》。</p>")
                       .arg(review ? QStringLiteral("评测") : QStringLiteral("攻略"))
                       .arg(page)
                       .arg(appName.toHtmlEscaped());
    html += QStringLiteral("<p>%1&nbsp;%2</p>").arg(rng.pick(paragraphs), rng.pick(paragraphs));
    html += QStringLiteral("<p><img src=\"{base}/img/article/%1_%2.png\" width=\"300\" height=\"200\"/></p>")
                .arg(articleId)
                .arg(page);
    html += QStringLiteral("<p>%1</p>").arg(rng.pick(paragraphs));
    return html;
}

}  // namespace

Catalogue::Catalogue(std::uint64_t seed)
    : seed_(seed), epoch_(QDateTime(QDate(2013, 9, 1), QTime(10, 30, 0), Qt::UTC)) {
    for (const auto& c : names::gameCategories()) gameCategories_.append({c.id, c.zh, c.en, true});
    for (const auto& c : names::softCategories()) softCategories_.append({c.id, c.zh, c.en, false});
    generateCompanies();
    generateApps();
    generateTopics();
    generateAlbums();
    generateArticles();
    generateHomeData();
}

void Catalogue::generateCompanies() {
    for (int i = 0; i < kCompanyCount; ++i) companies_.append({i + 1, names::companyName(i)});
}

void Catalogue::generateApps() {
    Random rng(mixSeed(seed_, kApps));
    QSet<QString> usedNames;
    QSet<QString> usedBundles;
    static const QStringList languages{QStringLiteral("中文"), QStringLiteral("中文"), QStringLiteral("英文"),
                                       QStringLiteral("中文, 英文"), QStringLiteral("")};
    static const QList<int> requiredVersions{43, 50, 51, 60};
    static const QList<double> prices{6, 12, 18, 30};
    const auto& topicNames = names::topics();

    for (int i = 0; i < kAppCount; ++i) {
        AppRecord a;
        a.id = kFirstAppId + i;
        a.game = rng.chance(62);
        a.netGame = a.game && rng.chance(30);
        names::Pair title = a.game ? names::gameTitle(rng, a.netGame) : names::softTitle(rng);
        if (usedNames.contains(title.zh)) {
            int n = 2;
            while (usedNames.contains(title.zh + QString::number(n))) ++n;
            title = {title.zh + QString::number(n), title.en + QLatin1Char(' ') + QString::number(n)};
        }
        usedNames.insert(title.zh);
        a.name = title.zh;
        a.englishName = title.en;
        a.categoryId = a.game ? rng.pick(gameCategories_).id : rng.pick(softCategories_).id;
        // The last company publishes a single app, so one detail has no other apps of its developer.
        a.companyId = i == kAppCount - 1 ? kCompanyCount : rng.range(1, kCompanyCount - 1);
        QString bundle = QStringLiteral("com.studio%1.%2").arg(a.companyId).arg(slug(a.englishName));
        if (usedBundles.contains(bundle)) bundle += QString::number(a.id);
        usedBundles.insert(bundle);
        a.bundleId = bundle;
        a.version = QStringLiteral("%1.%2.%3").arg(rng.range(1, 4)).arg(rng.range(0, 9)).arg(rng.range(0, 9));
        a.sizeMb = (a.game ? rng.range(5, 9000) : rng.range(3, 900)) / 10.0;
        const double u = rng.unit();
        a.downloadCount = static_cast<int>(u * u * u * 2000000.0) + rng.range(0, 500);
        a.visitCount = a.downloadCount * rng.range(2, 5) + rng.range(0, 999);
        a.hotValue = rng.range(0, 10000);
        a.gradeUserCount = rng.range(0, 5000);
        a.star = rng.range(2, 10) / 2.0;
        a.gameGrade = rng.range(4, 10);
        a.musicGrade = rng.range(4, 10);
        a.operationGrade = rng.range(4, 10);
        a.gamePlayGrade = rng.range(4, 10);
        a.appStoreId = 400000000 + rng.range(0, 99999999);
        a.price = rng.chance(15) ? rng.pick(prices) : 0;
        a.modified = epoch_.addDays(-rng.range(0, 400)).addSecs(-rng.range(0, 86399));
        a.released = a.modified.addDays(-rng.range(0, 700));
        a.language = rng.pick(languages);
        a.requiresVersion = rng.pick(requiredVersions);
        const QString categoryName = category(a.categoryId)->name;
        a.recommend = rng.chance(60) ? names::editorComment(rng, a.name) : QString();
        a.chineseDescription = names::chineseDescription(rng, a.name, categoryName);
        a.originalDescription = rng.chance(70) ? names::originalDescription(rng, a.englishName) : QString();
        if (rng.chance(20)) a.tags << tags::kRecommend;
        if (a.netGame) a.tags << tags::kNetGame;
        if (rng.chance(15)) a.tags << tags::kBt;
        if (a.game) {
            const int topicTags = rng.range(1, 2);
            for (int t = 0; t < topicTags; ++t) {
                const QString tag = rng.pick(topicNames).zh;
                if (!a.tags.contains(tag)) a.tags << tag;
            }
        }
        a.screenshots = rng.range(2, 5);
        if (a.game && rng.chance(30))
            a.videoId = QStringLiteral("XN%1").arg(QString::number(a.id * 7919, 36).toUpper());
        a.topComments = rng.chance(15) ? 0 : rng.range(1, 35);
        appIndex_.insert(a.id, apps_.size());
        apps_.append(std::move(a));
    }
}

void Catalogue::generateTopics() {
    Random rng(mixSeed(seed_, kTopics));
    const auto& list = names::topics();
    for (int i = 0; i < list.size(); ++i) {
        Topic t;
        t.id = kFirstTopicId + i;
        t.name = list[i].zh;
        t.englishName = list[i].en;
        t.tag = list[i].zh;
        t.recommend = list[i].recommend;
        t.newCount = rng.chance(40) ? 0 : rng.range(1, 5);
        t.created = epoch_.addDays(-rng.range(200, 600));
        t.modified = epoch_.addDays(-rng.range(0, 30));
        topics_.append(t);
    }
}

void Catalogue::generateAlbums() {
    Random rng(mixSeed(seed_, kAlbums));
    static const int filters[4][2] = {{1, 1}, {1, 2}, {1, 3}, {2, 0}};
    const QStringList& titles = names::albumNames();
    for (int i = 0; i < kAlbumCount; ++i) {
        Album a;
        a.id = kFirstAlbumId + i;
        a.name = titles.at(i % titles.size());
        a.category = filters[i % 4][0];
        a.type = filters[i % 4][1];
        a.viewCount = rng.range(100, 90000);
        a.created = epoch_.addDays(-i * 9 - rng.range(0, 8));
        // One album is still empty: the list leaves such albums out.
        const int count = i == 5 ? 0 : rng.range(3, 14);
        while (a.appIds.size() < count) {
            const int appId = kFirstAppId + rng.range(0, kAppCount - 1);
            if (!a.appIds.contains(appId)) a.appIds.append(appId);
        }
        a.content = QStringLiteral("「%1」收录了%2款精选应用，由Yoquel编辑精心挑选，每一款都值得一试。")
                        .arg(a.name)
                        .arg(count);
        for (int appId : a.appIds) apps_[appIndex_.value(appId)].albumIds.append(a.id);
        albums_.append(std::move(a));
    }
}

void Catalogue::generateArticles() {
    Random rng(mixSeed(seed_, kArticles));
    static const QList<int> reviewCategories{5, 13, 15, 100};
    static const QList<int> guideCategories{1, 2, 3, 14, 200};
    static const QStringList reviewTitles{QStringLiteral("值得一玩的佳作"), QStringLiteral("画面与玩法兼备"),
                                          QStringLiteral("老玩家的新惊喜")};
    static const QStringList guideTitles{QStringLiteral("新手入门指南"), QStringLiteral("全关卡三星通关"),
                                         QStringLiteral("隐藏要素大揭秘"), QStringLiteral("高分技巧")};
    int nextId = kFirstArticleId;
    for (AppRecord& app : apps_) {
        const int count = rng.chance(35) ? 0 : rng.range(1, 4);
        for (int i = 0; i < count; ++i) {
            Article a;
            a.id = nextId++;
            a.appId = app.id;
            const bool review = rng.chance(50);
            a.categoryId = review ? rng.pick(reviewCategories) : rng.pick(guideCategories);
            a.title = QStringLiteral("《%1》%2：%3")
                          .arg(app.name, review ? QStringLiteral("评测") : QStringLiteral("攻略"),
                               review ? rng.pick(reviewTitles) : rng.pick(guideTitles));
            a.summary = review ? QStringLiteral("%1上手体验，优缺点一文看懂。").arg(app.name)
                               : QStringLiteral("%1的玩法要点和通关技巧。").arg(app.name);
            a.author = names::articleAuthor(rng);
            const int pages = rng.range(1, 3);
            for (int p = 1; p <= pages; ++p) a.pages << articlePage(rng, a.id, p, app.name, review);
            a.modified = app.modified.addDays(rng.range(0, 20));
            a.commentCount = rng.range(0, 50);
            a.withApp = rng.chance(85);
            app.articleIds.append(a.id);
            articleIndex_.insert(a.id, articles_.size());
            articles_.append(std::move(a));
        }
    }
}

void Catalogue::generateHomeData() {
    QList<const AppRecord*> byDownloads;
    for (const AppRecord& a : apps_) byDownloads.append(&a);
    std::stable_sort(byDownloads.begin(), byDownloads.end(), [](const AppRecord* l, const AppRecord* r) {
        return l->downloadCount > r->downloadCount;
    });

    for (int i = 0; i < 6 && i < byDownloads.size(); ++i) hotWords_ << byDownloads[i]->name;
    for (int i = 0; i < 4 && i < topics_.size(); ++i) hotWords_ << topics_[i].name;
    for (const AppRecord* a : byDownloads) {
        if (a->name.contains(QLatin1Char('&'))) {
            hotWords_ << a->name;
            break;
        }
    }
    hotWords_ << QStringLiteral("斗地主") << QStringLiteral("天气");

    QList<const AppRecord*> byHot = byDownloads;
    std::stable_sort(byHot.begin(), byHot.end(),
                     [](const AppRecord* l, const AppRecord* r) { return l->hotValue > r->hotValue; });
    QList<const Album*> filledAlbums;
    for (const Album& album : albums_) {
        if (!album.appIds.isEmpty()) filledAlbums.append(&album);
    }
    int n = 0;
    for (int i = 0; i < 3; ++i)
        homeBanners_.append({byHot[i]->id, 1, byHot[i]->name, QStringLiteral("home_%1").arg(++n)});
    for (int i = 0; i < 2 && i < filledAlbums.size(); ++i) {
        homeBanners_.append(
            {filledAlbums[i]->id, 2, filledAlbums[i]->name, QStringLiteral("home_%1").arg(++n)});
    }
    n = 0;
    for (const AppRecord* a : appsWithTag(tags::kBt)) {
        if (btBanners_.size() == 3) break;
        btBanners_.append({a->id, 1, a->name, QStringLiteral("bt_%1").arg(++n)});
    }

    auto section = [&](const QString& key, QList<const AppRecord*> apps, int appCount, int imageCount) {
        IndexSection s;
        for (int i = 0; i < appCount && i < apps.size(); ++i) s.appIds.append(apps[i]->id);
        for (int i = 0; i < imageCount; ++i) {
            const QString imageKey = QStringLiteral("%1_%2").arg(key).arg(i + 1);
            if (i % 2 == 1 && i / 2 < filledAlbums.size()) {
                const Album* album = filledAlbums[filledAlbums.size() - 1 - i / 2];
                s.images.append({album->id, 2, album->name, imageKey});
            } else if (i < apps.size()) {
                const AppRecord* app = apps[apps.size() - 1 - i];
                s.images.append({app->id, 1, app->name, imageKey});
            }
        }
        return s;
    };
    AppQuery newest;
    newest.order = QStringLiteral("new");
    sections_.insert(adnames::kNewest, section(QStringLiteral("new"), findApps(newest), 11, 3));
    QList<const AppRecord*> picks = appsWithTag(tags::kRecommend);
    std::stable_sort(picks.begin(), picks.end(),
                     [](const AppRecord* l, const AppRecord* r) { return l->hotValue > r->hotValue; });
    sections_.insert(adnames::kEditors, section(QStringLiteral("pick"), picks, 8, 2));
    QList<const AppRecord*> online;
    for (const AppRecord* a : byDownloads) {
        if (a->netGame) online.append(a);
    }
    sections_.insert(adnames::kNetGames, section(QStringLiteral("online"), online, 8, 2));

    activities_ = {
        {1, QStringLiteral("玩贪吃蛇，赢iPad大奖"), QStringLiteral("每天玩贪吃蛇，积分换抽奖机会"),
         QStringLiteral("活动期间每天登录即可获得一次抽奖机会，玩贪吃蛇游戏得分越高，获得的抽奖机会越多。"),
         true, false, -3, 27},
        {2, QStringLiteral("新春下载送好礼"), QStringLiteral("下载指定游戏即可领取礼包"),
         QStringLiteral("活动已结束，感谢大家的参与！获奖名单已公布。"), true, true, -60, -30},
        {3, QStringLiteral("评论有奖"), QStringLiteral("发表评论，赢取精美周边"),
         QStringLiteral("在任意应用详情页发表评论，即有机会获得Yoquel精美周边。"), false, false, -1, 14},
    };
}

const AppRecord* Catalogue::app(int id) const {
    const auto it = appIndex_.constFind(id);
    return it == appIndex_.cend() ? nullptr : &apps_[*it];
}

const Company* Catalogue::company(int id) const {
    return id >= 1 && id <= companies_.size() ? &companies_[id - 1] : nullptr;
}

const SubCategory* Catalogue::category(int id) const {
    for (const auto* list : {&gameCategories_, &softCategories_}) {
        for (const SubCategory& c : *list) {
            if (c.id == id) return &c;
        }
    }
    return nullptr;
}

const Topic* Catalogue::topic(int id) const {
    for (const Topic& t : topics_) {
        if (t.id == id) return &t;
    }
    return nullptr;
}

const Album* Catalogue::album(int id) const {
    for (const Album& a : albums_) {
        if (a.id == id) return &a;
    }
    return nullptr;
}

const Article* Catalogue::article(int id) const {
    const auto it = articleIndex_.constFind(id);
    return it == articleIndex_.cend() ? nullptr : &articles_[*it];
}

QList<const Article*> Catalogue::articlesOfApp(int appId) const {
    QList<const Article*> out;
    if (const AppRecord* a = app(appId)) {
        for (int id : a->articleIds) out.append(article(id));
    }
    return out;
}

const IndexSection* Catalogue::indexSection(const QString& adName) const {
    const auto it = sections_.constFind(adName);
    return it == sections_.cend() ? nullptr : &*it;
}

QList<const AppRecord*> Catalogue::findApps(const AppQuery& q) const {
    int categoryId = 0;
    enum { kAll, kGames, kSoft, kOne } categoryFilter = kAll;
    const QString category = q.category.trimmed();
    if (category.isEmpty() || category.compare(QLatin1String("all"), Qt::CaseInsensitive) == 0) {
        categoryFilter = kAll;
    } else if (category.compare(QLatin1String("games"), Qt::CaseInsensitive) == 0) {
        categoryFilter = kGames;
    } else if (category.compare(QLatin1String("soft"), Qt::CaseInsensitive) == 0) {
        categoryFilter = kSoft;
    } else {
        categoryFilter = kOne;
        for (const auto* list : {&gameCategories_, &softCategories_}) {
            for (const SubCategory& c : *list) {
                if (c.englishName.compare(category, Qt::CaseInsensitive) == 0 || c.name == category)
                    categoryId = c.id;
            }
        }
        if (categoryId == 0) return {};  // an unknown category has no apps
    }
    bool companyIsCode = false;
    const int companyCode = q.company.trimmed().toInt(&companyIsCode);

    QList<const AppRecord*> out;
    for (const AppRecord& a : apps_) {
        if (categoryFilter == kGames && !a.game) continue;
        if (categoryFilter == kSoft && a.game) continue;
        if (categoryFilter == kOne && a.categoryId != categoryId) continue;
        if (q.netGameOnly && !a.netGame) continue;
        if (!q.tag.isEmpty() && !a.tags.contains(q.tag, Qt::CaseInsensitive)) continue;
        if (!q.company.isEmpty()) {
            const Company* c = company(a.companyId);
            if (companyIsCode ? a.companyId != companyCode : (!c || c->name != q.company)) continue;
        }
        if (!q.keyword.isEmpty()) {
            const Company* c = company(a.companyId);
            if (!a.name.contains(q.keyword, Qt::CaseInsensitive) &&
                !a.englishName.contains(q.keyword, Qt::CaseInsensitive) &&
                !(c && c->name.contains(q.keyword, Qt::CaseInsensitive))) {
                continue;
            }
        }
        out.append(&a);
    }
    const QString order = q.order.trimmed().toLower();
    if (order == QLatin1String("hot")) {
        std::stable_sort(out.begin(), out.end(), [](const AppRecord* l, const AppRecord* r) {
            return l->downloadCount > r->downloadCount;
        });
    } else if (order == QLatin1String("star")) {
        std::stable_sort(out.begin(), out.end(),
                         [](const AppRecord* l, const AppRecord* r) { return l->star > r->star; });
    } else {
        std::stable_sort(out.begin(), out.end(), [](const AppRecord* l, const AppRecord* r) {
            return l->modified != r->modified ? l->modified > r->modified : l->id > r->id;
        });
    }
    return out;
}

QList<const AppRecord*> Catalogue::appsWithTag(const QString& tag) const {
    QList<const AppRecord*> out;
    for (const AppRecord& a : apps_) {
        if (a.tags.contains(tag, Qt::CaseInsensitive)) out.append(&a);
    }
    return out;
}

QList<const AppRecord*> Catalogue::companyApps(int companyId, int exceptAppId) const {
    QList<const AppRecord*> out;
    for (const AppRecord& a : apps_) {
        if (a.companyId == companyId && a.id != exceptAppId) out.append(&a);
    }
    return out;
}

QList<const AppRecord*> Catalogue::rank(const QString& appType, const QString& dateType) const {
    const QString type = appType.trimmed().toLower();
    QList<QPair<double, const AppRecord*>> scored;
    const std::uint64_t period = hashText(dateType.trimmed());
    for (const AppRecord& a : apps_) {
        if (type == QLatin1String("games") && (!a.game || a.netGame)) continue;
        if ((type == QLatin1String("netgames") || type == QLatin1String("tgames_net")) && !a.netGame)
            continue;
        if (type == QLatin1String("soft") && a.game) continue;
        const double factor = 0.5 + static_cast<double>(mixSeed(seed_ ^ kRank, a.id, period) % 1000) / 1000.0;
        scored.append({a.downloadCount * factor, &a});
    }
    std::stable_sort(scored.begin(), scored.end(),
                     [](const auto& l, const auto& r) { return l.first > r.first; });
    QList<const AppRecord*> out;
    for (const auto& s : scored) out.append(s.second);
    return out;
}

int Catalogue::topicAppCount(const Topic& topic) const {
    return static_cast<int>(appsWithTag(topic.tag).size());
}

Comment Catalogue::makeComment(Random& rng, int& nextId, const QDateTime& after, int depth) const {
    Comment c;
    c.id = nextId++;
    c.nickName = names::nickName(rng);
    if (!rng.chance(20)) c.avatarKey = QString::number(rng.range(1, 12));
    c.avatarUnderLogo = rng.chance(20);
    c.textUnderContent = rng.chance(15);
    c.star = depth == 0 ? rng.range(1, 10) / 2.0 : 0;
    c.created = after.addSecs(rng.range(60, 3 * 86400));
    c.text = depth == 0 ? names::commentText(rng) : names::replyText(rng);
    c.hot = rng.range(0, 60);
    const int replies =
        depth == 0 ? (rng.chance(35) ? rng.range(1, 3) : 0) : (depth == 1 && rng.chance(25) ? 1 : 0);
    for (int i = 0; i < replies; ++i) c.replies.append(makeComment(rng, nextId, c.created, depth + 1));
    return c;
}

QList<Comment> Catalogue::comments(const AppRecord& app) const {
    Random rng(mixSeed(seed_, kComments, static_cast<std::uint64_t>(app.id)));
    int nextId = app.id * 1000;
    QList<Comment> out;
    for (int i = 0; i < app.topComments; ++i) out.append(makeComment(rng, nextId, app.modified, 0));
    std::stable_sort(out.begin(), out.end(),
                     [](const Comment& l, const Comment& r) { return l.created > r.created; });
    return out;
}

QList<DownloadAddress> Catalogue::downloadAddresses(const AppRecord& app) const {
    Random rng(mixSeed(seed_, kDownloads, static_cast<std::uint64_t>(app.id)));
    static const QStringList buttons{QStringLiteral("越狱版"), QStringLiteral("破解版"),
                                     QStringLiteral("高清版"), QStringLiteral("中文版")};
    QList<DownloadAddress> out;
    const int id = app.id * 10;
    switch (app.id % 3) {
        case 0: {  // two more packages the client offers, and three it must leave out
            const int first = rng.range(0, buttons.size() - 1);
            out.append({id + 1, QStringLiteral("1"), app.version, buttons.at(first), 1});
            out.append({id + 2, QStringLiteral("2"), app.version, QStringLiteral("iPad版"), 2});
            out.append(
                {id + 3, QStringLiteral("1"), app.version, buttons.at((first + 1) % buttons.size()), 3});
            out.append({id + 4, QStringLiteral("1"), QStringLiteral("0.9"), QStringLiteral("旧版"), 4});
            // A store link, not a package: the client leaves it out.
            out.append({id + 5, QStringLiteral("1"), app.version, QStringLiteral("商店版"), 5,
                        QStringLiteral("itms-apps://itunes.apple.com/app/id%1").arg(app.appStoreId)});
            break;
        }
        case 1:  // only an older package: the detail's own address stays the only one
            out.append({id + 1, QStringLiteral("1"), QStringLiteral("0.9"), QStringLiteral("旧版"), 1});
            break;
        default:  // every other such app has one more package
            if ((app.id / 3) % 2 == 0)
                out.append({id + 1, QStringLiteral("1"), app.version, buttons.at(rng.range(0, buttons.size() - 1)), 1});
            break;
    }
    return out;
}

}  // namespace portalsim
