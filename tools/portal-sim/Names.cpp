#include "Names.h"

namespace portalsim::names {

namespace {

const QList<Pair>& gamePrefixes() {
    static const QList<Pair> list{
        {QStringLiteral("三国"), QStringLiteral("Three Kingdoms")},
        {QStringLiteral("疯狂"), QStringLiteral("Crazy")},
        {QStringLiteral("超级"), QStringLiteral("Super")},
        {QStringLiteral("愤怒的"), QStringLiteral("Angry")},
        {QStringLiteral("天天"), QStringLiteral("Everyday")},
        {QStringLiteral("王者"), QStringLiteral("Royal")},
        {QStringLiteral("梦幻"), QStringLiteral("Dream")},
        {QStringLiteral("口袋"), QStringLiteral("Pocket")},
        {QStringLiteral("魔法"), QStringLiteral("Magic")},
        {QStringLiteral("星际"), QStringLiteral("Star")},
        {QStringLiteral("末日"), QStringLiteral("Doomsday")},
        {QStringLiteral("武侠"), QStringLiteral("Wuxia")},
        {QStringLiteral("开心"), QStringLiteral("Happy")},
        {QStringLiteral("欢乐"), QStringLiteral("Joyful")},
        {QStringLiteral("都市"), QStringLiteral("City")},
        {QStringLiteral("海岛"), QStringLiteral("Island")},
        {QStringLiteral("僵尸"), QStringLiteral("Zombie")},
        {QStringLiteral("水果"), QStringLiteral("Fruit")},
        {QStringLiteral("忍者"), QStringLiteral("Ninja")},
        {QStringLiteral("小小"), QStringLiteral("Tiny")},
        {QStringLiteral("极速"), QStringLiteral("Turbo")},
        {QStringLiteral("神庙"), QStringLiteral("Temple")},
        {QStringLiteral("部落"), QStringLiteral("Tribal")},
        {QStringLiteral("机甲"), QStringLiteral("Mecha")},
    };
    return list;
}

const QList<Pair>& gameCores() {
    static const QList<Pair> list{
        {QStringLiteral("英雄"), QStringLiteral("Heroes")},
        {QStringLiteral("战记"), QStringLiteral("Chronicles")},
        {QStringLiteral("消消乐"), QStringLiteral("Match")},
        {QStringLiteral("飞车"), QStringLiteral("Racer")},
        {QStringLiteral("跑酷"), QStringLiteral("Run")},
        {QStringLiteral("传说"), QStringLiteral("Legend")},
        {QStringLiteral("大作战"), QStringLiteral("Battle")},
        {QStringLiteral("农场"), QStringLiteral("Farm")},
        {QStringLiteral("萝卜"), QStringLiteral("Carrot")},
        {QStringLiteral("小鸟"), QStringLiteral("Birds")},
        {QStringLiteral("西游"), QStringLiteral("Journey")},
        {QStringLiteral("物语"), QStringLiteral("Story")},
        {QStringLiteral("守护"), QStringLiteral("Guardian")},
        {QStringLiteral("联盟"), QStringLiteral("League")},
        {QStringLiteral("争霸"), QStringLiteral("Conquest")},
        {QStringLiteral("王国"), QStringLiteral("Kingdom")},
        {QStringLiteral("餐厅"), QStringLiteral("Diner")},
        {QStringLiteral("狙击手"), QStringLiteral("Sniper")},
        {QStringLiteral("塔防"), QStringLiteral("Defense")},
        {QStringLiteral("钓鱼"), QStringLiteral("Fishing")},
        {QStringLiteral("麻将"), QStringLiteral("Mahjong")},
        {QStringLiteral("斗地主"), QStringLiteral("Landlord")},
        {QStringLiteral("赛车"), QStringLiteral("Rally")},
        {QStringLiteral("冒险"), QStringLiteral("Adventure")},
    };
    return list;
}

const QList<Pair>& gameSuffixes() {
    static const QList<Pair> list{
        {QString(), QString()},
        {QString(), QString()},
        {QStringLiteral(" HD"), QStringLiteral(" HD")},
        {QStringLiteral("2"), QStringLiteral(" 2")},
        {QStringLiteral("中文版"), QStringLiteral(" CN")},
        {QStringLiteral("免费版"), QStringLiteral(" Free")},
    };
    return list;
}

const QList<Pair>& softPrefixes() {
    static const QList<Pair> list{
        {QStringLiteral("超级"), QStringLiteral("Super")},
        {QStringLiteral("快速"), QStringLiteral("Quick")},
        {QStringLiteral("简单"), QStringLiteral("Simple")},
        {QStringLiteral("随身"), QStringLiteral("Mobile")},
        {QStringLiteral("智能"), QStringLiteral("Smart")},
        {QStringLiteral("口袋"), QStringLiteral("Pocket")},
        {QStringLiteral("全能"), QStringLiteral("Omni")},
        {QStringLiteral("极简"), QStringLiteral("Minimal")},
        {QStringLiteral("私人"), QStringLiteral("Private")},
        {QStringLiteral("每日"), QStringLiteral("Daily")},
    };
    return list;
}

const QList<Pair>& softCores() {
    static const QList<Pair> list{
        {QStringLiteral("记账"), QStringLiteral("Ledger")},
        {QStringLiteral("相机"), QStringLiteral("Camera")},
        {QStringLiteral("天气"), QStringLiteral("Weather")},
        {QStringLiteral("词典"), QStringLiteral("Dictionary")},
        {QStringLiteral("浏览器"), QStringLiteral("Browser")},
        {QStringLiteral("音乐"), QStringLiteral("Music")},
        {QStringLiteral("地图"), QStringLiteral("Maps")},
        {QStringLiteral("日历"), QStringLiteral("Calendar")},
        {QStringLiteral("笔记"), QStringLiteral("Notes")},
        {QStringLiteral("阅读器"), QStringLiteral("Reader")},
        {QStringLiteral("翻译"), QStringLiteral("Translator")},
        {QStringLiteral("闹钟"), QStringLiteral("Alarm")},
        {QStringLiteral("手电筒"), QStringLiteral("Flashlight")},
        {QStringLiteral("计算器"), QStringLiteral("Calculator")},
        {QStringLiteral("电台"), QStringLiteral("Radio")},
        {QStringLiteral("视频"), QStringLiteral("Video")},
        {QStringLiteral("健身"), QStringLiteral("Fitness")},
        {QStringLiteral("菜谱"), QStringLiteral("Recipes")},
    };
    return list;
}

}  // namespace

const QList<CategoryName>& gameCategories() {
    static const QList<CategoryName> list{
        {10, QStringLiteral("动作"), QStringLiteral("action")},
        {11, QStringLiteral("冒险"), QStringLiteral("adventure")},
        {12, QStringLiteral("街机"), QStringLiteral("arcade")},
        {13, QStringLiteral("桌面"), QStringLiteral("board")},
        {14, QStringLiteral("卡牌"), QStringLiteral("card")},
        {15, QStringLiteral("休闲"), QStringLiteral("casual")},
        {16, QStringLiteral("益智"), QStringLiteral("puzzle")},
        {17, QStringLiteral("赛车"), QStringLiteral("racing")},
        {18, QStringLiteral("角色扮演"), QStringLiteral("roleplaying")},
        {19, QStringLiteral("模拟"), QStringLiteral("simulation")},
        {20, QStringLiteral("体育"), QStringLiteral("sports")},
        {21, QStringLiteral("策略"), QStringLiteral("strategy")},
    };
    return list;
}

const QList<CategoryName>& softCategories() {
    static const QList<CategoryName> list{
        {50, QStringLiteral("工具"), QStringLiteral("utilities")},
        {51, QStringLiteral("社交"), QStringLiteral("socialnetworking")},
        {52, QStringLiteral("音乐"), QStringLiteral("music")},
        {53, QStringLiteral("摄影"), QStringLiteral("photography")},
        {54, QStringLiteral("效率"), QStringLiteral("productivity")},
        {55, QStringLiteral("娱乐"), QStringLiteral("entertainment")},
        {56, QStringLiteral("教育"), QStringLiteral("education")},
        {57, QStringLiteral("生活"), QStringLiteral("lifestyle")},
        {58, QStringLiteral("新闻"), QStringLiteral("news")},
        {59, QStringLiteral("导航"), QStringLiteral("navigation")},
    };
    return list;
}

Pair gameTitle(Random& rng, bool netGame) {
    const Pair& core = rng.pick(gameCores());
    if (rng.chance(9)) {
        const Pair& other = rng.pick(gameCores());
        return {core.zh + QLatin1Char('&') + other.zh, core.en + QStringLiteral(" & ") + other.en};
    }
    const Pair& prefix = rng.pick(gamePrefixes());
    Pair title{prefix.zh + core.zh, prefix.en + QLatin1Char(' ') + core.en};
    if (netGame) {
        title.zh += QStringLiteral("OL");
        title.en += QStringLiteral(" Online");
    } else {
        const Pair& suffix = rng.pick(gameSuffixes());
        title.zh += suffix.zh;
        title.en += suffix.en;
    }
    return title;
}

Pair softTitle(Random& rng) {
    const Pair& prefix = rng.pick(softPrefixes());
    const Pair& core = rng.pick(softCores());
    return {prefix.zh + core.zh, prefix.en + QLatin1Char(' ') + core.en};
}

QString companyName(int index) {
    static const QStringList heads{QStringLiteral("乐游"), QStringLiteral("掌上"), QStringLiteral("星辰"),
                                   QStringLiteral("蓝海"), QStringLiteral("飞鱼"), QStringLiteral("雷电"),
                                   QStringLiteral("云端"), QStringLiteral("指尖"), QStringLiteral("青橙"),
                                   QStringLiteral("火花"), QStringLiteral("银河"), QStringLiteral("极光")};
    static const QStringList tails{QStringLiteral("科技"), QStringLiteral("网络"),   QStringLiteral("互动"),
                                   QStringLiteral("软件"), QStringLiteral("工作室"), QStringLiteral("娱乐")};
    return heads.at(index % heads.size()) + tails.at((index / heads.size() + index) % tails.size());
}

const QList<TopicName>& topics() {
    static const QList<TopicName> list{
        {QStringLiteral("三国"), QStringLiteral("Three Kingdoms"),
         QStringLiteral("群雄逐鹿，谁主沉浮。三国题材游戏大合集。")},
        {QStringLiteral("跑酷"), QStringLiteral("Parkour"),
         QStringLiteral("停不下来的奔跑，考验你的反应速度。")},
        {QStringLiteral("消除"), QStringLiteral("Match Three"),
         QStringLiteral("三个一排，轻松消除，休闲必备。")},
        {QStringLiteral("塔防"), QStringLiteral("Tower Defense"),
         QStringLiteral("布下防线，守住最后的阵地。")},
        {QStringLiteral("赛车"), QStringLiteral("Racing"), QStringLiteral("速度与激情，指尖上的赛道。")},
        {QStringLiteral("射击"), QStringLiteral("Shooter"), QStringLiteral("瞄准，射击！爽快的射击游戏。")},
        {QStringLiteral("角色扮演"), QStringLiteral("RPG"), QStringLiteral("在另一个世界里书写你的传奇。")},
        {QStringLiteral("益智"), QStringLiteral("Brain"), QStringLiteral("动动脑筋，越玩越聪明。")},
        {QStringLiteral("经典街机"), QStringLiteral("Arcade Classics"),
         QStringLiteral("重温街机厅的美好时光。")},
        {QStringLiteral("棋牌"), QStringLiteral("Cards and Chess"),
         QStringLiteral("斗地主、麻将、象棋，一网打尽。")},
        {QStringLiteral("模拟经营"), QStringLiteral("Tycoon"), QStringLiteral("经营你的餐厅、农场和城市。")},
        {QStringLiteral("女生最爱"), QStringLiteral("For Girls"),
         QStringLiteral("换装、养成、装扮，女生们的最爱。")},
    };
    return list;
}

const QStringList& albumNames() {
    static const QStringList list{
        QStringLiteral("暑期必玩大作"),     QStringLiteral("十款经典休闲小游戏"),
        QStringLiteral("编辑私藏"),         QStringLiteral("地铁上的好伙伴"),
        QStringLiteral("烧脑解谜合集"),     QStringLiteral("画面党必备"),
        QStringLiteral("单机不联网也能玩"), QStringLiteral("情侣一起玩"),
        QStringLiteral("复古像素风"),       QStringLiteral("新手友好"),
        QStringLiteral("硬核挑战"),         QStringLiteral("节日特辑"),
        QStringLiteral("办公效率神器"),     QStringLiteral("拍照修图"),
        QStringLiteral("旅行必备"),         QStringLiteral("学习充电"),
        QStringLiteral("小众精品"),         QStringLiteral("本周新游"),
        QStringLiteral("国产良心"),         QStringLiteral("三消大全"),
        QStringLiteral("策略烧脑"),         QStringLiteral("儿童益智"),
        QStringLiteral("一根手指就能玩"),   QStringLiteral("年度最佳"),
    };
    return list;
}

QString nickName(Random& rng) {
    static const QStringList list{
        QStringLiteral("小明"),       QStringLiteral("阿杰"),     QStringLiteral("萌萌哒"),
        QStringLiteral("路人甲"),     QStringLiteral("游戏达人"), QStringLiteral("果粉"),
        QStringLiteral("老王"),       QStringLiteral("夜猫子"),   QStringLiteral("飞翔的鱼"),
        QStringLiteral("三分钟热度"), QStringLiteral("Tony"),     QStringLiteral("iPlayer")};
    if (rng.chance(10)) return QStringLiteral("");
    QString name = rng.pick(list);
    if (rng.chance(40)) name += QString::number(rng.range(1, 999));
    return name;
}

QString commentText(Random& rng) {
    static const QStringList list{
        QStringLiteral("很好玩，推荐！"),
        QStringLiteral("画面不错，就是有点耗电。"),
        QStringLiteral("玩了一个星期了，停不下来"),
        QStringLiteral("更新后闪退，求修复"),
        QStringLiteral("比上一版好多了，操作更流畅，关卡也多了不少，值得一玩。"),
        QStringLiteral("关卡设计很有创意"),
        QStringLiteral("有点难，第三关过不去"),
        QStringLiteral("中文版赞一个"),
        QStringLiteral("希望出更多关卡，已经全部通关了，期待下一次更新！画面、音乐、手感都很棒，五星好评。"),
        QStringLiteral("下载速度很快，谢谢Yoquel"),
    };
    return rng.pick(list);
}

QString replyText(Random& rng) {
    static const QStringList list{
        QStringLiteral("同意楼上"), QStringLiteral("我也是这样"), QStringLiteral("试试重启一下"),
        QStringLiteral("第三关要先拿钥匙，然后从右边的门出去"), QStringLiteral("顶")};
    return rng.pick(list);
}

QString articleAuthor(Random& rng) {
    static const QStringList list{QStringLiteral("小编阿游"), QStringLiteral("评测组"),
                                  QStringLiteral("攻略君"), QStringLiteral("Yoquel编辑部")};
    return rng.pick(list);
}

QString editorComment(Random& rng, const QString& title) {
    static const QStringList list{
        QStringLiteral("《%1》是小编近期玩得最多的一款作品，强烈推荐。"),
        QStringLiteral("《%1》上手简单，耐玩度高，值得一试。"),
        QStringLiteral("如果你喜欢同类作品，《%1》绝对不会让你失望。"),
    };
    return rng.pick(list).arg(title);
}

QString chineseDescription(Random& rng, const QString& title, const QString& category) {
    static const QStringList lines{
        QStringLiteral("精美的画面和流畅的操作带来全新体验。"),
        QStringLiteral("支持中文，无需联网即可畅玩。"),
        QStringLiteral("数十个精心设计的关卡等你挑战。"),
        QStringLiteral("与好友比拼分数，看看谁才是高手。"),
        QStringLiteral("每周更新，内容源源不断。"),
        QStringLiteral("小巧轻便，不占空间。"),
    };
    QString text = QStringLiteral("《%1》是一款%2类应用。").arg(title, category);
    const int count = rng.range(1, 4);
    for (int i = 0; i < count; ++i) text += QLatin1Char('\n') + rng.pick(lines);
    return text;
}

QString originalDescription(Random& rng, const QString& englishTitle) {
    static const QStringList lines{
        QStringLiteral("Beautiful graphics and smooth controls."),
        QStringLiteral("Dozens of hand-crafted levels."),
        QStringLiteral("Play offline, anywhere."),
        QStringLiteral("Compete with your friends on the leaderboards."),
    };
    QString text = englishTitle + QStringLiteral(" is here!");
    const int count = rng.range(1, 3);
    for (int i = 0; i < count; ++i) text += QLatin1Char('\n') + rng.pick(lines);
    return text;
}

}  // namespace portalsim::names
