#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

#include <memory>

// An attention topic (a followed tag of the catalogue). Server values are held as text; the record also
// knows whether the topic is followed here and whether its row is swiped open.
class Attention {
public:
    // From a server dictionary: followed as the favourites say.
    static std::shared_ptr<Attention> attentionWithDictionary(const QJsonObject& dictionary);
    // From a dictionary of the favourites file: always followed.
    static std::shared_ptr<Attention> attentionWithLocalDictionary(const QVariantMap& dictionary);
    // The favourites-file dictionary of a topic (its eleven texts under their server keys); empty for none.
    static QVariantMap dictionaryWithAttention(const std::shared_ptr<Attention>& attention);

    // Fills this record from a server dictionary, as attentionWithDictionary does.
    void initWithDictionary(const QJsonObject& dictionary);

    QString ID;                // ID
    QString name;              // Name
    QString englishName;       // EnglishName
    QString icon;              // Icon
    QString bigIcon;           // BigIcon
    QString recommend;         // Recommend
    QString appCount;          // AppAuthorisedCount
    QString addAppCount;       // AddAppAuthorisedCount
    QString status;            // Status
    QString modifyTime;        // ModifyTime
    QString createTime;        // CreateTime
    bool isAttention = false;  // followed locally
    bool select = false;       // row swiped open (screen state)
};
