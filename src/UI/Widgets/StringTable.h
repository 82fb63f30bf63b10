#pragma once

#include <QString>

// The application's default string table: resources/strings/Localizable.strings (lines of
// "KEY" = "VALUE"; with \" and \\ escapes and // comments), read once. A missing key or table gives a
// null text.
QString localizedString(const QString& key);
