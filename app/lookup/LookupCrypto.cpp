/*
 * Turns a lookup code into two independent PBKDF2 values, an identifier and an AES-256-GCM key,
 * and uses the key to seal a JSON summary into text or to open it again. A non-blocking derivation
 * starts in pbkdf2Derive, where a Pbkdf2Run holds the arithmetic and a Pbkdf2Stepper resumes it
 * from a timer until its future is filled; conversions, sealing and opening hang on that future as
 * synchronous continuations. The blocking forms compute the same bytes in one OpenSSL call.
 * Sealing reports errors by throwing or through the future, while opening a payload text turns
 * them into an empty result.
 */
#include "lookup/LookupCrypto.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QPromise>
#include <QThread>
#include <QTimer>
#include <array>
#include <exception>
#include <memory>

#include "data/Errors.h"
#include "lookup/LookupCode.h"
#include "lookup/LookupContract.h"

namespace {

// Domain-separation constants (see the header): public, the same on both sides of the portal.
// Changing one re-files every summary under new identifiers and keys.
constexpr char idPrefixText[] = "pellomar-lookup-i|";
constexpr char idSaltText[] = "pellomar-lookup-id-2024v2";
constexpr char keyPrefixText[] = "pellomar-payload-k|";
constexpr char keySaltText[] = "pellomar-payload-2024k";
// sizeof counts the closing NUL, hence the "- 1". The check stops the build when an edit changes a
// text's length, but an edit that keeps the length still compiles and changes the derived values.
static_assert(sizeof(idPrefixText) - 1 == 18 && sizeof(idSaltText) - 1 == 25);
static_assert(sizeof(keyPrefixText) - 1 == 19 && sizeof(keySaltText) - 1 == 22);

constexpr int sha256Size = 32;

// Being noreturn, it can end any failure branch. On the asynchronous path the StateError is caught
// and stored in the future; on the blocking path it reaches the caller.
[[noreturn]] void cryptoUnavailable(const char* what) {
    throw StateError(QStringLiteral("OpenSSL failed: %1").arg(QLatin1String(what)));
}

using MacHandle = std::unique_ptr<EVP_MAC, decltype(&EVP_MAC_free)>;
using MacContext = std::unique_ptr<EVP_MAC_CTX, decltype(&EVP_MAC_CTX_free)>;
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// The pointer borrows the array's storage, so the array must stay alive and unmodified during the
// OpenSSL call. For EVP_MAC_init the non-null result matters: a null key there means "keep the
// current key", not "use an empty one".
const unsigned char* bytePointer(const QByteArray& bytes) {
    // An empty key or salt is valid; OpenSSL wants a non-null pointer for it.
    static const unsigned char none = 0;
    return bytes.isEmpty() ? &none : reinterpret_cast<const unsigned char*>(bytes.constData());
}

// One PBKDF2 derivation of one block, advanced in runs of rounds between two pauses.
class Pbkdf2Run {
  public:
    // Does round 0 at once: U1 is the HMAC of the salt followed by the block number, keyed with
    // the password. It leaves last_ and total_ both equal to U1, so with iterations = 1 the result
    // is already complete and advance() has nothing to do.
    Pbkdf2Run(const Pbkdf2Params& params, const QByteArray& salt, const QByteArray& password)
        : params_(params),
          mac_(EVP_MAC_fetch(nullptr, "HMAC", nullptr), &EVP_MAC_free),
          context_(nullptr, &EVP_MAC_CTX_free) {
        // Just one 32-byte block is computed, so any other output size or MAC has to be refused
        // here, as must a count below 1, for which PBKDF2 has no result.
        if (params.mac != MacAlgorithm::hmacSha256 || params.bits != 256 || params.iterations < 1)
            throw StateError(QStringLiteral("PBKDF2: only one HMAC-SHA-256 block is derived"));
        if (!mac_) cryptoUnavailable("HMAC");
        context_.reset(EVP_MAC_CTX_new(mac_.get()));
        if (!context_) cryptoUnavailable("HMAC context");
        // A writable array because the OSSL_PARAM constructor takes a non-const char pointer; the
        // size 0 passed with it tells OpenSSL to measure the string itself.
        char digestName[] = "SHA256";
        const OSSL_PARAM macParams[] = {
            OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digestName, 0),
            OSSL_PARAM_construct_end()};
        if (EVP_MAC_init(context_.get(), bytePointer(password),
                         static_cast<std::size_t>(password.size()), macParams) != 1)
            cryptoUnavailable("HMAC key");
        QByteArray first = salt;
        // The explicit length 4 is needed: the bytes start with zeros, and a constructor that
        // looks for the terminator would yield an empty array and so drop the block number.
        first.append(QByteArray("\x00\x00\x00\x01", 4));  // block number 1, big-endian
        mac(bytePointer(first), static_cast<std::size_t>(first.size()));
        total_ = last_;
    }
    // total_ ends up as the derived bytes, which may be a payload key. OPENSSL_cleanse is used
    // because a compiler may drop a plain memset on memory that is about to be released.
    ~Pbkdf2Run() {
        OPENSSL_cleanse(last_.data(), last_.size());
        OPENSSL_cleanse(total_.data(), total_.size());
    }
    Pbkdf2Run(const Pbkdf2Run&) = delete;
    Pbkdf2Run& operator=(const Pbkdf2Run&) = delete;

    // Runs the rounds up to the next pause; true when the derivation is complete.
    bool advance() {
        // next_ survives between calls, so each call resumes where the last one paused. With
        // 10,000 iterations and pauseEvery 2000, the first call does rounds 1 to 1999 and returns
        // with next_ = 2000; further pauses come at 4000, 6000 and 8000, and the fifth call
        // finishes.
        while (next_ < params_.iterations) {
            // mac() overwrites last_ with the new value, so the previous one is fed in from a
            // copy, which is wiped as soon as it has been used.
            std::array<unsigned char, sha256Size> previous = last_;
            mac(previous.data(), previous.size());
            OPENSSL_cleanse(previous.data(), previous.size());
            // PBKDF2's block is the XOR of all the U values, so each round must be folded in
            // before the next one replaces last_.
            for (int i = 0; i < sha256Size; ++i) total_[i] ^= last_[i];
            ++next_;
            // A pauseEvery of 0 or less means no pauses, and testing it first also keeps the
            // modulo from dividing by zero. The last condition avoids a useless pause once all
            // rounds are done.
            if (params_.pauseEvery > 0 && next_ % params_.pauseEvery == 0 &&
                next_ < params_.iterations)
                return false;
        }
        return true;
    }
    QByteArray result() const {
        return QByteArray(reinterpret_cast<const char*>(total_.data()), sha256Size);
    }

  private:
    // Computes one HMAC into last_. The init call starts a new message on the same context, which
    // spares setting up the key for every round; it relies on the constructor having set the key
    // and digest first.
    void mac(const unsigned char* data, std::size_t size) {
        std::size_t written = 0;
        // A null key keeps the key of the first init.
        const bool ok = EVP_MAC_init(context_.get(), nullptr, 0, nullptr) == 1 &&
                        EVP_MAC_update(context_.get(), data, size) == 1 &&
                        EVP_MAC_final(context_.get(), last_.data(), &written, last_.size()) == 1 &&
                        written == sha256Size;
        if (!ok) cryptoUnavailable("HMAC round");
    }

    Pbkdf2Params params_;
    MacHandle mac_;
    MacContext context_;
    // The U value of the latest round, which is the input of the next one.
    std::array<unsigned char, sha256Size> last_{};
    // The XOR of all U values so far; it is the derived block only once advance() has returned
    // true.
    std::array<unsigned char, sha256Size> total_{};
    int next_ = 1;  // the number of the next round (round 0 is U1)
};

// Drives one derivation on the thread that started it, pausing on its event loop. It belongs
// to the application object on the main thread, so a run cut short by the end of the program
// is freed with it (its future then reads as cancelled).
class Pbkdf2Stepper final : public QObject {
  public:
    // The parent is set only on the application's own thread, because a QObject and its parent
    // must live in the same thread. On another thread the stepper has no owner and is freed only
    // by the deleteLater() at the end of step(), so that thread needs a running event loop.
    Pbkdf2Stepper(std::unique_ptr<Pbkdf2Run> run, std::chrono::milliseconds pause)
        : run_(std::move(run)), pause_(pause) {
        QCoreApplication* app = QCoreApplication::instance();
        if (app && app->thread() == QThread::currentThread()) setParent(app);
        promise_.start();
    }
    QFuture<QByteArray> future() { return promise_.future(); }

    // Runs one stretch of rounds, then either schedules itself again or completes the promise.
    // Failures go into the promise, since an exception must not escape from a timer callback into
    // Qt's event loop.
    void step() {
        try {
            if (!run_->advance()) {
                // Passing this as the context object drops the pending call if the stepper is
                // destroyed during the pause, so the lambda cannot run on a dead object.
                QTimer::singleShot(pause_, this, [this] { step(); });
                return;
            }
            promise_.addResult(run_->result());
        } catch (...) {
            promise_.setException(std::current_exception());
        }
        // Reached after success and failure alike, as waiters need a finished future in both
        // cases. Synchronous continuations already attached run inside this call.
        promise_.finish();
        // Releasing the run here wipes its buffers now instead of when the event loop gets round
        // to deleting the stepper. The deletion itself is deferred because this method is still
        // executing on the object.
        run_.reset();
        deleteLater();
    }

  private:
    std::unique_ptr<Pbkdf2Run> run_;
    std::chrono::milliseconds pause_;
    QPromise<QByteArray> promise_;
};

// Gives an error found before any stepper exists the same shape as one found during the rounds, so
// callers handle failures in one place, the future.
template <class T>
QFuture<T> failedFuture(std::exception_ptr failure) {
    QPromise<T> promise;
    promise.start();
    promise.setException(failure);
    promise.finish();
    return promise.future();
}

// Wraps a value that is known at once in a finished future, so that a caller attaches
// continuations the same way as to a pending one.
template <class T>
QFuture<T> readyFuture(T value) {
    QPromise<T> promise;
    promise.start();
    promise.addResult(std::move(value));
    promise.finish();
    return promise.future();
}

// The asynchronous, blocking and legacy identifiers all take their input from here, which keeps
// them in step for one code.
QByteArray idPassword(const QString& code, const LookupDerivationTexts& texts) {
    return (texts.idPrefix + lookupHashInput(code)).toUtf8();
}

// Differs from idPassword only in the prefix. Together with the other salt and round count this
// keeps the key unrelated to the identifier, although both come from the same code.
QByteArray keyPassword(const QString& code, const LookupDerivationTexts& texts) {
    return (texts.keyPrefix + lookupHashInput(code)).toUtf8();
}

// Sets just the round count; the MAC, the output size and the pauses keep the defaults of
// Pbkdf2Params.
Pbkdf2Params paramsOf(int iterations) {
    Pbkdf2Params params;
    params.iterations = iterations;
    return params;
}

const AesGcmSettings& lookupGcm() {
    static const AesGcmSettings settings;
    return settings;
}

// The nonce and the sealed data of an encrypted payload text, before any key is needed.
std::optional<SealedBox> splitLookupPayload(const QString& text) {
    // The length is checked before anything is decoded, so an oversized text costs no decoding
    // work or memory.
    if (text.size() > lookupPayloadMaxLength) return std::nullopt;
    // Splits at the first dot. A second dot would fall into the data part, where the base64url
    // check refuses it.
    const qsizetype dot = text.indexOf(u'.');
    if (dot < 0) return std::nullopt;
    const std::optional<QByteArray> nonce = base64UrlDecodePadded(text.left(dot));
    const std::optional<QByteArray> data = base64UrlDecodePadded(text.mid(dot + 1));
    const AesGcmSettings& gcm = lookupGcm();
    // Data of exactly tagBytes passes and gives an empty ciphertext; anything shorter could not
    // hold a tag, and the left() below would get a negative length.
    if (!nonce || !data || nonce->size() != gcm.nonceBytes || data->size() < gcm.tagBytes)
        return std::nullopt;
    SealedBox box;
    box.nonce = *nonce;
    // The tag is the tail of the data: 21 decoded bytes give 5 bytes of ciphertext and the 16-byte
    // tag.
    box.ciphertext = data->left(data->size() - gcm.tagBytes);
    box.tag = data->right(gcm.tagBytes);
    return box;
}

// The key of a code is the same each time, so every sealing needs a new nonce: repeating one under
// the same key breaks both the secrecy and the authentication of GCM.
QByteArray freshNonce() {
    QByteArray nonce(lookupGcm().nonceBytes, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(nonce.data()), nonce.size()) != 1)
        cryptoUnavailable("random nonce");
    return nonce;
}

}  // namespace

const LookupDerivationTexts& lookupDerivationTexts() {
    static const LookupDerivationTexts texts{
        QString::fromLatin1(idPrefixText), QString::fromLatin1(idSaltText),
        QString::fromLatin1(keyPrefixText), QString::fromLatin1(keySaltText)};
    return texts;
}

Pbkdf2Params lookupIdParams() {
    return paramsOf(lookupIdIterations);
}

// At the default pause setting these rounds are interrupted 49 times, against four times for the
// identifier.
Pbkdf2Params lookupKeyParams() {
    return paramsOf(lookupKeyIterations);
}

// The first stretch of rounds runs before this returns, so with up to 2000 iterations at the
// default setting the future is already finished. Longer derivations need the calling thread's
// event loop to go on.
QFuture<QByteArray> pbkdf2Derive(const Pbkdf2Params& params, const QByteArray& salt,
                                 const QByteArray& password) {
    std::unique_ptr<Pbkdf2Run> run;
    try {
        run = std::make_unique<Pbkdf2Run>(params, salt, password);
    } catch (...) {
        return failedFuture<QByteArray>(std::current_exception());
    }
    // No owner is kept here: the stepper deletes itself after its last step, or goes with the
    // application object. The future shares the promise's state and outlives it.
    auto* stepper = new Pbkdf2Stepper(std::move(run), params.pauseLength);
    QFuture<QByteArray> future = stepper->future();
    stepper->step();
    return future;
}

QByteArray pbkdf2DeriveBlocking(const Pbkdf2Params& params, const QByteArray& salt,
                                const QByteArray& password) {
    // Same limits as in Pbkdf2Run, so both forms refuse the same parameters; here the error is
    // thrown directly. The pause settings are ignored.
    if (params.mac != MacAlgorithm::hmacSha256 || params.bits != 256 || params.iterations < 1)
        throw StateError(QStringLiteral("PBKDF2: only one HMAC-SHA-256 block is derived"));
    // Without pauses OpenSSL's own loop does the same rounds, more than twice as fast as one
    // MAC call a round.
    QByteArray out(sha256Size, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(password.constData(), static_cast<int>(password.size()),
                          bytePointer(salt), static_cast<int>(salt.size()), params.iterations,
                          EVP_sha256(), sha256Size,
                          reinterpret_cast<unsigned char*>(out.data())) != 1)
        cryptoUnavailable("PBKDF2");
    return out;
}

QString bytesToHex(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex());
}

QString base64UrlNoPadding(const QByteArray& bytes) {
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

std::optional<QByteArray> base64UrlDecodePadded(const QString& text) {
    // Checked on the UTF-16 text, because toLatin1() below would replace characters outside
    // Latin-1. "=" is allowed, so text that already carries its padding is read too.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') ||
                        (u >= '0' && u <= '9') || u == '-' || u == '_' || u == '=';
        if (!ok) return std::nullopt;
    }
    // The decoder works on groups of four: 22 characters, the unpadded form of 16 bytes, get two
    // "=" to make 24.
    QByteArray padded = text.toLatin1();
    while (padded.size() % 4 != 0) padded.append('=');
    auto decoded = QByteArray::fromBase64Encoding(
        padded, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    return *decoded;
}

// A failed derivation skips the hex conversion and passes its exception on to the returned future.
QFuture<QString> deriveLookupId(const QString& code, const LookupDerivationTexts& texts) {
    return pbkdf2Derive(lookupIdParams(), texts.idSalt.toUtf8(), idPassword(code, texts))
        .then(QtFuture::Launch::Sync, [](const QByteArray& bytes) { return bytesToHex(bytes); });
}

QString deriveLookupIdBlocking(const QString& code, const LookupDerivationTexts& texts) {
    return bytesToHex(
        pbkdf2DeriveBlocking(lookupIdParams(), texts.idSalt.toUtf8(), idPassword(code, texts)));
}

QString legacyLookupId(const QString& code, const LookupDerivationTexts& texts) {
    return bytesToHex(
        QCryptographicHash::hash(idPassword(code, texts), QCryptographicHash::Sha256));
}

// The normalized form is counted with its separators: 3 for "ZR-", 4, 1 for the hyphen and 4 make
// 12.
bool hasLegacyLookupId(const QString& code) {
    // "ZR-" and two groups of four.
    return normalizeLookupCode(code).size() == 12;
}

QFuture<QByteArray> deriveLookupKey(const QString& code, const LookupDerivationTexts& texts) {
    return pbkdf2Derive(lookupKeyParams(), texts.keySalt.toUtf8(), keyPassword(code, texts));
}

QByteArray deriveLookupKeyBlocking(const QString& code, const LookupDerivationTexts& texts) {
    return pbkdf2DeriveBlocking(lookupKeyParams(), texts.keySalt.toUtf8(),
                                keyPassword(code, texts));
}

SealedBox sealWithKey(const AesGcmSettings& settings, const QByteArray& key,
                      const QByteArray& nonce, const QByteArray& plain) {
    // The cipher below is fixed to AES-256-GCM, so settings with another key or tag size are
    // refused, not adapted to. OpenSSL gets bare pointers to key and nonce and would read past a
    // shorter array.
    if (settings.keyBytes != 32 || key.size() != settings.keyBytes ||
        nonce.size() != settings.nonceBytes || settings.tagBytes != 16)
        throw StateError(QStringLiteral("AES-256-GCM: wrong key or nonce length"));
    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!context) cryptoUnavailable("cipher context");
    SealedBox box;
    box.nonce = nonce;
    box.ciphertext.resize(plain.size());
    box.tag.resize(settings.tagBytes);
    int written = 0;
    int last = 0;
    // The order matters: the cipher is chosen first, the nonce length is set before the nonce
    // itself is loaded, and the tag can be read only after the final call. The first failing step
    // skips the rest.
    const bool ok =
        EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, nonce.size(), nullptr) == 1 &&
        EVP_EncryptInit_ex(context.get(), nullptr, nullptr, bytePointer(key), bytePointer(nonce)) ==
            1 &&
        EVP_EncryptUpdate(context.get(), reinterpret_cast<unsigned char*>(box.ciphertext.data()),
                          &written, bytePointer(plain), plain.size()) == 1 &&
        EVP_EncryptFinal_ex(context.get(),
                            reinterpret_cast<unsigned char*>(box.ciphertext.data()) + written,
                            &last) == 1 &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, settings.tagBytes,
                            box.tag.data()) == 1;
    if (!ok) cryptoUnavailable("AES-256-GCM encryption");
    // GCM adds no padding, so the ciphertext is as long as the plain text: 5 bytes in, 5 bytes
    // out, with the tag kept apart.
    box.ciphertext.resize(written + last);
    return box;
}

// Unlike sealWithKey it does not throw StateError for wrong lengths or OpenSSL failures; they give
// none, just like a wrong key.
std::optional<QByteArray> openWithKey(const AesGcmSettings& settings, const SealedBox& box,
                                      const QByteArray& key) {
    if (settings.keyBytes != 32 || key.size() != settings.keyBytes ||
        box.nonce.size() != settings.nonceBytes || box.tag.size() != settings.tagBytes)
        return std::nullopt;
    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!context) return std::nullopt;
    QByteArray plain(box.ciphertext.size(), Qt::Uninitialized);
    QByteArray tag = box.tag;  // OpenSSL takes the expected tag through a non-const pointer
    int written = 0;
    int last = 0;
    // The decrypted bytes are unverified until the final call has compared the tag, which
    // therefore has to be set before it. Nothing from plain may be used earlier.
    const bool ok =
        EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, box.nonce.size(), nullptr) ==
            1 &&
        EVP_DecryptInit_ex(context.get(), nullptr, nullptr, bytePointer(key),
                           bytePointer(box.nonce)) == 1 &&
        EVP_DecryptUpdate(context.get(), reinterpret_cast<unsigned char*>(plain.data()), &written,
                          bytePointer(box.ciphertext), box.ciphertext.size()) == 1 &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, tag.size(), tag.data()) == 1 &&
        EVP_DecryptFinal_ex(context.get(), reinterpret_cast<unsigned char*>(plain.data()) + written,
                            &last) == 1;
    if (!ok) {
        // plain may already hold decrypted but unauthenticated bytes, so they are wiped before the
        // buffer is released.
        OPENSSL_cleanse(plain.data(), static_cast<std::size_t>(plain.size()));
        return std::nullopt;
    }
    plain.resize(written + last);
    return plain;
}

// The continuation may run after this function has returned, so it holds its own copies of the
// settings and the box. If the key fails to derive, it is skipped and that error passes through.
QFuture<QByteArray> decryptWithLookupKey(const AesGcmSettings& settings, const SealedBox& box,
                                         QFuture<QByteArray> pendingKey) {
    return pendingKey.then(QtFuture::Launch::Sync, [settings, box](const QByteArray& key) {
        std::optional<QByteArray> plain = openWithKey(settings, box, key);
        if (!plain) throw StateError(QStringLiteral("AES-256-GCM: the tag does not match"));
        return *plain;
    });
}

QString sealLookupPayload(const QByteArray& key, const nlohmann::ordered_json& summary,
                          const QByteArray& nonce) {
    // dump() throws when a string in the summary is not valid UTF-8, so such a summary is never
    // sealed.
    const std::string json = summary.dump();
    const SealedBox box = sealWithKey(lookupGcm(), key, nonce,
                                      QByteArray(json.data(), static_cast<qsizetype>(json.size())));
    // A 100-byte JSON text gives 16 characters for the nonce, the dot, and 155 for the 116 bytes
    // of ciphertext and tag, 172 in all.
    return base64UrlNoPadding(box.nonce) + u'.' + base64UrlNoPadding(box.ciphertext + box.tag);
}

// Goes from cheap to costly checks: the shape of the text, then the tag, and only authenticated
// bytes reach the JSON parser.
std::optional<nlohmann::ordered_json> openLookupPayload(const QByteArray& key,
                                                        const QString& text) {
    const std::optional<SealedBox> box = splitLookupPayload(text);
    if (!box) return std::nullopt;
    const std::optional<QByteArray> plain = openWithKey(lookupGcm(), *box, key);
    if (!plain) return std::nullopt;
    return parseLookupJsonObject(*plain);
}

QFuture<QString> encryptLookupPayload(const QString& code, const nlohmann::ordered_json& summary,
                                      const LookupDerivationTexts& texts) {
    // The summary is captured by copy because the key may be ready long after the caller has moved
    // on. The nonce is drawn inside the continuation, so a failing random source also ends up in
    // the future.
    return deriveLookupKey(code, texts)
        .then(QtFuture::Launch::Sync, [summary](const QByteArray& key) {
            return sealLookupPayload(key, summary, freshNonce());
        });
}

QString encryptLookupPayloadBlocking(const QString& code, const nlohmann::ordered_json& summary,
                                     const LookupDerivationTexts& texts) {
    return encryptLookupPayloadBlocking(code, summary, texts, freshNonce());
}

// The caller must not use a nonce twice for one code. Its length is checked only in sealWithKey,
// after the key's full derivation has run.
QString encryptLookupPayloadBlocking(const QString& code, const nlohmann::ordered_json& summary,
                                     const LookupDerivationTexts& texts, const QByteArray& nonce) {
    return sealLookupPayload(deriveLookupKeyBlocking(code, texts), summary, nonce);
}

QFuture<std::optional<nlohmann::ordered_json>> decryptLookupPayload(QFuture<QByteArray> pendingKey,
                                                                    const QString& text) {
    using Summary = std::optional<nlohmann::ordered_json>;
    // The text is split before the key is awaited, so a malformed one is answered at once with a
    // finished future.
    const std::optional<SealedBox> box = splitLookupPayload(text);
    if (!box) return readyFuture<Summary>(std::nullopt);
    // Both handlers at the end of this chain are needed: onFailed covers a wrong tag or a failed
    // derivation, onCanceled a derivation cut short when its stepper was destroyed. The caller
    // sees none in each case and cannot tell them apart.
    return decryptWithLookupKey(lookupGcm(), *box, std::move(pendingKey))
        .then(QtFuture::Launch::Sync,
              [](const QByteArray& plain) -> Summary { return parseLookupJsonObject(plain); })
        .onFailed([]() -> Summary { return std::nullopt; })
        .onCanceled([]() -> Summary { return std::nullopt; });
}
