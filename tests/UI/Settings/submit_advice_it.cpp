// The feedback screen against the stand-in portal: its checks, the fields it sends and how it reads the
// portal's answer.
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>

#include "Platform/Net/NetworkAccess.h"
#include "Service/ApiRequests.h"
#include "Service/HintBubble.h"
#include "Service/RequestTestSupport.h"
#include "SettingsFixture.h"
#include "UI/Settings/SubmitAdviceController.h"
#include "support/PortalSim.h"
#include "support/ScreenCheck.h"

namespace {

using testsupport::PortalSim;

class SubmitAdviceTest : public settingstest::SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        sim = std::make_unique<PortalSim>();
        ASSERT_TRUE(sim->isRunning());
        settings = openSettings();
        advice = new SubmitAdviceController();
        nav->pushViewController(advice, false);
        settle();
    }
    void TearDown() override {
        sim.reset();
        SettingsTest::TearDown();
    }

    void type(const QString& text) {
        advice->adviceContent()->setText(text);
        advice->adviceContent()->delegate()->textDidChange(advice->adviceContent());
    }
    // Sends and waits for the answer (an alert, or the screen popped).
    void sendAndWait() {
        const int before = int(sim->requestsTo(QStringLiteral("advice.ashx")).size());
        tapView(advice->sendMessage());
        ASSERT_TRUE(waitFor([&] { return sim->requestsTo(QStringLiteral("advice.ashx")).size() > before; }));
        ASSERT_TRUE(waitFor([&] { return !advice || !advice->isRequesting(); }));
        settle();
    }
    static QString alertMessage() {
        ui::AlertView* alert = onlyAlert();
        return alert ? alert->message() : QString();
    }

    std::unique_ptr<PortalSim> sim;
    SettingController* settings = nullptr;
    QPointer<SubmitAdviceController> advice;
};

TEST_F(SubmitAdviceTest, SendIsEnabledOnlyWithAdviceAndEmptyAdviceIsRefused) {
    EXPECT_FALSE(advice->sendMessage()->isEnabled());
    EXPECT_TRUE(advice->contactContent()->isFirstResponder());
    type(QStringLiteral("好"));
    EXPECT_TRUE(advice->sendMessage()->isEnabled());
    type(QString());
    EXPECT_FALSE(advice->sendMessage()->isEnabled());

    advice->submitadviceButtonTapped();
    settle();
    EXPECT_EQ(alertMessage(), QStringLiteral("亲，建议不能为空哦，说点神马吧！！"));
    EXPECT_TRUE(sim->requestsTo(QStringLiteral("advice.ashx")).isEmpty());
    EXPECT_TRUE(testsupport::screenIsLegible(&*window, QStringLiteral("settings"), QStringLiteral("feedback")));
}

TEST_F(SubmitAdviceTest, SendsTheFormFieldsAndThanksOnSuccess) {
    const QString text = QStringLiteral("加个&暗色=主题+ 100%");
    type(text);
    advice->contactContent()->setText(QStringLiteral("me@example.com"));
    sendAndWait();

    const QJsonArray sent = sim->requestsTo(QStringLiteral("advice.ashx"));
    ASSERT_EQ(sent.size(), 1);
    const QJsonObject entry = sent.first().toObject();
    EXPECT_EQ(entry.value(QStringLiteral("method")).toString(), QStringLiteral("POST"));
    EXPECT_EQ(PortalSim::fieldNames(entry), QStringList({QStringLiteral("client"), QStringLiteral("Content"),
                                                         QStringLiteral("Contact"), QStringLiteral("p_UniqueIdentifier"),
                                                         QStringLiteral("p_Partners")}));
    EXPECT_EQ(PortalSim::fieldValue(entry, QStringLiteral("client")), QStringLiteral("iphone"));
    EXPECT_EQ(PortalSim::fieldValue(entry, QStringLiteral("Content")), text);
    EXPECT_EQ(PortalSim::fieldValue(entry, QStringLiteral("Contact")), QStringLiteral("me@example.com"));
    EXPECT_EQ(PortalSim::fieldValue(entry, QStringLiteral("p_UniqueIdentifier")), deviceUniqueIdentifier());
    EXPECT_EQ(PortalSim::fieldValue(entry, QStringLiteral("p_Partners")), QStringLiteral("EG_WGZHQH_5351"));

    EXPECT_EQ(onlyAlert(), nullptr);
    ASSERT_FALSE(HintBubble::queue().isEmpty());
    EXPECT_EQ(HintBubble::queue().first()->text(), QStringLiteral("亲，感谢你的建议！"));
    EXPECT_EQ(nav->topViewController(), settings) << "a sent advice closes the screen";
}

TEST_F(SubmitAdviceTest, ContactPlaceholderAndTypedTextStandInTheMiddleOfTheField) {
    ui::TextField* contact = advice->contactContent();
    ASSERT_TRUE(contact->isFirstResponder());
    QTest::keyClicks(contact->editor(), QStringLiteral("QQ 12345"));
    ASSERT_EQ(contact->text(), QStringLiteral("QQ 12345"));
    ASSERT_TRUE(contact->resignFirstResponder());
    settle();
    const QImage typed = window->snapshotView(contact);
    contact->setText(QString());
    settle();
    const QImage placeholder = window->snapshotView(contact);
    const QString kept = contact->placeholder();
    contact->setPlaceholder(QString());
    settle();
    const QImage empty = window->snapshotView(contact);
    contact->setPlaceholder(kept);

    // The middle of the rows a text inks: where it differs from the field drawn empty; -1 without ink.
    const auto inkMiddle = [&](const QImage& drawn) {
        int top = -1, bottom = -1;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                if (drawn.pixel(x, y) == empty.pixel(x, y)) continue;
                if (top < 0) top = y;
                bottom = y;
                break;
            }
        }
        return top < 0 ? -1.0 : (top + bottom + 1) / 2.0 / window->screenScale();
    };
    const qreal middle = contact->bounds().height() / 2;
    EXPECT_NEAR(inkMiddle(placeholder), middle, 2) << "the placeholder";
    EXPECT_NEAR(inkMiddle(typed), middle, 2) << "the typed text";
}

TEST_F(SubmitAdviceTest, PortalAnswersOtherThanSuccess) {
    const struct {
        const char* name;
        QJsonObject state;
        QJsonObject fault;
        const char* alert;  // null: no alert
    } cases[] = {
        {"error with message", {{"adviceErrorCode", "2"}, {"adviceErrorMsg", "内容含有敏感词"}}, {}, "内容含有敏感词"},
        {"error without message", {{"adviceErrorCode", "2"}}, {}, "亲，发生未知错误，你能再试一次么？"},
        {"garbled code", {{"adviceErrorCode", "x"}, {"adviceErrorMsg", "坏"}}, {}, "坏"},
        {"no code", {{"adviceErrorCode", "none"}}, {}, "亲，发生未知错误，你能再试一次么？"},
        {"not xml", {}, {{"path", "advice.ashx"}, {"malformedBody", true}}, "提交失败，请检查网络是否正常,亲!"},
        {"server error", {}, {{"path", "advice.ashx"}, {"errorStatus", 500}}, "提交失败，请检查网络是否正常,亲!"},
    };
    type(QStringLiteral("建议"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim->setState({{"adviceErrorCode", ""}, {"adviceErrorMsg", ""}});
        sim->setState(c.state);
        sim->clearFaults();
        if (!c.fault.isEmpty()) sim->setFault(c.fault);
        sendAndWait();
        ASSERT_TRUE(advice);
        EXPECT_EQ(nav->topViewController(), advice.data()) << "the screen stays open";
        EXPECT_EQ(alertMessage(), c.alert ? QString::fromUtf8(c.alert) : QString());
        for (ui::AlertView* alert : ui::AlertView::visibleAlerts()) alert->dismissWithClickedButtonIndex(0, false);
        settle();
    }
}

// A portal that takes requests and holds their answers until the test releases them, so a send stays in
// flight for as long as the test needs; it sees the client give a request up, as the only one who closes a
// connection.
class HeldPortal {
public:
    HeldPortal() {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                const qsizetype at = received_.size();
                received_.append(QByteArray());
                sockets_.append(socket);
                QObject::connect(socket, &QTcpSocket::readyRead, socket,
                                 [this, socket, at] { received_[at] += socket->readAll(); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, [this] { ++closed_; });
            }
        });
    }
    QByteArray host() const { return "127.0.0.1:" + QByteArray::number(server_.serverPort()); }
    // Connections whose request names the endpoint.
    int requestsTo(const QByteArray& endpoint) const {
        return int(std::count_if(received_.begin(), received_.end(), [&](const QByteArray& request) {
            return request.left(request.indexOf("\r\n")).contains(endpoint);
        }));
    }
    int closedByClient() const { return closed_; }
    // Answers every request held so far with `body`, on the connections the client has not closed.
    void release(const QByteArray& body) {
        for (const QPointer<QTcpSocket>& socket : sockets_) {
            if (!socket || socket->state() != QAbstractSocket::ConnectedState) continue;
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " +
                          QByteArray::number(body.size()) + "\r\n\r\n" + body);
        }
    }

private:
    QTcpServer server_;
    QList<QByteArray> received_;
    QList<QPointer<QTcpSocket>> sockets_;
    int closed_ = 0;
};

// A send the user leaves ends with the screen: the portal's thanks, released while the screen still slides
// out, reach neither it nor the screen beneath once the client is done with the send.
TEST_F(SubmitAdviceTest, SecondTapWhileSendingWaitsAndLeavingCancels) {
    HeldPortal portal;
    servicetest::ScopedEnv api("YOQUEL_API_HOST", portal.host());
    // How each of the client's replies to the endpoint ended, as its access manager tells.
    QObject watcher;
    QList<QNetworkReply::NetworkError> sendsEnded;
    QObject::connect(&platform::net::accessManager(), &QNetworkAccessManager::finished, &watcher,
                     [&](QNetworkReply* reply) {
                         if (reply->url().path().endsWith(QStringLiteral("advice.ashx")))
                             sendsEnded.append(reply->error());
                     });
    type(QStringLiteral("建议"));
    tapView(advice->sendMessage());
    ASSERT_TRUE(waitFor([&] { return portal.requestsTo("advice.ashx") == 1; }));
    ASSERT_TRUE(advice->isRequesting());
    tapView(advice->sendMessage());
    EXPECT_EQ(alertMessage(), QStringLiteral("亲，正在提交你的建议！！"));
    onlyAlert()->dismissWithClickedButtonIndex(0, false);
    settle();
    EXPECT_EQ(portal.closedByClient(), 0) << "the send goes on";
    EXPECT_TRUE(sendsEnded.isEmpty());

    // The back button, tapped: the screen slides out (the clock stands) while the portal answers.
    auto* back = qobject_cast<ui::Button*>(advice->navigationItem()->leftBarButtonItem()->customView());
    ASSERT_NE(back, nullptr);
    window->tap(back->convertPointToView(back->bounds().center(), nullptr));
    ASSERT_TRUE(advice);
    portal.release("<?xml version=\"1.0\"?><Result><ErrorCode>0</ErrorCode></Result>");
    // An answer that reaches the client ends its reply: once it has ended, what the answer does is done.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !sendsEnded.isEmpty(); }));
    EXPECT_EQ(sendsEnded, QList{QNetworkReply::OperationCanceledError})
        << "the send was given up, not answered";
    ASSERT_TRUE(advice);
    EXPECT_FALSE(advice->isRequesting());
    EXPECT_TRUE(ui::AlertView::visibleAlerts().isEmpty()) << "no answer reaches a leaving screen";
    EXPECT_TRUE(HintBubble::queue().isEmpty());
    EXPECT_TRUE(testsupport::waitUntil([&] { return portal.closedByClient() == 1; }));

    ASSERT_TRUE(waitFor([&] { return advice.isNull(); }));
    settle();
    EXPECT_TRUE(ui::AlertView::visibleAlerts().isEmpty()) << "no answer reaches a closed screen";
    EXPECT_TRUE(HintBubble::queue().isEmpty());
    EXPECT_EQ(nav->topViewController(), settings);
    EXPECT_EQ(portal.requestsTo("advice.ashx"), 1);
}

}  // namespace
