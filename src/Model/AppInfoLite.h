#pragma once

#include <QString>

#include <cstdint>

#include "Model/ThumbnailEntry.h"

// One catalogue app in a list, as a list reply describes it. Built by AppInfoParser; screens read it, the
// download engine makes its own local record from it. Texts are null when the reply lacks them.
class AppInfoLite : public ThumbnailEntry {
public:
    // Size text of a size in megabytes: "%.1fMB", or "%.2fGB" above 1024 MB; null for an empty text and
    // for a size that is negative, infinite or not a number.
    static QString sizeFormat(const QString& megabytes);
    // Download count text: "%d次下载" up to 10000, "%.2f万次下载" (in ten thousands) above; null for a
    // negative count.
    static QString countFormat(int count);
    // Star level 0 to 10 in half-star steps for the star picture; an exact half goes to the even level.
    int appStarFormat() const;

    std::int32_t ID = 0;
    QString BundleId;
    QString name;
    QString englishName;
    QString appStoreID;
    QString appStoreUrl;
    QString version;
    QString iconUrl;
    // Package size. A JSON list reply gives whole megabytes; an XML reply (the upgrade list) gives bytes,
    // whole megabytes times 1,048,576, which needs 64 bits from 2048 MB on.
    std::int64_t size = 0;
    QString strSize;
    QString categoryName;
    QString categoryEnglishName;
    QString modifyTime;
    QString tags;
    QString ipaUrl;
    std::int32_t downloadCount = 0;
    QString strDownloadCount;
    float appStar = 0;
    QString chineseDescription;
    int commentCount = 0;
    int hotValue = 0;
    float currentPrice = 0;
    QString priceUnit;
    QString originalPrice;
};

// The full catalogue app where a screen asks for one; it adds nothing to the list form.
class AppInfo : public AppInfoLite {};
