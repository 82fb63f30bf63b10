#pragma once

// Shared pieces of the article screen's tests: the stand-in portal, the toasts on screen, and articles
// the portal is told to serve.
#include <QJsonArray>
#include <QJsonObject>

#include <memory>

#include "../Activity/ActivityFixture.h"
#include "Service/HintBubble.h"
#include "support/PortalSim.h"

namespace newstest {

class NewsTest : public activitytest::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        clearToasts();
        sim = std::make_unique<testsupport::PortalSim>();
        ASSERT_TRUE(sim->isRunning());
    }
    void TearDown() override {
        clearToasts();
        sim.reset();
        ScreenTest::TearDown();
    }

    static void clearToasts() {
        while (!HintBubble::queue().isEmpty()) HintBubble::queue().first()->removeToast();
    }
    static QStringList toastTexts() {
        QStringList texts;
        for (const auto& toast : HintBubble::queue()) texts << toast->text();
        return texts;
    }
    static std::shared_ptr<HintBubble> toastWith(const QString& text) {
        for (const auto& toast : HintBubble::queue()) {
            if (toast->text() == text) return toast;
        }
        return nullptr;
    }

    // Has the portal answer `detail` for the article `id`, and `pages` for its pages 2, 3 ...
    void serveArticle(qint64 id, const QJsonObject& detail, const QStringList& pages = {}) {
        served_.insert(QString::number(id),
                       QJsonObject{{QStringLiteral("detail"), detail},
                                   {QStringLiteral("pages"), QJsonArray::fromStringList(pages)}});
        sim->setState(QJsonObject{{QStringLiteral("newsInfo"), served_}});
    }

    std::unique_ptr<testsupport::PortalSim> sim;

private:
    QJsonObject served_;
};

}  // namespace newstest
