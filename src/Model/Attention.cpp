/*
 * Builds attention-topic records from server dictionaries or favourites-file maps, and turns a
 * topic back into a favourites map. A single key table drives reading and writing, so both
 * directions stay aligned. Server records ask the catalogue hooks whether the topic is followed;
 * local records are always followed.
 */
#include "Model/Attention.h"

#include <utility>

#include "Model/CatalogueHooks.h"
#include "Model/SafeObjectForKey.h"

namespace {

struct Field {
    QString Attention::*member;
    const char* key;
};

// Eleven text members with their server keys; the same keys are used when saving.
constexpr Field kFields[] = {
    {&Attention::ID, "ID"},
    {&Attention::name, "Name"},
    {&Attention::englishName, "EnglishName"},
    {&Attention::icon, "Icon"},
    {&Attention::bigIcon, "BigIcon"},
    {&Attention::recommend, "Recommend"},
    {&Attention::appCount, "AppAuthorisedCount"},
    {&Attention::addAppCount, "AddAppAuthorisedCount"},
    {&Attention::status, "Status"},
    {&Attention::modifyTime, "ModifyTime"},
    {&Attention::createTime, "CreateTime"},
};

// One filler for both JSON objects and QVariantMap, through the matching safeObjectForKey.
template <class Dictionary>
void fillTexts(Attention& attention, const Dictionary& dictionary) {
    for (const Field& field : kFields)
        attention.*field.member = safeObjectForKey(dictionary, QLatin1String(field.key));
}

}  // namespace

void Attention::initWithDictionary(const QJsonObject& dictionary) {
    fillTexts(*this, dictionary);
    select = false;
    // Asked only after fillTexts has set ID, because the hook is keyed by it.
    isAttention = catalogue_hooks::isAttentioned(ID);
}

std::shared_ptr<Attention> Attention::attentionWithDictionary(const QJsonObject& dictionary) {
    auto attention = std::make_shared<Attention>();
    attention->initWithDictionary(dictionary);
    return attention;
}

std::shared_ptr<Attention> Attention::attentionWithLocalDictionary(const QVariantMap& dictionary) {
    auto attention = std::make_shared<Attention>();
    // Fills the texts directly rather than through initWithDictionary, which takes JSON and would
    // ask the hook.
    fillTexts(*attention, dictionary);
    attention->select = false;
    attention->isAttention = true;
    return attention;
}

QVariantMap Attention::dictionaryWithAttention(const std::shared_ptr<Attention>& attention) {
    QVariantMap dictionary;
    if (!attention) return dictionary;
    for (const Field& field : kFields)
        dictionary.insert(QLatin1String(field.key), (*attention).*field.member);
    return dictionary;
}
