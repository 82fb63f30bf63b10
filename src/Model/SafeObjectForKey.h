#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

// A dictionary value as text for the records that hold everything as text: a text stays itself, a number
// (or boolean) becomes its decimal text ("12", "4.5", "1"), and a missing key, the null value or any other
// kind of value (array, dictionary) gives the empty text. Never a null QString.
QString safeObjectForKey(const QJsonObject& dictionary, const QString& key);

// The same for a property-list dictionary (the favourites files).
QString safeObjectForKey(const QVariantMap& dictionary, const QString& key);
