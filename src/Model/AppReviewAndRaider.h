#pragma once

#include <QJsonObject>
#include <QString>

#include <memory>

// A review or guide article of an app (NewsListByJson.ashx).
class AppReviewAndRaider {
public:
    static constexpr int kReview = 0;
    static constexpr int kRaider = 1;  // guide

    static std::shared_ptr<AppReviewAndRaider> AppReviewAndRaiderFromDictionary(
        const QJsonObject& dictionary);

    // From the reply as they come: a text stays itself, a number is kept as its decimal text; anything else
    // (missing, null, array, dictionary) is null, not the empty text.
    QString ID;            // ID
    QString CommentCount;  // CommentCount
    QString CategoryID;    // CategoryID
    QString Logo;          // Logo
    QString Summary;       // Summary
    QString Title;         // Title
    // kReview for the review categories 5, 13, 15 and 100, else kRaider.
    int type = kRaider;

    // Not in the list reply; screens fill them.
    QString CategoryName;
    QString modifyTime;
    QString iconUrl;
    QString authorName;
    int totalPage = 0;
    int indexInTable = 0;  // row of the record in its table
};
