#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTimer>

#include "data/Errors.h"
#include "lookup/LookupCrypto.h"
#include "testkit/AwaitFuture.h"
#include "testkit/QtPrinters.h"

namespace {

using Json = nlohmann::ordered_json;

constexpr int derivationWaitMs = 120000;  // a bound for a loaded machine, not a pause

QByteArray hex(const char* text) {
    return QByteArray::fromHex(text);
}

Pbkdf2Params roundsOf(int iterations) {
    Pbkdf2Params params;
    params.iterations = iterations;
    return params;
}

// Published PBKDF2-HMAC-SHA-256 vectors (RFC 7914 section 11 and the widely used set for
// "password"/"salt"), first 32 bytes.
TEST(LookupCrypto, Pbkdf2MatchesPublishedVectors) {
    struct Vector {
        const char* password;
        const char* salt;
        int iterations;
        const char* derived;
    };
    const Vector vectors[] = {
        {"passwd", "salt", 1, "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"},
        {"password", "salt", 1, "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b"},
        {"password", "salt", 2, "ae4d0c95af6b46d32d0adff928f06dd02a303f8ef3c251dfd6e2d85a95474c43"},
        {"password", "salt", 4096,
         "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a"},
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
         "348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1"},
    };
    for (const Vector& v : vectors) {
        SCOPED_TRACE(v.iterations);
        const QByteArray expected = hex(v.derived);
        EXPECT_EQ(pbkdf2DeriveBlocking(roundsOf(v.iterations), v.salt, v.password), expected);
        // The pausing form gives the same bytes (4096 rounds pause twice on the way).
        EXPECT_EQ(
            awaitFuture(pbkdf2Derive(roundsOf(v.iterations), v.salt, v.password), derivationWaitMs),
            expected);
    }
}

// The pausing derivation gives the event loop its turns while it runs.
TEST(LookupCrypto, DerivationLetsTheEventLoopRun) {
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(0);
    QFuture<QString> id = deriveLookupId(QStringLiteral("ZR-ABCD-EFG-HJK"));
    EXPECT_FALSE(id.isFinished());  // the first run stops at the first pause
    awaitFuture(id, derivationWaitMs);
    EXPECT_GE(ticks, 4);  // 10,000 rounds pause four times
}

// Values computed outside the program (Python's hashlib and the cryptography package) with the
// program's fixed texts, so that a change of a text or of the scheme shows.
TEST(LookupCrypto, IdentifierKeyAndPayloadMatchIndependentValues) {
    const QString code = QStringLiteral("ZR-ABCD-EFG-HJK");
    EXPECT_EQ(deriveLookupIdBlocking(code),
              QStringLiteral("199f67543e1b131efed90d3f3f67d7f5dd126c9cc8114d68d484699aa0b93e33"));
    EXPECT_EQ(legacyLookupId(code),
              QStringLiteral("cba6b95c7feaa593bd4f356e1c2c49ccdd2bd0e00ecc7caa9272c1741d6d7668"));
    const QByteArray key = deriveLookupKeyBlocking(code);
    EXPECT_EQ(key, hex("250ad049966e3b50782aa8de385911e06850d8792125b2ff32f00874e29d2dd6"));

    const Json summary = Json::parse(R"({"c":"ZR-ABCD-EFG-HJK","n":"سيد"})");
    QByteArray nonce;
    for (char i = 0; i < 12; ++i) nonce.append(i);
    const QString expected = QStringLiteral(
        "AAECAwQFBgcICQoL.vQ0A6OmltkbIqSpQeI5zXO6c6rHDtz59HewVLoMwFFGRFgb3n0NJhfY7_7zl8fOBoQ69Ag");
    EXPECT_EQ(encryptLookupPayloadBlocking(code, summary, lookupDerivationTexts(), nonce),
              expected);
    EXPECT_EQ(openLookupPayload(key, expected), std::optional<Json>(summary));
}

TEST(LookupCrypto, FixedTextsHaveTheirForms) {
    const LookupDerivationTexts& t = lookupDerivationTexts();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[a-z-]{17}\\|$")).match(t.idPrefix).hasMatch());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[a-z0-9-]{25}$")).match(t.idSalt).hasMatch());
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^[a-z-]{18}\\|$")).match(t.keyPrefix).hasMatch());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[a-z0-9-]{22}$")).match(t.keySalt).hasMatch());
}

TEST(LookupCrypto, ThreeSpellingsOfOneCodeGiveOneIdentifierAndKey) {
    const QString spellings[] = {QStringLiteral("zr-abcd-efg-hjk"),
                                 QStringLiteral("ZR-ABCD-EFG-HJK"), QStringLiteral("ABCDEFGHJK")};
    const QRegularExpression hex64(QStringLiteral("^[0-9a-f]{64}$"));
    // Key and identifier derived together on this thread, advancing in turns at their pauses.
    QFuture<QByteArray> keys[3];
    QFuture<QString> ids[3];
    for (int i = 0; i < 3; ++i) {
        keys[i] = deriveLookupKey(spellings[i]);
        ids[i] = deriveLookupId(spellings[i]);
    }
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(spellings[i]);
        const QString id = awaitFuture(ids[i], derivationWaitMs);
        EXPECT_TRUE(hex64.match(id).hasMatch());
        EXPECT_EQ(id, deriveLookupIdBlocking(spellings[0]));
        EXPECT_EQ(legacyLookupId(spellings[i]), legacyLookupId(spellings[0]));
        EXPECT_TRUE(hex64.match(legacyLookupId(spellings[i])).hasMatch());
        const QByteArray key = awaitFuture(keys[i], derivationWaitMs);
        EXPECT_EQ(key.size(), 32);
        EXPECT_EQ(key, awaitFuture(keys[0], derivationWaitMs));
    }
    EXPECT_NE(deriveLookupIdBlocking(QStringLiteral("ZR-ABCD-EFG-HJM")),
              deriveLookupIdBlocking(spellings[0]));
}

TEST(LookupCrypto, OnlyEightCharacterCodesCarryALegacyIdentifier) {
    EXPECT_TRUE(hasLegacyLookupId(QStringLiteral("ZR-ABCD-EFGH")));
    EXPECT_TRUE(hasLegacyLookupId(QStringLiteral("abcdefgh")));
    EXPECT_FALSE(hasLegacyLookupId(QStringLiteral("ZR-ABCD-EFG-HJK")));
    EXPECT_FALSE(hasLegacyLookupId(QStringLiteral("ZR-1234")));
}

TEST(LookupCrypto, Base64UrlForms) {
    const QByteArray bytes("\xfb\xff\x01", 3);
    EXPECT_EQ(base64UrlNoPadding(bytes), QStringLiteral("-_8B"));
    EXPECT_EQ(base64UrlNoPadding(QByteArray("ab")), QStringLiteral("YWI"));
    EXPECT_EQ(base64UrlDecodePadded(QStringLiteral("YWI")), std::optional<QByteArray>("ab"));
    EXPECT_EQ(base64UrlDecodePadded(QStringLiteral("YWI=")), std::optional<QByteArray>("ab"));
    EXPECT_EQ(base64UrlDecodePadded(QStringLiteral("-_8B")), std::optional<QByteArray>(bytes));
    EXPECT_EQ(base64UrlDecodePadded(QStringLiteral("+/8B")), std::nullopt);  // not url-safe
    EXPECT_EQ(base64UrlDecodePadded(QStringLiteral("YW I")), std::nullopt);
    EXPECT_EQ(base64UrlDecodePadded(QStringLiteral("Y")), std::nullopt);
    EXPECT_EQ(bytesToHex(QByteArray("\x00\xab\x10", 3)), QStringLiteral("00ab10"));
}

class LookupPayloadCrypto : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        key_ = new QByteArray(deriveLookupKeyBlocking(code()));
        otherKey_ = new QByteArray(deriveLookupKeyBlocking(QStringLiteral("ZR-ABCD-EFG-HJM")));
    }
    static void TearDownTestSuite() {
        delete key_;
        delete otherKey_;
        key_ = otherKey_ = nullptr;
    }
    static QString code() { return QStringLiteral("ZR-ABCD-EFG-HJK"); }
    static const QByteArray& key() { return *key_; }
    static const QByteArray& otherKey() { return *otherKey_; }
    static Json summary() {
        return Json::parse(R"({"c":"ZR-ABCD-EFG-HJK","n":"أم كلثوم","r":125000,"s":[]})");
    }
    static QString sealed(const Json& value) {
        return sealLookupPayload(key(), value, QByteArray(12, '\x07'));
    }
    static QString sealedBytes(const QByteArray& plain) {
        const SealedBox box = sealWithKey(AesGcmSettings(), key(), QByteArray(12, '\x09'), plain);
        return base64UrlNoPadding(box.nonce) + u'.' + base64UrlNoPadding(box.ciphertext + box.tag);
    }
    static QFuture<QByteArray> readyFutureOf(const QByteArray& bytes) {
        QPromise<QByteArray> promise;
        promise.start();
        promise.addResult(bytes);
        promise.finish();
        return promise.future();
    }

  private:
    static inline QByteArray* key_ = nullptr;
    static inline QByteArray* otherKey_ = nullptr;
};

TEST_F(LookupPayloadCrypto, TextHasItsAlphabetAndEachEncryptionItsOwnNonce) {
    const QString a = awaitFuture(encryptLookupPayload(code(), summary()), derivationWaitMs);
    const QString b = encryptLookupPayloadBlocking(code(), summary());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Za-z0-9_-]{16}\\.[A-Za-z0-9_-]+$"))
                    .match(a)
                    .hasMatch())
        << a;
    EXPECT_NE(a, b);
    EXPECT_EQ(openLookupPayload(key(), a), std::optional<Json>(summary()));
    EXPECT_EQ(openLookupPayload(key(), b), std::optional<Json>(summary()));
    // Opened with the key still being derived, as customer mode does.
    EXPECT_EQ(awaitFuture(decryptLookupPayload(deriveLookupKey(QStringLiteral("abcdefghjk")), a),
                          derivationWaitMs),
              std::optional<Json>(summary()));
    // Trailing "=" on either part reads the same.
    const qsizetype dot = a.indexOf(u'.');
    QString data = a.mid(dot + 1);
    while (data.size() % 4 != 0) data += u'=';
    ASSERT_NE(data, a.mid(dot + 1));  // the summary is chosen so that its data needs padding
    EXPECT_EQ(openLookupPayload(key(), a.left(dot + 1) + data), std::optional<Json>(summary()));
}

TEST_F(LookupPayloadCrypto, OpeningABoxWithTheWrongKeyFailsItsFuture) {
    const SealedBox box = sealWithKey(AesGcmSettings(), key(), QByteArray(12, 'n'), "plain");
    EXPECT_EQ(awaitFuture(decryptWithLookupKey(AesGcmSettings(), box, readyFutureOf(key()))),
              QByteArray("plain"));
    EXPECT_THROW(
        awaitFuture(decryptWithLookupKey(AesGcmSettings(), box, readyFutureOf(otherKey()))),
        StateError);
}

TEST_F(LookupPayloadCrypto, RefusedTextsGiveNothing) {
    const QString good = sealed(summary());
    const qsizetype dot = good.indexOf(u'.');
    QString flipped = good;
    flipped[good.size() - 3] = flipped[good.size() - 3] == u'A' ? u'B' : u'A';
    QString flippedNonce = good;
    flippedNonce[1] = flippedNonce[1] == u'A' ? u'B' : u'A';
    const QString shortData = good.left(dot + 1) + base64UrlNoPadding(QByteArray(15, 'x'));
    struct Case {
        const char* what;
        QString text;
        const QByteArray* key;
    };
    const Case cases[] = {
        {"tampered ciphertext or tag", flipped, &key()},
        {"tampered nonce", flippedNonce, &key()},
        {"no dot", QString(good).remove(u'.'), &key()},
        {"data shorter than the tag", shortData, &key()},
        {"empty", QString(), &key()},
        {"only a dot", QStringLiteral("."), &key()},
        {"not base64url", good.left(dot) + QStringLiteral(".*&^%$#@!abcdefghijkl"), &key()},
        {"nonce of 8 bytes", base64UrlNoPadding(QByteArray(8, 'n')) + good.mid(dot), &key()},
        {"the key of another code", good, &otherKey()},
        {"a JSON array", sealed(Json::array({1, 2, 3})), &key()},
        {"a JSON text", sealed(Json("ZR-ABCD-EFG-HJK")), &key()},
        {"not UTF-8", sealedBytes(QByteArray("{\"n\":\"\xff\xfe\"}")), &key()},
        {"not JSON", sealedBytes(QByteArray("{\"n\":")), &key()},
        {"oversize", good + QString(lookupPayloadMaxLength, u'A'), &key()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(openLookupPayload(*c.key, c.text), std::nullopt);
    }
    // The asynchronous form refuses the same, also before the key is there.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(awaitFuture(decryptLookupPayload(readyFutureOf(*c.key), c.text)), std::nullopt);
    }
}

}  // namespace
