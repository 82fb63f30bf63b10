#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <memory>

// One app's full detail for the detail screen, from the AppInfoByJson.ashx reply. Each property is named
// after its JSON key; a value of a type the property cannot take leaves the property's default (0, null).
class AppDetailInfo {
public:
    static std::shared_ptr<AppDetailInfo> appDetailInfoWithDictionary(const QJsonObject& dictionary);

    std::int32_t ID = 0;
    std::int32_t AppStoreID = 0;
    std::int32_t CompanyID = 0;
    std::int32_t CommentCount = 0;
    std::int32_t DownloadCount = 0;
    std::int32_t VisitCount = 0;
    std::int32_t Did = 0;
    std::int32_t HotValue = 0;
    std::int32_t HasLink = 0;
    std::int32_t GradeUserCount = 0;
    std::int32_t AppType = 0;
    std::int32_t CompanyAppCount = 0;
    std::int32_t RequiresVersion = 0;
    std::int32_t GameGrade = 0;
    std::int32_t MusicGrade = 0;
    std::int32_t OperationGrade = 0;
    std::int32_t GamePlayGrade = 0;
    // Number of albums in subjects, whatever the reply's own SubjectCount says.
    std::int32_t SubjectCount = 0;

    float Size = 0;  // megabytes
    float AppStar = 0;
    float CurrentPrice = 0;
    float TotalPoints = 0;

    QString Name;
    QString EnglishName;
    QString AppStoreUrl;
    // "1.0" when the reply has no text for it.
    QString Version;
    QString IconUrl;
    QString CategoryName;
    QString CategoryEnglishName;
    QString Language;
    QString CompanyName;
    QString ReleaseDate;
    QString ModifyTime;
    QString Requirements;
    QString OriginalDescription;
    QString ChineseDescription;
    QString Recommend;
    QString PriceUnit;
    QString BundleID;
    QString TotalPointsDesc;
    // The streaming playlist address on the video service when the reply's address names a video.
    QString VideoUrl;
    QString IpaUrl;

    // The decoded dictionaries as they came: related apps (RelateApps), albums (AppSubjects) and
    // screenshots (AppImages). Empty when the key is missing or not an array.
    QJsonArray relateApps;
    QJsonArray subjects;
    QJsonArray images;
};
