#pragma once

#include <QString>

// One type-ahead search suggestion; the suggestion view fills it from its reply.
class Linkage {
public:
    static constexpr int kTypeKeyword = 0;
    static constexpr int kTypeDeveloper = 1;
    static constexpr int kTypeTag = 2;

    QString LinkageKey;  // the suggested text
    QString Category;    // category or developer code
    QString EnglishName;
    int Type = kTypeKeyword;
};
