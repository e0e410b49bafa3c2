#pragma once

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>

// What the lookup server is given instead of a code and a summary. From the code alone both
// the shop and the customer derive the lookup identifier (under which the server files the
// summary) and the payload key (AES-256-GCM, never stored or sent): PBKDF2-HMAC-SHA-256 over a
// fixed prefix and the code's hash input (lookupHashInput), with a fixed salt. So every way of
// typing one code gives one identifier and one key, and the server holds only identifiers and
// ciphertext.
//
// The slow derivation pauses 1 ms every 2000 rounds on the calling thread's event loop, so a
// screen that derives on the UI thread keeps drawing; the ...Blocking forms give the same
// bytes straight through, for a background worker (which must not be the UI thread).

// The four fixed texts of the derivation. They are domain-separation constants, not secrets:
// they keep these derivations apart from any other use of PBKDF2 over the same code, and both
// sides of the portal (and anyone reading the program) know them. What protects a summary is
// the code, which only the shop and its customer hold.
struct LookupDerivationTexts {
    QString idPrefix;   // lower-case letters and "-", ending with "|"
    QString idSalt;     // lower-case letters, digits and "-"
    QString keyPrefix;  // lower-case letters and "-", ending with "|"
    QString keySalt;    // lower-case letters, digits and "-"
};
// The texts compiled into the program, the same in publishing and customer mode.
const LookupDerivationTexts& lookupDerivationTexts();

enum class MacAlgorithm { hmacSha256 };

// One derivation's parameters; each call builds its own.
struct Pbkdf2Params {
    MacAlgorithm mac = MacAlgorithm::hmacSha256;
    int iterations = 1;
    int bits = 256;  // always one SHA-256 block
    int pauseEvery = 2000;
    std::chrono::milliseconds pauseLength{1};
};

inline constexpr int lookupIdIterations = 10000;
inline constexpr int lookupKeyIterations = 100000;
Pbkdf2Params lookupIdParams();
Pbkdf2Params lookupKeyParams();

// PBKDF2 (RFC 8018) with HMAC-SHA-256, 32 bytes. The asynchronous form runs on the calling
// thread and pauses there before every round whose number is a multiple of pauseEvery; it
// fails (a StateError in the future) only when OpenSSL cannot compute the MAC.
QFuture<QByteArray> pbkdf2Derive(const Pbkdf2Params& params, const QByteArray& salt,
                                 const QByteArray& password);
QByteArray pbkdf2DeriveBlocking(const Pbkdf2Params& params, const QByteArray& salt,
                                const QByteArray& password);

// Lower-case hexadecimal, two digits a byte.
QString bytesToHex(const QByteArray& bytes);
// Base64url (RFC 4648, URL-safe alphabet) with every "=" removed.
QString base64UrlNoPadding(const QByteArray& bytes);
// The text padded with "=" to a multiple of 4, then decoded; none when it is no base64url.
std::optional<QByteArray> base64UrlDecodePadded(const QString& text);

// The lookup identifier: 64 lower-case hexadecimal digits (10,000 rounds).
QFuture<QString> deriveLookupId(const QString& code,
                                const LookupDerivationTexts& texts = lookupDerivationTexts());
QString deriveLookupIdBlocking(const QString& code,
                               const LookupDerivationTexts& texts = lookupDerivationTexts());
// The identifier of the earlier scheme, still asked for: SHA-256 of the identifier prefix and
// the hash input, no salt, no rounds. Only codes of an 8-character body were ever filed under it.
QString legacyLookupId(const QString& code,
                       const LookupDerivationTexts& texts = lookupDerivationTexts());
// True for a code whose body has 8 characters, the only ones that carry a legacy identifier.
bool hasLegacyLookupId(const QString& code);
// The 32-byte payload key (100,000 rounds).
QFuture<QByteArray> deriveLookupKey(const QString& code,
                                    const LookupDerivationTexts& texts = lookupDerivationTexts());
QByteArray deriveLookupKeyBlocking(const QString& code,
                                   const LookupDerivationTexts& texts = lookupDerivationTexts());

struct AesGcmSettings {
    int keyBytes = 32;
    int nonceBytes = 12;
    int tagBytes = 16;
};
// What AES-GCM seals: the nonce, the ciphertext and the authentication tag.
struct SealedBox {
    QByteArray nonce;
    QByteArray ciphertext;
    QByteArray tag;
};

// Seals the bytes with the key and nonce (no associated data); throws a StateError on a key or
// nonce of the wrong length.
SealedBox sealWithKey(const AesGcmSettings& settings, const QByteArray& key,
                      const QByteArray& nonce, const QByteArray& plain);
// The plain bytes, or none when the box does not open under the key (a wrong tag included).
std::optional<QByteArray> openWithKey(const AesGcmSettings& settings, const SealedBox& box,
                                      const QByteArray& key);
// Awaits the key and opens the box; the future fails with a StateError when it does not open.
QFuture<QByteArray> decryptWithLookupKey(const AesGcmSettings& settings, const SealedBox& box,
                                         QFuture<QByteArray> pendingKey);

// The longest encrypted payload text read; a summary is a few kilobytes.
inline constexpr qsizetype lookupPayloadMaxLength = 1 << 20;

// The encrypted payload text: base64url without padding of the 12-byte nonce, ".", and of the
// ciphertext followed by the 16-byte tag. The plain text is the summary's JSON in UTF-8.
QString sealLookupPayload(const QByteArray& key, const nlohmann::ordered_json& summary,
                          const QByteArray& nonce);
// The summary map, or none for a text without ".", parts that are no base64url, a nonce of
// another length, data shorter than the tag, a tag that does not match, plain bytes that are no
// UTF-8 JSON object, or a text above lookupPayloadMaxLength. Never throws.
std::optional<nlohmann::ordered_json> openLookupPayload(const QByteArray& key, const QString& text);

// The key of the code, then a fresh nonce from the secure random source.
QFuture<QString> encryptLookupPayload(const QString& code, const nlohmann::ordered_json& summary,
                                      const LookupDerivationTexts& texts = lookupDerivationTexts());
QString encryptLookupPayloadBlocking(const QString& code, const nlohmann::ordered_json& summary,
                                     const LookupDerivationTexts& texts = lookupDerivationTexts());
// The same with a given nonce (12 bytes), so that independently computed texts can be checked.
QString encryptLookupPayloadBlocking(const QString& code, const nlohmann::ordered_json& summary,
                                     const LookupDerivationTexts& texts, const QByteArray& nonce);
// Awaits the key still being derived and opens the text with it; the future's value is none
// for everything openLookupPayload refuses and for a key that failed to derive.
QFuture<std::optional<nlohmann::ordered_json>> decryptLookupPayload(QFuture<QByteArray> pendingKey,
                                                                    const QString& text);
