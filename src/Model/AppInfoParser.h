#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>

#include "Model/AdvertActivity.h"
#include "Model/AppInfoLite.h"
#include "Model/XmlDocument.h"

// Builds app and activity records from decoded replies.
class AppInfoParser {
public:
    // Key of the setting that says whether the last activity list held an activity that has not ended.
    static inline const QString kHasNewsActivityKey = QStringLiteral("HasNewsActivity");

    // One app from a JSON list entry. A value of a type the property cannot take leaves its default.
    static std::shared_ptr<AppInfoLite> appInfoLiteFromDictionary(const QJsonObject& dictionary);

    // One app per element the XPath selects (upgrade list: "//Result/AppItems/AppItem"), in document order.
    // size holds bytes here; strSize, strDownloadCount and ipaUrl stay null.
    static QList<std::shared_ptr<AppInfoLite>> appLiteFromXMLDocument(const XmlDocument& document,
                                                                      const QString& xPath);

    // One activity per element the XPath selects ("//root/Activity"). Rewrites the HasNewsActivity setting
    // ("YES" when an activity ends after now, else "NO") through the catalogue hooks, for any document.
    static QList<std::shared_ptr<AdvertActivity>> ParseAdvertActivity(const XmlDocument& document,
                                                                      const QString& xPath);
};
