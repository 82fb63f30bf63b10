#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

#include <memory>

// An album: a curated list of apps. Server values are held as text; the record also knows whether the album
// is kept here and whether its row is swiped open.
class AppSubjects {
public:
    // An album of a list reply; its big picture is Logo_Rect.
    static std::shared_ptr<AppSubjects> AppSubjectsFromDictionary(const QJsonObject& dictionary);
    // An album of an app detail's AppSubjects; its big picture is Logo_Rect_IOS.
    static std::shared_ptr<AppSubjects> AppSubjectsOfDetailFromDictionary(const QJsonObject& dictionary);
    // An album of the favourites file: always kept.
    static std::shared_ptr<AppSubjects> AppSubjectsFromLocalDictionary(const QVariantMap& dictionary);
    // The favourites-file dictionary of an album; the big picture goes under Logo_Rect whatever key it came
    // from. Empty for none.
    static QVariantMap dictionaryWithalbum(const std::shared_ptr<AppSubjects>& album);

    QString AppCount;       // AppCount
    QString Description;    // Content
    QString ID;             // ID
    QString Icon;           // Icon
    QString Name;           // Name
    QString ViewCount;      // ViewCount
    QString bigIcon;        // Logo_Rect, or Logo_Rect_IOS in the detail form
    bool isKeeped = false;  // among the locally kept albums
    bool select = false;    // row swiped open (screen state)
};
