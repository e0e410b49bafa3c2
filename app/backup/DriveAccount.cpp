#include "backup/DriveAccount.h"

#include <openssl/evp.h>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <nlohmann/json.hpp>

#include "backup/FileSystemError.h"
#include "platform/DeviceInfo.h"
#include "platform/Platform.h"
#include "platform/TokenProtection.h"

namespace {

const QByteArray unprotectedMark = QByteArrayLiteral("ZRPL1");
constexpr int nonceBytes = 12;
constexpr int tagBytes = 16;

// Once the system's protection has failed in this run, an unprotected file is not offered to it
// again at every load (a keyring that does not answer costs its whole wait each time).
bool& protectionFailedThisRun() {
    static bool failed = false;
    return failed;
}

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
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    if (!ctx) return std::nullopt;
    QByteArray out(input.size(), Qt::Uninitialized);
    int length = 0;
    bool ok =
        (encrypt ? EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr)
                 : EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr)) == 1;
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
    if (ok && !encrypt)
        ok = EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, tagBytes, tag->data()) == 1;
    int tail = 0;
    if (ok)
        ok = (encrypt ? EVP_EncryptFinal_ex(ctx, o + length, &tail)
                      : EVP_DecryptFinal_ex(ctx, o + length, &tail)) == 1;
    if (ok && encrypt) {
        tag->resize(tagBytes);
        ok = EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, tagBytes, tag->data()) == 1;
    }
    EVP_CIPHER_CTX_free(ctx);
    if (!ok) return std::nullopt;
    return out;
}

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

// Writes the stored bytes over the account file, readable by the user alone, in a folder of
// the user alone. Throws FileSystemError.
void writeAccountFile(const QString& path, const QByteArray& stored) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw FileSystemError(QStringLiteral("cannot make the account's folder"), folder);
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw FileSystemError(
            QStringLiteral("cannot write the account file: ") + file.errorString(), path,
            file.error() == QFileDevice::PermissionsError ? FileSystemError::Cause::readOnly
                                                          : FileSystemError::Cause::storage);
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(stored) != stored.size() || !file.commit())
        throw FileSystemError(
            QStringLiteral("cannot write the account file: ") + file.errorString(), path);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

std::optional<QByteArray> readAccountFile() {
    const auto path = driveAccountFile();
    if (!path) return std::nullopt;
    QFile file(*path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
}

}  // namespace

std::optional<QString> driveAccountFile() {
    std::optional<QString> folder;
    try {
        folder = Platform::knownFolders().applicationSupport();
    } catch (...) {
        return std::nullopt;
    }
    if (!folder) return std::nullopt;
    return QDir(*folder).filePath(QStringLiteral("drive_account.bin"));
}

QByteArray driveAccountPlainBytes(const QString& email, const std::optional<QString>& name,
                                  const QString& refresh) {
    nlohmann::ordered_json json;
    json["email"] = email.toStdString();
    json["name"] = name ? nlohmann::ordered_json(name->toStdString()) : nlohmann::ordered_json();
    json["refresh"] = refresh.toStdString();
    return QByteArray::fromStdString(json.dump());
}

QCoro::Task<std::pair<QByteArray, bool>> protectDriveToken(QByteArray plain) {
    const auto sealed = co_await Platform::tokenProtection().protect(plain);
    if (sealed) {
        protectionFailedThisRun() = false;
        co_return std::pair{*sealed, false};
    }
    protectionFailedThisRun() = true;
    co_return std::pair{unprotectedMark + plain, true};
}

QCoro::Task<std::optional<UnprotectedToken>> unprotectDriveToken(QByteArray stored) {
    if (stored.startsWith(unprotectedMark))
        co_return UnprotectedToken{stored.mid(unprotectedMark.size()), true};
    const auto opened = co_await Platform::tokenProtection().unprotect(stored);
    if (opened) co_return UnprotectedToken{*opened, false};
    const auto fromDeviceKey = unprotectWithDeviceKey(stored);
    if (fromDeviceKey) co_return UnprotectedToken{*fromDeviceKey, true};
    co_return std::nullopt;
}

std::optional<QByteArray> unprotectWithDeviceKey(const QByteArray& stored) {
    if (stored.size() < nonceBytes + tagBytes) return std::nullopt;
    const QByteArray nonce = stored.left(nonceBytes);
    QByteArray tag = stored.right(tagBytes);
    const QByteArray cipher = stored.mid(nonceBytes, stored.size() - nonceBytes - tagBytes);
    return aesGcm(false, deviceProtectionKey(), nonce, cipher, &tag);
}

QByteArray protectWithDeviceKeyForTests(const QByteArray& plain, const QByteArray& nonce) {
    QByteArray tag;
    const auto cipher = aesGcm(true, deviceProtectionKey(), nonce, plain, &tag);
    return nonce + cipher.value_or(QByteArray()) + tag;
}

QCoro::Task<void> saveDriveAccount(QString email, std::optional<QString> name, QString refresh) {
    const auto path = driveAccountFile();
    if (!path)
        throw FileSystemError(QStringLiteral("the system names no application-support folder"),
                              QString());
    auto protecting = protectDriveToken(driveAccountPlainBytes(email, name, refresh));
    const auto [stored, unprotected] = co_await std::move(protecting);
    (void)unprotected;
    writeAccountFile(*path, stored);
}

QCoro::Task<std::optional<DriveAccount>> loadDriveAccount() {
    try {
        const auto stored = readAccountFile();
        if (!stored) co_return std::nullopt;
        const bool unprotectedForm = stored->startsWith(unprotectedMark);
        const auto opened = co_await unprotectDriveToken(*stored);
        if (!opened) co_return std::nullopt;
        auto account = parseAccount(opened->plain);
        if (!account) co_return std::nullopt;
        const bool tryAgain = !unprotectedForm || !protectionFailedThisRun();
        if (opened->stale && tryAgain) {
            try {
                const auto [rewritten, stillUnprotected] =
                    co_await protectDriveToken(opened->plain);
                if (!(stillUnprotected && unprotectedForm)) {
                    const auto path = driveAccountFile();
                    if (path) writeAccountFile(*path, rewritten);
                }
            } catch (...) {
                // The account still reads; the next load tries the rewrite again.
            }
        }
        co_return account;
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<void> deleteDriveAccount() {
    try {
        const auto path = driveAccountFile();
        if (path && QFile::exists(*path)) QFile::remove(*path);
    } catch (...) {
    }
    try {
        co_await Platform::tokenProtection().forget();
    } catch (...) {
    }
}

DriveAccountProtection driveAccountProtection() {
    const auto stored = readAccountFile();
    if (!stored) return DriveAccountProtection::none;
    if (stored->startsWith(unprotectedMark)) return DriveAccountProtection::unprotected;
    if (Platform::tokenProtection().isItsForm(*stored)) return DriveAccountProtection::byTheSystem;
    // The older device-key form protects nothing.
    return DriveAccountProtection::unprotected;
}
