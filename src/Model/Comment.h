#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>

class Comment;
using CommentPtr = std::shared_ptr<Comment>;

// One comment of an app, or one reply to a comment. The comment text is the member `Comment`; inside this
// class that name is the text, so the class itself is named through CommentPtr or ::Comment.
class Comment {
public:
    // Replies nested deeper than this below a comment are left out of the display list.
    static constexpr int kMaxReplyDepth = 32;
    // Widths the comment list lays text out in: a comment, and a reply (indented).
    static constexpr double kCommentWidth = 215;
    static constexpr double kReplyWidth = 167;

    // One comment (level 1) from a reply dictionary.
    static CommentPtr commentFromDictionary(const QJsonObject& dictionary);
    // The display list: each comment followed by all its replies, replies of replies included, depth first,
    // at level 2. Elements that are not dictionaries are skipped.
    static QList<CommentPtr> commentsFromDictionaryArray(const QJsonArray& array);

    // ContentHeight for the comment width and for the reply width.
    void calcHeight();
    void calcHeightL2();

    std::int32_t ID = 0;
    QString NickName;
    QString Icon;
    QString Comment;
    QString CreateTime;
    float Star = 0;
    int Level = 1;            // 1 comment, 2 reply
    int ReplyCount = 0;       // replies listed under the comment
    float ContentHeight = 0;  // laid-out height of the text in points
    int RateCount = 0;        // up-votes
};
