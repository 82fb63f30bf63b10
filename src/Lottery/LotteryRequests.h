#pragma once

#include <QString>

#include <memory>

#include "Platform/Net/HttpRequest.h"

class GameResult;

// The lottery's requests to the portal's "Activity_GreedySnake" folder, unstarted: the caller sets the
// tag and the delegate or blocks, keeps the request and starts it. Form POSTs with the client's default
// time-out and no retry, unless noted. `info` fields are enciphered with the payload key (an encryption
// that yields nothing sends an empty `info`).
namespace lottery {

// The partner code the application and the prize claim send.
QString partnerCode();

// GetActStatus.ashx: DeviceGUID. Success with `data` 1: the activity runs.
std::shared_ptr<platform::HttpRequest> activityStatusRequest();
// PlayerRelate.ashx?type=0: info = enc(device identifier). `data` is the player record, `ranno` beside it.
std::shared_ptr<platform::HttpRequest> playerInformationRequest();
// GetResult.ashx with type "0" (a draw) or "1" (a chance spent): DeviceGUID, type.
std::shared_ptr<platform::HttpRequest> drawRequest();
std::shared_ptr<platform::HttpRequest> spendChanceRequest();
// PlayerRelate.ashx?type=2: info = enc({DeviceGUID, GameScore, PlayBeginTime, PlayEndTime}).
std::shared_ptr<platform::HttpRequest> gameResultRequest(const GameResult& result);
// PlayerRelate.ashx?type=1: info = enc({DeviceGUID, PlayerName, PhoneNo, QQ, Partners}).
std::shared_ptr<platform::HttpRequest> applicationRequest(const QString& name, const QString& contact);
// PrizeComfirm.ashx: info = the JSON text itself, with an explicit form Content-Type header.
std::shared_ptr<platform::HttpRequest> prizeConfirmRequest(const QString& name, const QString& contact,
                                                           const QString& exchangeCode);
// GetRankList.ashx: top "10", DeviceGUID.
std::shared_ptr<platform::HttpRequest> rankListRequest();
// GetInfo.ashx and GetPrizeList.ashx: GET without fields.
std::shared_ptr<platform::HttpRequest> winnersInfoRequest();
std::shared_ptr<platform::HttpRequest> prizeListRequest();

}  // namespace lottery
