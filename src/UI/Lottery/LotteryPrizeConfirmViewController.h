#pragma once

#include <QString>

#include "UI/Lottery/LotteryApplyViewController.h"

// The prize claim form: the application form sent together with the exchange code of a won prize. The
// prize board pushes it and is its delegate.
class LotteryPrizeConfirmViewController : public LotteryApplyViewController {
    Q_OBJECT

public:
    LotteryPrizeConfirmViewController();
    ~LotteryPrizeConfirmViewController() override;

    QString exchangeCode() const { return exchangeCode_; }
    void setExchangeCode(const QString& code) { exchangeCode_ = code; }

    void commit(QObject* sender = nullptr) override;

private:
    QString exchangeCode_;
};
