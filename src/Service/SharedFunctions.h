#pragma once

#include <QColor>
#include <QString>

#include <cstdint>

// Size and speed texts of the download screens: "%.2f KB", "%.2f MB" or "%.2f GB" (speeds with "/s").
// A negative size (a reply's -1, say) is no size: null.
QString formatByteSize(std::int64_t bytes);
QString formatByteSpeed(std::uint64_t bytesPerSecond);
// "%.0f MB" up to 1024 MB, else "%.2f GB"; null for a negative count.
QString formatMegabyteSize(std::int64_t megabytes);

// The opaque colour of six hexadecimal digits (red, green, blue), without "#".
QColor colorFromHexString(const QString& hex);

// UTF-16 code units of the text, each unit above 127 counted twice.
int displayWidthOfString(const QString& text);

// Whether the device can reach the network now.
bool isNetworkReachable();

// The local database file: the documents folder joined with "AppData.db".
QString appDatabasePath();
