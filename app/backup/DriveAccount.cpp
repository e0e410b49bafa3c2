/*
 * Turns a Drive account into JSON bytes and back, and hands them to the secret store under one
 * fixed SecretFile. Saving passes the plain JSON to saveSecret; loading gives loadSecret a way to
 * open bytes encrypted with a key derived from this device, and a test of whether the opened bytes
 * are an account. The AES-GCM helper serves both that opening and the encryption the tests use.
 */
#include "backup/DriveAccount.h"

#include <openssl/evp.h>
#include <QCryptographicHash>
#include <nlohmann/json.hpp>

#include "platform/DeviceInfo.h"
#include "platform/Platform.h"

namespace {

constexpr int nonceBytes = 12;
constexpr int tagBytes = 16;

SecretFile accountSecret() {
    return {QStringLiteral("drive_account.bin"), QStringLiteral("drive_account")};
}

// Hashes a fixed prefix and the device id, or the computer name when the id is missing, empty or
// fails to read. SHA-256 yields the 32 bytes an AES-256 key needs. The same inputs must give the
// same key: changing the prefix or the order of the sources makes bytes stored earlier impossible
// to open.
QByteArray deviceProtectionKey() {
    std::optional<QString> id;
    try {
        id = Platform::deviceInfo().deviceId();
    } catch (...) {
    }
    if (!id || id->isEmpty()) {
        try {
            id = Platform::deviceInfo().computerName();
        } catch (...) {
        }
    }
    const QByteArray material =
        QStringLiteral("pellomar-device-key|").toUtf8() + id.value_or(QString()).toUtf8();
    return QCryptographicHash::hash(material, QCryptographicHash::Sha256);
}

// AES-256-GCM one way or the other; none on any failure (a wrong tag above all).
std::optional<QByteArray> aesGcm(bool encrypt, const QByteArray& key, const QByteArray& nonce,
                                 const QByteArray& input, QByteArray* tag) {
    // The tag is an input when decrypting and an output when encrypting. Each step runs only while
    // ok holds, and no step returns early, so the single free below covers every path.
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    if (!ctx) return std::nullopt;
    // GCM adds no padding, so the output is exactly as long as the input; the tag travels
    // separately.
    QByteArray out(input.size(), Qt::Uninitialized);
    int length = 0;
    bool ok =
        (encrypt ? EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr)
                 : EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr)) == 1;
    // The nonce length has to be set before the nonce itself, which is why the cipher is chosen in
    // one init call and the key and nonce are given in a second.
    ok = ok && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, nonce.size(), nullptr) == 1;
    const auto* k = reinterpret_cast<const unsigned char*>(key.constData());
    const auto* n = reinterpret_cast<const unsigned char*>(nonce.constData());
    ok = ok && (encrypt ? EVP_EncryptInit_ex(ctx, nullptr, nullptr, k, n)
                        : EVP_DecryptInit_ex(ctx, nullptr, nullptr, k, n)) == 1;
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    const auto* in = reinterpret_cast<const unsigned char*>(input.constData());
    if (ok && !input.isEmpty())
        ok = (encrypt ? EVP_EncryptUpdate(ctx, o, &length, in, int(input.size()))
                      : EVP_DecryptUpdate(ctx, o, &length, in, int(input.size()))) == 1;
    // The expected tag must be in place before the final call, which compares it. Until that call
    // succeeds the decrypted bytes are unproven, so out is returned only after it.
    if (ok && !encrypt)
        ok = EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, tagBytes, tag->data()) == 1;
    int tail = 0;
    if (ok)
        ok = (encrypt ? EVP_EncryptFinal_ex(ctx, o + length, &tail)
                      : EVP_DecryptFinal_ex(ctx, o + length, &tail)) == 1;
    // The tag exists only once encryption is finalised.
    if (ok && encrypt) {
        tag->resize(tagBytes);
        ok = EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, tagBytes, tag->data()) == 1;
    }
    EVP_CIPHER_CTX_free(ctx);
    if (!ok) return std::nullopt;
    return out;
}

// Accepts only an object with non-empty strings for email and refresh. A name that is missing or
// null leaves the account without one, while a name of another type rejects the whole account.
// Malformed JSON throws in the parser and is answered as none.
std::optional<DriveAccount> parseAccount(const QByteArray& plain) {
    try {
        const auto json = nlohmann::ordered_json::parse(plain.toStdString());
        if (!json.is_object()) return std::nullopt;
        const auto email = json.find("email");
        const auto refresh = json.find("refresh");
        if (email == json.end() || !email->is_string() || refresh == json.end() ||
            !refresh->is_string())
            return std::nullopt;
        DriveAccount account;
        account.email = QString::fromStdString(email->get<std::string>());
        account.refresh = QString::fromStdString(refresh->get<std::string>());
        if (account.email.isEmpty() || account.refresh.isEmpty()) return std::nullopt;
        const auto name = json.find("name");
        if (name != json.end()) {
            if (name->is_string())
                account.name = QString::fromStdString(name->get<std::string>());
            else if (!name->is_null())
                return std::nullopt;
        }
        return account;
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace

std::optional<QString> driveAccountFile() {
    return secretFilePath(accountSecret());
}

QByteArray driveAccountPlainBytes(const QString& email, const std::optional<QString>& name,
                                  const QString& refresh) {
    nlohmann::ordered_json json;
    json["email"] = email.toStdString();
    // A missing name is written as null, which parseAccount reads back as no name. The ordered
    // type keeps the keys in the order they are set here.
    json["name"] = name ? nlohmann::ordered_json(name->toStdString()) : nlohmann::ordered_json();
    json["refresh"] = refresh.toStdString();
    return QByteArray::fromStdString(json.dump());
}

std::optional<QByteArray> unprotectWithDeviceKey(const QByteArray& stored) {
    // The layout is nonce, ciphertext, tag, so anything under 28 bytes cannot hold both ends. Of
    // 100 stored bytes, the first 12 are the nonce, the last 16 the tag and the 72 between them
    // the ciphertext.
    if (stored.size() < nonceBytes + tagBytes) return std::nullopt;
    const QByteArray nonce = stored.left(nonceBytes);
    QByteArray tag = stored.right(tagBytes);
    const QByteArray cipher = stored.mid(nonceBytes, stored.size() - nonceBytes - tagBytes);
    return aesGcm(false, deviceProtectionKey(), nonce, cipher, &tag);
}

// Builds the layout unprotectWithDeviceKey takes apart; the nonce must be 12 bytes long, or the
// split there falls in the wrong place.
QByteArray protectWithDeviceKeyForTests(const QByteArray& plain, const QByteArray& nonce) {
    QByteArray tag;
    const auto cipher = aesGcm(true, deviceProtectionKey(), nonce, plain, &tag);
    return nonce + cipher.value_or(QByteArray()) + tag;
}

QCoro::Task<void> saveDriveAccount(QString email, std::optional<QString> name, QString refresh) {
    co_await saveSecret(accountSecret(), driveAccountPlainBytes(email, name, refresh));
}

QCoro::Task<std::optional<DriveAccount>> loadDriveAccount() {
    // The last argument tells loadSecret whether opened bytes really form an account; the bytes it
    // answers are parsed again below to get the value.
    const auto plain = co_await loadSecret(
        accountSecret(), unprotectWithDeviceKey,
        [](const QByteArray& bytes) { return parseAccount(bytes).has_value(); });
    if (!plain) co_return std::nullopt;
    co_return parseAccount(*plain);
}

QCoro::Task<void> deleteDriveAccount() {
    co_await deleteSecret(accountSecret());
}

DriveAccountProtection driveAccountProtection() {
    return secretProtection(accountSecret());
}
