/*
 * Builds album records from list dictionaries, app-detail dictionaries and favourites-file maps,
 * and turns an album back into a favourites map. One table of member pointers and keys drives both
 * reading and writing, so a text field added to it is handled in both directions. Only the big
 * picture's key differs by form. The kept flag comes from the catalogue hooks, except for local
 * albums, which are always kept.
 */
#include "Model/AppSubjects.h"

#include "Model/CatalogueHooks.h"
#include "Model/SafeObjectForKey.h"

namespace {

const QString kBigIconKey = QStringLiteral("Logo_Rect");
const QString kDetailBigIconKey = QStringLiteral("Logo_Rect_IOS");

// Pairs a QString member of AppSubjects with its dictionary key, so one loop can fill or read
// every text.
struct Field {
    QString AppSubjects::*member;
    const char* key;
};

// The texts every form shares (the big picture's key differs by form).
constexpr Field kFields[] = {
    {&AppSubjects::AppCount, "AppCount"},
    {&AppSubjects::Description, "Content"},
    {&AppSubjects::ID, "ID"},
    {&AppSubjects::Icon, "Icon"},
    {&AppSubjects::Name, "Name"},
    {&AppSubjects::ViewCount, "ViewCount"},
};

// Shared by JSON and QVariantMap input; it needs a safeObjectForKey for each dictionary type.
template <class Dictionary>
std::shared_ptr<AppSubjects> albumFrom(const Dictionary& dictionary, const QString& bigIconKey) {
    auto album = std::make_shared<AppSubjects>();
    for (const Field& field : kFields)
        (*album).*field.member = safeObjectForKey(dictionary, QLatin1String(field.key));
    album->bigIcon = safeObjectForKey(dictionary, bigIconKey);
    // New records always start with the row closed.
    album->select = false;
    return album;
}

}  // namespace

std::shared_ptr<AppSubjects> AppSubjects::AppSubjectsFromDictionary(const QJsonObject& dictionary) {
    auto album = albumFrom(dictionary, kBigIconKey);
    // Asked after albumFrom has filled ID, since the hook looks the album up by that ID.
    album->isKeeped = catalogue_hooks::isAlbumKeeped(album->ID);
    return album;
}

std::shared_ptr<AppSubjects> AppSubjects::AppSubjectsOfDetailFromDictionary(const QJsonObject& dictionary) {
    auto album = albumFrom(dictionary, kDetailBigIconKey);
    album->isKeeped = catalogue_hooks::isAlbumKeeped(album->ID);
    return album;
}

std::shared_ptr<AppSubjects> AppSubjects::AppSubjectsFromLocalDictionary(const QVariantMap& dictionary) {
    auto album = albumFrom(dictionary, kBigIconKey);
    album->isKeeped = true;
    return album;
}

QVariantMap AppSubjects::dictionaryWithalbum(const std::shared_ptr<AppSubjects>& album) {
    QVariantMap dictionary;
    if (!album) return dictionary;
    // The big picture is written under Logo_Rect, which AppSubjectsFromLocalDictionary reads, so a
    // saved album reads back whole.
    for (const Field& field : kFields) dictionary.insert(QLatin1String(field.key), (*album).*field.member);
    dictionary.insert(kBigIconKey, album->bigIcon);
    return dictionary;
}
