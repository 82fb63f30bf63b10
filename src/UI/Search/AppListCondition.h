#pragma once

#include <QString>

// The query of the search result list. A search fills exactly one of keyword, company and tag; the
// others stay null.
struct AppListCondition {
    QString category;
    QString keyword;
    QString tag;
    QString company;
    QString priceType;
    QString language;
    QString order;
    QString pageSize;
};
