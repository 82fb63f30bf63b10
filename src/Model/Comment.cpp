#include "Model/Comment.h"

#include "Platform/Core/TextMeasure.h"
#include "Platform/Core/Values.h"

using platform::values::jsonFloat;
using platform::values::jsonInt;
using platform::values::jsonString;

namespace {

constexpr double kFontSize = 13;
constexpr double kHeightLimit = 9999;

float textHeight(const QString& text, double width) {
    const QSizeF size =
        platform::text::sizeWithFont(text, platform::text::systemFont(kFontSize), QSizeF(width, kHeightLimit),
                                     platform::text::LineBreakMode::WordWrap);
    return static_cast<float>(size.height());
}

// Key's value, or the fallback key's when the first key is missing altogether.
QJsonValue valueOrFallback(const QJsonObject& d, const QString& key, const QString& fallback) {
    return d.contains(key) ? d.value(key) : d.value(fallback);
}

// Comments of one array with their replies flattened below them; depth counts the arrays above this one.
QList<CommentPtr> flatten(const QJsonArray& array, int depth) {
    QList<CommentPtr> list;
    for (const QJsonValue& element : array) {
        if (!element.isObject()) continue;
        const QJsonObject dictionary = element.toObject();
        CommentPtr comment = Comment::commentFromDictionary(dictionary);
        list.append(comment);
        const QJsonValue replys = dictionary.value(QLatin1String("Replys"));
        if (!replys.isArray() || depth >= Comment::kMaxReplyDepth) continue;
        const QList<CommentPtr> replies = flatten(replys.toArray(), depth + 1);
        comment->ReplyCount = static_cast<int>(replies.size());
        for (const CommentPtr& reply : replies) {
            reply->Level = 2;
            list.append(reply);
        }
    }
    return list;
}

}  // namespace

CommentPtr Comment::commentFromDictionary(const QJsonObject& d) {
    auto comment = std::make_shared<::Comment>();
    comment->ID = jsonInt(d.value(QLatin1String("ID")));
    comment->NickName = jsonString(d.value(QLatin1String("NickName")));
    if (comment->NickName.isEmpty()) comment->NickName = QStringLiteral("游客");
    comment->Icon = jsonString(valueOrFallback(d, QStringLiteral("Icon"), QStringLiteral("Logo")));
    if (comment->Icon.isNull()) comment->Icon = QStringLiteral("");
    comment->Star = jsonFloat(d.value(QLatin1String("Star")));
    comment->CreateTime = jsonString(d.value(QLatin1String("CreateTime")));
    comment->Comment = jsonString(valueOrFallback(d, QStringLiteral("Comment"), QStringLiteral("Content")));
    comment->Level = 1;
    comment->RateCount = jsonInt(d.value(QLatin1String("Hot")));
    return comment;
}

QList<CommentPtr> Comment::commentsFromDictionaryArray(const QJsonArray& array) {
    QList<CommentPtr> list = flatten(array, 0);
    // Each record is measured once, at the width its level is shown in.
    for (const CommentPtr& comment : list) {
        if (comment->Level == 1)
            comment->calcHeight();
        else
            comment->calcHeightL2();
    }
    return list;
}

void Comment::calcHeight() {
    ContentHeight = textHeight(Comment, kCommentWidth);
}

void Comment::calcHeightL2() {
    ContentHeight = textHeight(Comment, kReplyWidth);
}
