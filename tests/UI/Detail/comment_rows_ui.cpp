// The comments tab's rows as the finger pages the list to its end and back: a row handed out again
// looks as a row made new for its comment does, the lines between rows included.
#include <QImage>
#include <QPainter>
#include <QSet>

#include "DetailFixture.h"
#include "Model/AppDetailInfo.h"
#include "Platform/Ui/Snapshot.h"
#include "UI/Widgets/KVWebCacheCategory.h"
#include "support/ScreenCheck.h"

namespace {

using namespace detailtest;

class CommentRows : public DetailTest {
protected:
    // One slow drag of the list by the finger, held before it lifts so nothing flies on.
    void dragList(qreal by) {
        const QPointF from(160, by > 0 ? 400 : 250);
        window()->touchDown(from);
        for (int step = 1; step <= 10; ++step) {
            advance(ui::detail::kFrameMs);
            window()->touchMove(from - QPointF(0, by * step / 10));
        }
        advance(300);
        window()->touchUp(from - QPointF(0, by));
        settle();
    }

    // The first page of an app's comments as the portal sends it.
    static QJsonArray commentItems(int id) {
        const QByteArray reply =
            portalReply(QUrl(apiUrlStringForName(QStringLiteral("appcommentlistbyjson.ashx"))),
                        {{QStringLiteral("ID"), QString::number(id)},
                         {QStringLiteral("currentpage"), QStringLiteral("1")}});
        return QJsonDocument::fromJson(reply).object().value(QStringLiteral("CommentItems")).toArray();
    }
};

// A new row of the row's kind, filled with its comment and as high as its row.
ui::TableViewCell* freshRowFor(const CommentPtr& comment, qreal height) {
    ui::TableViewCell* cell = nullptr;
    if (comment->Level == 2) {
        auto* reply = AppDetailCommentSubCell::loadFromLayout();
        reply->initView();
        reply->setComment(comment);
        cell = reply;
    } else {
        auto* row = AppDetailCommentCell::loadFromLayout();
        row->initView();
        row->setComment(comment);
        cell = row;
    }
    cell->setFrame(QRectF(0, 0, 320, height));
    cell->layoutIfNeeded();
    return cell;
}

ui::ImageView* avatarOf(ui::TableViewCell* cell) {
    if (auto* reply = qobject_cast<AppDetailCommentSubCell*>(cell)) return reply->userHead;
    if (auto* row = qobject_cast<AppDetailCommentCell*>(cell)) return row->userHead;
    return nullptr;
}

// The row as drawn, a portal picture as avatar left out: it is decoded at the size of the view that asked
// first, so the same face may differ by a few pixels between two rows.
QImage lookOf(ui::TableViewCell* cell) {
    QImage image = ui::snapshotView(cell);
    ui::ImageView* avatar = avatarOf(cell);
    if (avatar && !UIImageViewKVWebCache::currentImageURL(avatar).isEmpty()) {
        QPainter p(&image);
        p.fillRect(QRectF(avatar->convertRectToView(avatar->bounds(), cell).topLeft() * 2,
                          avatar->bounds().size() * 2),
                   Qt::magenta);
    }
    return image;
}

TEST_F(CommentRows, ARowHandedOutAgainLooksAsANewOneAsTheListGoesToItsEndAndBack) {
    // A page of comments long enough to be paged through, with a comment that has several replies.
    const int id = findApp([](const QJsonObject& o) {
        if (o.value("CommentCount").toInt() < 8) return false;
        for (const QJsonValue& c : commentItems(o.value("ID").toInt()))
            if (Comment::commentsFromDictionaryArray(QJsonArray{c}).size() >= 4) return true;
        return false;
    });
    ASSERT_NE(id, 0);
    AppDetailViewController* d = openDetail(id);
    ASSERT_TRUE(d && d->bindApp());
    tap(d->header()->tabButtons().at(2));
    AppDetailCommentView* tab = d->commentView();
    ASSERT_TRUE(waitUntil([&] { return !tab->isRequesting() && !tab->commentData().isEmpty(); }, 8000));
    settle();

    // At every stop of the finger, each row shown by a cell that left the screen before (into the reuse
    // pool) is compared with a row made new for its comment.
    QSet<const ui::TableViewCell*> seen, leftOnce;
    QSet<QPair<const ui::TableViewCell*, int>> compared;
    int reusedReplies = 0, reusedComments = 0;
    const auto check = [&] {
        settle();
        const QList<CommentPtr> rows = tab->commentData();
        const QList<ui::TableViewCell*> now = tab->visibleCells();
        for (const ui::TableViewCell* c : std::as_const(seen))
            if (!now.contains(c)) leftOnce.insert(c);
        for (ui::TableViewCell* cell : now) {
            seen.insert(cell);
            const auto ip = tab->indexPathForCell(cell);
            if (!ip || ip->row == 0 || ip->row > rows.size() || !leftOnce.contains(cell) ||
                compared.contains({cell, ip->row}))
                continue;
            compared.insert({cell, ip->row});
            const CommentPtr comment = rows.at(ip->row - 1);
            (comment->Level == 2 ? reusedReplies : reusedComments) += 1;
            SCOPED_TRACE(QStringLiteral("row %1 (%2)").arg(ip->row).arg(comment->NickName).toStdString());
            std::unique_ptr<ui::TableViewCell> fresh(freshRowFor(comment, cell->frame().height()));
            EXPECT_TRUE(lookOf(cell) == lookOf(fresh.get())) << "a row handed out again looks otherwise";
            EXPECT_EQ(UIImageViewKVWebCache::currentImageURL(avatarOf(cell)),
                      UIImageViewKVWebCache::currentImageURL(avatarOf(fresh.get())));
        }
    };
    check();
    for (int step = 0; step < 60 && tab->contentOffset().y() < tab->maximumContentOffset().y(); ++step) {
        dragList(150);
        check();
    }
    ASSERT_GE(tab->contentOffset().y(), tab->maximumContentOffset().y()) << "the list reached its end";
    ASSERT_TRUE(waitUntil([&] { return !tab->isRequesting(); }, 8000));
    for (int step = 0; step < 60 && tab->contentOffset().y() > -tab->exInset().top; ++step) {
        dragList(-150);
        check();
    }
    for (int step = 0; step < 60 && tab->contentOffset().y() < tab->maximumContentOffset().y(); ++step) {
        dragList(150);
        check();
    }
    EXPECT_GE(reusedReplies, 6) << "replies shown by rows handed out again";
    EXPECT_GE(reusedComments, 6);
    EXPECT_TRUE(testsupport::screenIsLegible(window(), "detail", "comments-paged-back"));
}

}  // namespace
