/*
 * Builds one review-or-guide article from a news-list dictionary. Each text field keeps a string,
 * or a number's text, and the type is chosen from the category read as an integer.
 */
#include "Model/AppReviewAndRaider.h"

#include <QJsonValue>

#include "Platform/Core/Values.h"

namespace {

QString asCame(const QJsonValue& value) {
    // A number becomes its decimal text. Null, arrays and dictionaries give a null string.
    if (value.isString() || value.isDouble()) return platform::values::describe(value);
    return QString();
}

bool isReviewCategory(int category) {
    return category == 5 || category == 13 || category == 15 || category == 100;
}

}  // namespace

std::shared_ptr<AppReviewAndRaider> AppReviewAndRaider::AppReviewAndRaiderFromDictionary(
    const QJsonObject& d) {
    auto article = std::make_shared<AppReviewAndRaider>();
    article->ID = asCame(d.value(QLatin1String("ID")));
    article->CommentCount = asCame(d.value(QLatin1String("CommentCount")));
    const QJsonValue category = d.value(QLatin1String("CategoryID"));
    article->CategoryID = asCame(category);
    article->Logo = asCame(d.value(QLatin1String("Logo")));
    article->Summary = asCame(d.value(QLatin1String("Summary")));
    article->Title = asCame(d.value(QLatin1String("Title")));
    // Example: category 13 gives kReview and 7 gives kRaider; anything outside the four review
    // categories is a guide.
    article->type = isReviewCategory(platform::values::jsonInt(category)) ? kReview : kRaider;
    return article;
}
