#include "Service/Crypto.h"

#include <nettle/des.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "Platform/Core/BuildSettings.h"
#include "Service/ApiRequests.h"

QByteArray desEncryptData(const QByteArray& data, const QString& key) {
    if (data.isEmpty() || key.isEmpty()) return {};

    std::array<std::uint8_t, DES_KEY_SIZE> keyBytes{};
    const QByteArray utf8Key = key.toUtf8();
    std::memcpy(keyBytes.data(), utf8Key.constData(),
                std::min<std::size_t>(keyBytes.size(), static_cast<std::size_t>(utf8Key.size())));

    des_ctx ctx;
    // The result only flags weak keys; the schedule is set either way and the portal deciphers with the
    // same key, so a weak key is not a failure here.
    (void)des_set_key(&ctx, keyBytes.data());

    const qsizetype padding = DES_BLOCK_SIZE - data.size() % DES_BLOCK_SIZE;
    QByteArray plain = data;
    plain.append(padding, static_cast<char>(padding));

    QByteArray cipher(plain.size(), Qt::Uninitialized);
    des_encrypt(&ctx, static_cast<std::size_t>(plain.size()), reinterpret_cast<std::uint8_t*>(cipher.data()),
                reinterpret_cast<const std::uint8_t*>(plain.constData()));
    std::memset(&ctx, 0, sizeof ctx);
    return cipher;
}

QString encipheredInfoString(const QString& text) {
    const QByteArray cipher =
        desEncryptData(text.toUtf8(), QString::fromUtf8(platform::build::payloadKey()));
    if (cipher.isNull()) return {};
    return urlEncodeString(QString::fromLatin1(cipher.toBase64()));
}
