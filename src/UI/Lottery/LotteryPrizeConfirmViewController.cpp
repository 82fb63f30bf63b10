/*
 * Sends the prize claim form. commit returns at once while a request is pending or the fields fail
 * verification. Otherwise it posts the entered name and contact with the stored exchange code
 * through the base form's sendFormRequest. On success it alerts, saves name and contact in
 * LotteryCenter and calls back. On a refused reply it alerts the reply's data, but only when that
 * is a string or a number.
 */
#include "UI/Lottery/LotteryPrizeConfirmViewController.h"

#include <QJsonObject>

#include "Lottery/LotteryCenter.h"
#include "Lottery/LotteryRequests.h"
#include "Platform/Core/Values.h"
#include "Platform/Net/HttpRequest.h"
#include "Platform/Ui/AlertView.h"
#include "UI/Widgets/StringTable.h"

namespace {

void showAlert(const QString& message) {
    auto* alert = new ui::AlertView(QStringLiteral("Yoquel游戏中心"), message, nullptr, QStringLiteral("确定"));
    alert->show();
}

}  // namespace

LotteryPrizeConfirmViewController::LotteryPrizeConfirmViewController() = default;

LotteryPrizeConfirmViewController::~LotteryPrizeConfirmViewController() = default;

void LotteryPrizeConfirmViewController::commit(QObject* sender) {
    Q_UNUSED(sender);
    // The guard on request() means a tap during a send does nothing, so the same code cannot go
    // out twice at once.
    if (request() || !verifyTextFields()) return;
    sendFormRequest(
        lottery::prizeConfirmRequest(enteredName(), enteredContact(), exchangeCode_),
        [this](const QString& name, const QString& contact) {
            showAlert(localizedString(QStringLiteral("MSG_COMMIT_SUCCESS")));
            LotteryCenter::setPlayerName(name);
            LotteryCenter::setPlayerContact(contact);
            back(nullptr);
        },
        [](const QJsonObject& reply) {
            const QJsonValue data = reply.value(QStringLiteral("data"));
            if (data.isString() || data.isDouble()) showAlert(platform::values::describe(data));
        });
}
