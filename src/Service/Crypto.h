#pragma once

#include <QByteArray>
#include <QString>

// DES (ECB, PKCS7 padding) of data under the first 8 UTF-8 bytes of key, zero-filled when the key is
// shorter. Null (absent) for absent or empty data or key, or when the cipher fails.
QByteArray desEncryptData(const QByteArray& data, const QString& key);

// The `info` value of the lottery requests: text (UTF-8) enciphered under the payload key, in Base64,
// then escaped with urlEncodeString (the form encoding escapes it a second time). Null when the
// encryption yields nothing.
QString encipheredInfoString(const QString& text);
