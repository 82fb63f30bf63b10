#pragma once

#include <QString>

#include <array>

// The six first-use guides: a picture over the whole window, each shown once per installation of a
// version. The flags live in the KeyValue table ("LeadingViewShowed_<n>"), so the version reset shows
// them again. One helper per sandbox home, made on first use with every flag off. Main thread.
class LeadingHelper {
public:
    enum LeadingType {
        LeadingHotAttention = 0,
        LeadingAlbumKeeping = 1,
        LeadingManagement = 2,
        LeadingHotAttentionList = 3,
        LeadingAppDetail = 4,
        LeadingFavourites = 5,
    };
    static constexpr int kLeadingCount = 6;

    static LeadingHelper& sharedHelper();
    // Lets the database set-up read and reset the flags (the service layer's hooks).
    static void installServiceHooks();

    // Shows guide n on the key window unless it was shown; kinds outside 0 to 5 do nothing. The flag is
    // stored at once, not when the user closes the picture.
    static void showLeadingWithType(int type);
    // The picture of a guide kind for a screen taller than 480 points or not.
    static QString pictureName(int type, bool tallScreen);
    static QString settingKey(int type);

    bool isLeadingShowed(int type) const;
    void saveLeadingShowed(int type);
    void loadAppState();
    void reset();

    LeadingHelper() = default;
    LeadingHelper(const LeadingHelper&) = delete;
    LeadingHelper& operator=(const LeadingHelper&) = delete;

private:
    std::array<bool, kLeadingCount> showedValue_{};
};
