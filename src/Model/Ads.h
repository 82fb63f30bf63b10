#pragma once

#include <QString>

#include <cstdint>

// One banner item; the banner views fill it from their reply.
class Ads {
public:
    static constexpr int kTypeApp = 1;    // leads to an app's detail
    static constexpr int kTypeAlbum = 2;  // leads to an album

    std::int32_t ID = 0;  // the app ID or album ID it leads to
    QString name;
    QString iconUrl;  // picture address
    float size = 0;   // package size of an app item
    int type = 0;
    QString modifyTime;
};
