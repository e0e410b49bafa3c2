/*
 * Derives and compares the salted hashes of PINs and recovery answers. hashPin repeats
 * HMAC-SHA-256 to make each guess cost more, and gives base64url text that is compared with the
 * stored text. A recovery answer goes through normalizeRecoveryAnswer before the same hashing, so
 * small differences in spelling do not matter. Changing the rounds, the joined input or the
 * folding makes hashes already stored stop matching.
 */
#include "security/PinHash.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <array>
#include <memory>

#include "data/Errors.h"
#include "platform/Platform.h"

namespace {

using MacPtr = std::unique_ptr<EVP_MAC, decltype(&EVP_MAC_free)>;
using MacCtxPtr = std::unique_ptr<EVP_MAC_CTX, decltype(&EVP_MAC_CTX_free)>;

constexpr std::size_t digestSize = 32;

[[noreturn]] void cryptoFailure() {
    throw StateError(QStringLiteral("HMAC-SHA-256 is not available"));
}

}  // namespace

QString base64UrlText(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding));
}

QString hashPin(const QString& secret, const QString& salt) {
    // The key is the UTF-8 of the salt's text as stored, not the bytes that its base64 stands for.
    const QByteArray key = salt.toUtf8();
    const QByteArray first = (salt + QLatin1Char('|') + secret).toUtf8();

    MacPtr mac(EVP_MAC_fetch(nullptr, "HMAC", nullptr), &EVP_MAC_free);
    if (!mac) cryptoFailure();
    MacCtxPtr ctx(EVP_MAC_CTX_new(mac.get()), &EVP_MAC_CTX_free);
    if (!ctx) cryptoFailure();
    // A writable array, because the parameter constructor takes a char*; the size 0 lets it
    // measure the string itself.
    char digestName[] = "SHA256";
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digestName, 0),
        OSSL_PARAM_construct_end()};
    // An empty key is a valid HMAC key; OpenSSL wants a non-null pointer for it.
    static const unsigned char noKey = 0;
    const auto* keyData =
        key.isEmpty() ? &noKey : reinterpret_cast<const unsigned char*>(key.constData());

    std::array<unsigned char, digestSize> digest{};
    // One HMAC over the given data into digest. Without a key, EVP_MAC_init starts a new
    // computation with the key already in the context, so the first call must pass one.
    auto round = [&](const unsigned char* data, std::size_t size, bool withKey) {
        std::size_t written = 0;
        const bool ok = (withKey ? EVP_MAC_init(ctx.get(), keyData,
                                                static_cast<std::size_t>(key.size()), params)
                                 : EVP_MAC_init(ctx.get(), nullptr, 0, nullptr)) == 1 &&
                        EVP_MAC_update(ctx.get(), data, size) == 1 &&
                        EVP_MAC_final(ctx.get(), digest.data(), &written, digest.size()) == 1 &&
                        written == digestSize;
        if (!ok) cryptoFailure();
    };
    round(reinterpret_cast<const unsigned char*>(first.constData()),
          static_cast<std::size_t>(first.size()), true);
    std::array<unsigned char, digestSize> previous{};
    for (int i = 1; i < pinHashRounds; ++i) {
        // The input is read from a copy, as the round writes its result into digest.
        previous = digest;
        round(previous.data(), previous.size(), false);  // same key, set by the first round
    }
    const QByteArray out(reinterpret_cast<const char*>(digest.data()), digestSize);
    OPENSSL_cleanse(digest.data(), digest.size());
    OPENSSL_cleanse(previous.data(), previous.size());
    // 32 bytes become 44 characters, the closing "=" included.
    return base64UrlText(out);
}

QString newPinSalt() {
    const QByteArray bytes = Platform::secureRandom().bytes(pinSaltBytes);
    // A short answer throws rather than giving a weaker salt.
    if (bytes.size() != pinSaltBytes)
        throw StateError(QStringLiteral("the secure random source gave too few bytes"));
    return base64UrlText(bytes);
}

// CRYPTO_memcmp takes the same time wherever the first difference lies, so timing does not show
// how much of a hash matched. It needs equal lengths, hence the size test before it.
bool pinHashesEqual(const QString& a, const QString& b) {
    const QByteArray x = a.toUtf8();
    const QByteArray y = b.toUtf8();
    if (x.size() != y.size()) return false;
    if (x.isEmpty()) return true;
    return CRYPTO_memcmp(x.constData(), y.constData(), static_cast<std::size_t>(x.size())) == 0;
}

bool hasPin(const AppUser& user) {
    return !user.pinHash.isEmpty();
}

bool hasRecoveryQuestion(const AppUser& user) {
    return !user.recoveryQuestion.value_or(QString()).isEmpty() &&
           !user.recoveryAnswerHash.value_or(QString()).isEmpty();
}

bool verifyPin(const QString& pin, const AppUser& user) {
    // For a user without a PIN the stored hash is empty and the computed one is not, so no PIN
    // verifies.
    return pinHashesEqual(hashPin(pin, user.pinSalt), user.pinHash);
}

QString normalizeRecoveryAnswer(const QString& answer) {
    // Trimming, lower-casing and folding runs: simplified() trims and folds, and lower-casing
    // never makes white space.
    const QString folded = answer.trimmed().toLower().simplified();
    QString out;
    out.reserve(folded.size());
    for (const QChar c : folded) {
        const char16_t u = c.unicode();
        switch (u) {
            // Letters often written for one another fall together: alef with hamza or madda
            // becomes bare alef, teh marbuta heh, alef maksura and yeh with hamza yeh, waw with
            // hamza waw. So "مدرسة" and "مدرسه" give the same text.
            case u'\u0623':
            case u'\u0625':
            case u'\u0622':
                out.append(QChar(u'\u0627'));
                continue;
            case u'\u0629':
                out.append(QChar(u'\u0647'));
                continue;
            case u'\u0649':
            case u'\u0626':
                out.append(QChar(u'\u064A'));
                continue;
            case u'\u0624':
                out.append(QChar(u'\u0648'));
                continue;
            default:
                break;
        }
        // Drops the short vowel marks and the tatweel, which change the look of a word but not its
        // letters.
        if ((u >= u'\u064B' && u <= u'\u0652') || u == u'\u0640') continue;
        out.append(c);
    }
    return out;
}

bool checkRecoveryAnswer(const QString& answer, const AppUser& user) {
    if (!hasRecoveryQuestion(user)) return false;
    // Only the typed answer is folded here, so the stored hash must have been made from folded
    // text too.
    return pinHashesEqual(
        hashPin(normalizeRecoveryAnswer(answer), user.recoveryAnswerSalt.value_or(QString())),
        user.recoveryAnswerHash.value_or(QString()));
}
