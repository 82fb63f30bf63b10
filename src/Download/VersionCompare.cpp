/*
 * Orders two version texts by splitting both at dots and comparing them part by part, stopping at
 * the first pair of parts that differs. comparePart walks one pair of parts, comparing digit runs
 * by value through compareDigits and any other character by its code. sign folds
 * QStringView::compare's result to -1, 0 or 1.
 */
#include "Download/VersionCompare.h"

#include <QStringList>

#include <algorithm>

namespace {

int sign(int v) {
    return (v > 0) - (v < 0);
}

// Compares two digit runs by value without converting them, so runs of any length compare correctly.
int compareDigits(QStringView a, QStringView b) {
    while (a.size() > 1 && a.front() == QLatin1Char('0')) a = a.mid(1);
    while (b.size() > 1 && b.front() == QLatin1Char('0')) b = b.mid(1);
    // With leading zeros gone, the longer run is the larger number: "0100" against "99" becomes
    // "100" against "99", and three digits beat two.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return sign(a.compare(b));
}

int comparePart(QStringView a, QStringView b) {
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype ie = i;
            qsizetype je = j;
            while (ie < a.size() && a[ie].isDigit()) ++ie;
            while (je < b.size() && b[je].isDigit()) ++je;
            if (const int c = compareDigits(a.mid(i, ie - i), b.mid(j, je - j))) return c;
            i = ie;
            j = je;
            continue;
        }
        // Non-digits, or a digit facing a non-digit, compare by character code, so "1a" is below
        // "1b".
        if (a[i] != b[j]) return a[i] < b[j] ? -1 : 1;
        ++i;
        ++j;
    }
    // When one side runs out first, the longer part is greater, so "2rc" is above "2".
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

}  // namespace

int compareVersion(const QString& version, const QString& other) {
    const QStringList a = version.split(QLatin1Char('.'));
    const QStringList b = other.split(QLatin1Char('.'));
    const qsizetype parts = std::max(a.size(), b.size());
    static const QString kZero = QStringLiteral("0");
    for (qsizetype k = 0; k < parts; ++k) {
        // A missing or empty part counts as "0".
        const QString& pa = k < a.size() && !a[k].isEmpty() ? a[k] : kZero;
        const QString& pb = k < b.size() && !b[k].isEmpty() ? b[k] : kZero;
        if (const int c = comparePart(pa, pb)) return c;
    }
    return 0;
}
