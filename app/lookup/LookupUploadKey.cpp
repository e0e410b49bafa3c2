#include "lookup/LookupUploadKey.h"

#include <QRegularExpression>

namespace {

// The key as last found, written or removed in this run, with the file it belongs to: every
// publishing pass asks for it, and the keyring is not asked each time.
struct KnownKey {
    QString path;
    std::optional<QString> key;
};
std::optional<KnownKey>& knownKey() {
    static std::optional<KnownKey> known;
    return known;
}

QString keyPath() {
    return secretFilePath(lookupUploadKeySecret()).value_or(QString());
}

}  // namespace

SecretFile lookupUploadKeySecret() {
    return {QStringLiteral("lookup_upload_key.bin"), QStringLiteral("lookup_upload_key")};
}

std::optional<QString> acceptedLookupUploadKey(const QString& typed) {
    static const QRegularExpression form(QStringLiteral("^[A-Za-z0-9._~+/-]+=*$"));
    const QString key = typed.trimmed();
    if (key.isEmpty() || key.size() > 1024 || !form.match(key).hasMatch()) return std::nullopt;
    return key;
}

QCoro::Task<void> saveLookupUploadKey(QString key) {
    knownKey().reset();
    co_await saveSecret(lookupUploadKeySecret(), key.toUtf8());
    knownKey() = KnownKey{keyPath(), key};
}

QCoro::Task<std::optional<QString>> loadLookupUploadKey() {
    const QString path = keyPath();
    // A copy: co_return of an lvalue may move from it, and the kept key would be gone.
    if (knownKey() && knownKey()->path == path) co_return std::optional<QString>(knownKey()->key);
    const auto plain =
        co_await loadSecret(lookupUploadKeySecret(), {}, [](const QByteArray& bytes) {
            return acceptedLookupUploadKey(QString::fromUtf8(bytes)) == QString::fromUtf8(bytes);
        });
    // Only a key found is kept: a keyring that did not answer this time is asked again.
    if (!plain) co_return std::nullopt;
    const QString key = QString::fromUtf8(*plain);
    knownKey() = KnownKey{path, key};
    co_return key;
}

QCoro::Task<void> deleteLookupUploadKey() {
    knownKey().reset();
    co_await deleteSecret(lookupUploadKeySecret());
    knownKey() = KnownKey{keyPath(), std::nullopt};
}

SecretProtection lookupUploadKeyProtection() {
    return secretProtection(lookupUploadKeySecret());
}
