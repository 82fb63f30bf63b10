/*
 * Fills the two category records from list dictionaries. Every value is read as text through
 * safeObjectForKey; Category also derives a note about new apps.
 */
#include "Model/Category.h"

#include "Model/SafeObjectForKey.h"
#include "Platform/Core/Values.h"

void Category::initWithDictionary(const QJsonObject& d) {
    name = safeObjectForKey(d, QStringLiteral("Name"));
    icon = safeObjectForKey(d, QStringLiteral("Icon"));
    count = safeObjectForKey(d, QStringLiteral("Count"));
    const QString newCount = safeObjectForKey(d, QStringLiteral("NewCount"));
    // Example: NewCount "3" gives "3款新应用", while "0" gives a null text.
    addCount = platform::values::intValue(newCount) >= 1 ? newCount + QStringLiteral("款新应用") : QString();
}

void AppCategory::initWithDictionary(const QJsonObject& d) {
    ID = safeObjectForKey(d, QStringLiteral("ID"));
    parentID = safeObjectForKey(d, QStringLiteral("ParentID"));
    name = safeObjectForKey(d, QStringLiteral("Name"));
    englishName = safeObjectForKey(d, QStringLiteral("EnglishName"));
    appCount = safeObjectForKey(d, QStringLiteral("AppCount"));
    icon = safeObjectForKey(d, QStringLiteral("Icon"));
    // Cleared on every fill so a reused record starts unselected.
    selected = false;
}

std::shared_ptr<AppCategory> AppCategory::CategorWithDictionary(const QJsonObject& dictionary) {
    auto category = std::make_shared<AppCategory>();
    category->initWithDictionary(dictionary);
    return category;
}
