#pragma once

#include <QString>
#include <QStringList>

#include "Random.h"

namespace portalsim::names {

struct Pair {
    QString zh;
    QString en;
};

struct CategoryName {
    int id;
    QString zh;
    QString en;
};

const QList<CategoryName>& gameCategories();
const QList<CategoryName>& softCategories();

// A game or software title, Chinese with its English counterpart. Some titles join two words with "&".
Pair gameTitle(Random& rng, bool netGame);
Pair softTitle(Random& rng);
QString companyName(int index);

struct TopicName {
    QString zh;
    QString en;
    QString recommend;
};
const QList<TopicName>& topics();
const QStringList& albumNames();

QString nickName(Random& rng);  // may be empty: the client then shows "游客"
QString commentText(Random& rng);
QString replyText(Random& rng);
QString articleAuthor(Random& rng);

QString editorComment(Random& rng, const QString& title);
QString chineseDescription(Random& rng, const QString& title, const QString& category);
QString originalDescription(Random& rng, const QString& englishTitle);

}  // namespace portalsim::names
