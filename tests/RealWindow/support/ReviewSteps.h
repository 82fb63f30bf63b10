#pragma once
// Steps to the related tab of an app's detail, where the reviews open as web pages: the stand-in
// catalogue's 疯狂麻将OL (the home screen's second app) has two reviews there.
#include <QJsonObject>

#include "Platform/Ui/WebView.h"
#include "UI/News/DetailController.h"
#include "support/JourneyFixture.h"
#include "support/TestSupport.h"

namespace realwindow {

inline const QString kReviewedApp = QStringLiteral("疯狂麻将OL");
inline const QString kReviewTitle = QStringLiteral("《疯狂麻将OL》评测");

template <class Base>
class ReviewSteps : public Base {
protected:
    // The article screen in front; absent while none shows.
    DetailController* articleScreen() const {
        auto* web = this->template findVisible<ui::WebView>();
        return web ? qobject_cast<DetailController*>(web->viewController()) : nullptr;
    }

    // Starts the client (no lottery) and goes to the related tab of the reviewed app, at rest with its
    // reviews listed.
    void startAtTheRelatedReviews() {
        this->sim.setState(QJsonObject{{QStringLiteral("lottery"), false}});
        ASSERT_TRUE(this->startClient());
        ASSERT_TRUE(this->dragUntilWhollyShownAndTap(kReviewedApp));
        ASSERT_TRUE(this->waitForRequests(QStringLiteral("AppInfoByJson.ashx")));
        ASSERT_TRUE(this->closeGuide()) << "the detail's guide shows the first time";
        ASSERT_TRUE(this->waitForRequests(QStringLiteral("NewsListByJson.ashx")));
        ASSERT_TRUE(this->waitForText(QStringLiteral("相关"))) << this->describeScreen().toStdString();
        ASSERT_TRUE(this->tapText(QStringLiteral("相关")));
        ASSERT_TRUE(this->waitForText(kReviewTitle, journey::Match::Contains))
            << this->describeScreen().toStdString();
        this->waitForStill();
    }
};

}  // namespace realwindow
