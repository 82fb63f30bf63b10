#pragma once

#include <QJsonValue>
#include <QString>
#include <QUrl>

#include <memory>

#include "Platform/Net/HttpRequest.h"

// Conventions of every exchange with the portal's API server: endpoint addresses, common form values,
// escaping, the device identifier and reply status. Main thread unless noted.

// Time-out and retries of the endpoints that are given more time than the client's default.
inline constexpr double kLongTimeOutSeconds = 30.0;
inline constexpr int kTimeOutRetries = 3;
// A picture (icon, screenshot, banner) may weigh more than the portal's other replies.
inline constexpr qint64 kMaxPictureReplyBytes = 8 * 1024 * 1024;

// Endpoint addresses on the API host. A name may carry a query ("PlayerRelate.ashx?type=0"). An address
// that does not form a valid URL gives an empty QUrl.
QString apiUrlStringForName(const QString& name);   // http://<host>/api/<name>
QUrl apiUrlForName(const QString& name);
QUrl utilityUrlForName(const QString& name);        // http://<host>/Utility/<name>
QUrl newsApiUrlForName(const QString& name);        // http://<host>/api-news/<name>
QUrl greedySnakeUrlForName(const QString& name);    // http://<host>/Activity_GreedySnake/<name>
// The article request's fixed address, http://<host>/API-NEWS/NewsInfoByJson.ashx.
QUrl newsInfoUrl();

// Common form values.
QString partnerCode();          // `p_Partners` and `channel`
QString clientTag();            // `p_Client`: the client tag filled with the bundle version
QString deviceKind();           // "ipad" on the pad idiom, else "iphone"
QString highDefinitionFlag();   // `ishd`: "0" while the save-network-band setting is on, else "1"

// s, or "" when s is absent.
QString stringOrEmpty(const QString& s);
// UTF-8 percent-escaping of everything outside A-Z a-z 0-9 - . _ ~ (so also "!*'();:@&=+$,/?%#[]" and
// blanks). Absent stays absent. Free-text filters go through it before the form encoding.
QString urlEncodeString(const QString& s);

// Generic keychain items of the build's keychain service. Absent when there is no item.
QString keychainValueForKey(const QString& account);
bool setKeychainValueForKey(const QString& value, const QString& account);

// The device identifier: made once (an upper-case UUID), kept in the keychain under "Device_UUID" and
// held for the process. Thread-safe.
QString deviceUniqueIdentifier();
// Forgets the identifier held for the process, as a restart would; the keychain item stays. For tests.
void forgetDeviceUniqueIdentifier();

// True exactly when the decoded reply is an object whose "status", read as an integer, is 1.
bool isStatusSuccess(const QJsonValue& reply);

// Unstarted form POST requests (time-out 30 s, 3 retries on time-out); the caller sets the delegate,
// keeps the request and starts it.
std::shared_ptr<platform::HttpRequest> tagGroupAppsRequest(const QString& topicId, int page);
std::shared_ptr<platform::HttpRequest> albumListRequest(int category, int type, int page);
std::shared_ptr<platform::HttpRequest> albumDetailRequest(const QString& albumId, int page);
std::shared_ptr<platform::HttpRequest> appNewsListRequest(const QString& appId);
std::shared_ptr<platform::HttpRequest> companyAppsRequest(const QString& appId, int page);
