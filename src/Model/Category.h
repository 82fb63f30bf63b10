#pragma once

#include <QJsonObject>
#include <QString>

#include <memory>

// A row of the top-level category list (ClientCategoryByJson.ashx). Values are held as text.
class Category {
public:
    void initWithDictionary(const QJsonObject& dictionary);

    QString name;   // Name
    QString icon;   // Icon
    QString count;  // Count
    // "<NewCount>款新应用" when NewCount is 1 or more, else null.
    QString addCount;
};

// A category of the category menu (Categorybyjson.ashx). Values are held as text.
class AppCategory {
public:
    static std::shared_ptr<AppCategory> CategorWithDictionary(const QJsonObject& dictionary);
    void initWithDictionary(const QJsonObject& dictionary);

    QString ID;             // ID
    QString parentID;       // ParentID
    QString name;           // Name
    QString englishName;    // EnglishName
    QString appCount;       // AppCount
    QString icon;           // Icon
    bool selected = false;  // the menu's selected row
};
