#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>

#include "Model/ThumbnailEntry.h"

// One portal activity, as the activity list (XML) describes it. The activity table stores these records and
// the activity centre reads them back.
class AdvertActivity : public ThumbnailEntry {
public:
    std::int32_t ID = 0;
    QString title;
    QString shortDesc;
    QString description;
    QString thumb;  // picture address
    QString url;
    QString code;  // the ID as the reply wrote it
    bool joined = false;
    bool status = false;
    // Local times; an invalid QDateTime stands for a date the reply did not give or that did not parse.
    QDateTime beginTime;
    QDateTime endTime;
};
