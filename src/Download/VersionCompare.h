#pragma once

#include <QString>

// NSString(compaire): the ordering of two version texts, part by part at ".". Each pair of parts compares
// with digit runs by value and other characters one by one; a missing or empty part counts as "0", so "1.2",
// "1.2.0" and "1.2.0.0.0" are equal and "1.10" is greater than "1.9". Answers -1, 0 or 1.
int compareVersion(const QString& version, const QString& other);
