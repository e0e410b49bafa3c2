/*
 * Checks how PINs and recovery answers are turned into salted hashes and compared again. A salt is
 * drawn from the platform's random source, the secret is hashed with it, and a later attempt is
 * hashed with the same salt and compared with the stored text. Recovery answers pass through a
 * normalising step before hashing, so different spellings of one answer meet in the same hash.
 * Tests that install the fake random source put the system one back with Platform::reset(), as the
 * source is shared by the whole process.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/Platform.h"
#include "security/PinHash.h"
#include "testkit/Fakes.h"

// Expected values computed with Python's hmac and base64 modules, not with this code:
//   key = salt.encode(); d = hmac.new(key, (salt + "|" + secret).encode(), sha256).digest()
//   59,999 times: d = hmac.new(key, d, sha256).digest(); base64.urlsafe_b64encode(d)
namespace {

const QString salt0 = QStringLiteral("AAECAwQFBgcICQoLDA0ODw==");  // bytes 0..15

struct KnownAnswer {
    const char* secret;
    const char* salt;
    const char* hash;
};

// These answers pin the stored format: if one stops matching, hashes already saved with users no
// longer verify. The rows cover a leading-zero PIN, a salt with the URL-safe characters, a secret
// beyond ASCII, which goes in as UTF-8, and an empty secret, which still gets a hash.
const KnownAnswer knownAnswers[] = {
    {"1234", "AAECAwQFBgcICQoLDA0ODw==", "3ySSg2F9ouySo7mJRWOabmCwguO8BWQ4CuqLU5Oz8Es="},
    {"0000", "AAECAwQFBgcICQoLDA0ODw==", "uHjaq7s-HHcpFEw6HBoINdEdIS64i3gVHWgAiXjMiD8="},
    {"9876", "-_-_-_-_-_-_-_-_-_-__g==", "4NkYJGpT4E_pS2Csso5h0bPjZleBlwsrQiBN5VqvQVw="},
    {"اسم امي", "AAECAwQFBgcICQoLDA0ODw==", "UVykiEryUCDTie-OrIvAVJSuyZMprrWum8oexkVbv38="},
    {"", "AAECAwQFBgcICQoLDA0ODw==", "UUCFKA8qBz837QQ1xvL8MecF34eKHDd6KvfBx4dD5Xc="},
};

}  // namespace

TEST(HashPin, MatchesAnIndependentImplementation) {
    for (const auto& k : knownAnswers) {
        SCOPED_TRACE(k.secret);
        const QString hash = hashPin(QString::fromUtf8(k.secret), QString::fromUtf8(k.salt));
        EXPECT_EQ(hash, QString::fromUtf8(k.hash));
        // SHA-256 gives 32 bytes; base64 writes them as 43 characters and one padding sign, 44 in
        // all.
        EXPECT_EQ(hash.size(), 44);
        EXPECT_TRUE(hash.endsWith(QLatin1Char('=')));
    }
}

TEST(HashPin, KeyIsTheSaltTextNotItsDecodedBytes) {
    // The same chain keyed with the 16 decoded bytes gives this, which must not come out.
    const QString keyedWithBytes = QStringLiteral("KyPKUk0TgN4u7lBlY9Bg1w8hZmaFlSwVGXmCiB9oJus=");
    // One round alone gives this, so all 60,000 rounds must run.
    const QString oneRound = QStringLiteral("mzH3MgimpySTMB4QpNAIzXLuirAGp0hxjanRnWJO1XU=");
    const QString hash = hashPin(QStringLiteral("1234"), salt0);
    EXPECT_NE(hash, keyedWithBytes);
    EXPECT_NE(hash, oneRound);
    EXPECT_EQ(hash, QStringLiteral("3ySSg2F9ouySo7mJRWOabmCwguO8BWQ4CuqLU5Oz8Es="));
}

TEST(HashPin, SameInputsSameHashOtherSaltOtherHash) {
    EXPECT_EQ(hashPin(QStringLiteral("4321"), salt0), hashPin(QStringLiteral("4321"), salt0));
    // The other salt differs just in its first byte, 1 instead of 0.
    EXPECT_NE(hashPin(QStringLiteral("4321"), salt0),
              hashPin(QStringLiteral("4321"), QStringLiteral("AQECAwQFBgcICQoLDA0ODw==")));
}

TEST(NewPinSalt, SixteenRandomBytesAsPaddedBase64Url) {
    auto random = std::make_shared<FakeSecureRandom>();
    // The fake makes the salt predictable, so its exact text can be compared.
    Platform::setSecureRandom(random);
    EXPECT_EQ(newPinSalt(), salt0);  // the fake gives 0, 1, 2, ...
    // The bytes are picked to reach the two characters in which the URL-safe alphabet differs. fb
    // ff bf splits into the six-bit values 62, 63, 62, 63, written "-_-_"; the sixteenth byte fe
    // gives 63 and 32, written "_g" and padded with "==".
    random->queue({0xfb, 0xff, 0xbf, 0xfb, 0xff, 0xbf, 0xfb, 0xff, 0xbf, 0xfb, 0xff, 0xbf, 0xfb,
                   0xff, 0xbf, 0xfe});
    const QString urlSafe = newPinSalt();
    EXPECT_EQ(urlSafe, QStringLiteral("-_-_-_-_-_-_-_-_-_-__g=="));
    EXPECT_EQ(urlSafe.size(), 24);
    Platform::reset();
    // Two salts of 16 random bytes each are, for all practical purposes, never equal, so a repeat
    // would mean the source is not random.
    EXPECT_NE(newPinSalt(), newPinSalt());  // the system source
}

TEST(PinHashesEqual, ComparesWholeTexts) {
    const QString h = QStringLiteral("3ySSg2F9ouySo7mJRWOabmCwguO8BWQ4CuqLU5Oz8Es=");
    EXPECT_TRUE(pinHashesEqual(h, h));
    // Only the last character before the padding differs, s against t. Those two differ in a bit
    // that base64 leaves unused here, so a lenient decoder would give the same 32 bytes for both;
    // the comparison must be of the texts.
    EXPECT_FALSE(pinHashesEqual(h, QStringLiteral("3ySSg2F9ouySo7mJRWOabmCwguO8BWQ4CuqLU5Oz8Et=")));
    // The first 43 characters agree and just the padding is gone, so a shorter text must not match
    // as a prefix.
    EXPECT_FALSE(pinHashesEqual(h, h.left(43)));
    EXPECT_FALSE(pinHashesEqual(h, QString()));
    // Two empty texts count as equal, so whether a user has a PIN at all is a separate question,
    // answered by hasPin.
    EXPECT_TRUE(pinHashesEqual(QString(), QString()));
}

TEST(VerifyPin, AcceptsOnlyThePinOfTheStoredHash) {
    AppUser user;
    user.pinSalt = salt0;
    user.pinHash = QStringLiteral("3ySSg2F9ouySo7mJRWOabmCwguO8BWQ4CuqLU5Oz8Es=");
    EXPECT_TRUE(verifyPin(QStringLiteral("1234"), user));
    EXPECT_FALSE(verifyPin(QStringLiteral("1235"), user));
    EXPECT_TRUE(hasPin(user));
    // A default user has an empty hash, which means no PIN is set.
    EXPECT_FALSE(hasPin(AppUser{}));
}

struct NormaliseCase {
    const char* typed;
    const char* normalised;
};

class NormalizeRecoveryAnswer : public ::testing::TestWithParam<NormaliseCase> {};

TEST_P(NormalizeRecoveryAnswer, Table) {
    EXPECT_EQ(normalizeRecoveryAnswer(QString::fromUtf8(GetParam().typed)),
              QString::fromUtf8(GetParam().normalised));
}

// The rows may combine steps: the tatweel row also turns ta marbuta into ha. In the row with the
// mark before the space, the leading space survives, so no trim follows the removal of the marks.
// Stored answer hashes depend on these rules, and changing one would lock out answers saved under
// the old rule.
INSTANTIATE_TEST_SUITE_P(
    Cases, NormalizeRecoveryAnswer,
    ::testing::Values(NormaliseCase{"  Cairo  ", "cairo"},                   // trim, lower case
                      NormaliseCase{"NEW   york\t\ncity", "new york city"},  // white-space runs
                      NormaliseCase{"أحمد", "احمد"},         // alif with hamza above
                      NormaliseCase{"إسلام", "اسلام"},       // alif with hamza below
                      NormaliseCase{"آمال", "امال"},         // alif with madda
                      NormaliseCase{"فاطمة", "فاطمه"},       // ta marbuta
                      NormaliseCase{"مصطفى", "مصطفي"},       // alif maqsura
                      NormaliseCase{"مؤمن", "مومن"},         // waw with hamza
                      NormaliseCase{"هانئ", "هاني"},         // ya with hamza
                      NormaliseCase{"مُحَمَّد", "محمد"},         // marks
                      NormaliseCase{"ســـارة", "ساره"},      // tatweel
                      NormaliseCase{"\u064E \u0627", " ا"},  // a mark by a space stays a space
                      NormaliseCase{"", ""}, NormaliseCase{"ÉCOLE Ü", "école ü"}));  // beyond ASCII

TEST(CheckRecoveryAnswer, MatchesAcrossLetterFormsAndNeedsAQuestion) {
    auto random = std::make_shared<FakeSecureRandom>();
    Platform::setSecureRandom(random);
    AppUser user;
    const QString salt = newPinSalt();
    user.recoveryAnswerSalt = salt;
    // The stored form must be normalised before hashing, as the check does with the typed answer.
    // Here "أمّ   فاطمة" becomes "ام فاطمه": hamza and shadda dropped, three spaces made one, ta
    // marbuta made ha.
    user.recoveryAnswerHash = hashPin(normalizeRecoveryAnswer(QStringLiteral("أمّ   فاطمة")), salt);
    // The answer is right, but without a question the check must refuse it.
    EXPECT_FALSE(checkRecoveryAnswer(QStringLiteral("أمّ فاطمة"), user));  // no question yet
    user.recoveryQuestion = QStringLiteral("اسم والدتك؟");
    EXPECT_TRUE(hasRecoveryQuestion(user));
    EXPECT_TRUE(checkRecoveryAnswer(QStringLiteral("ام فاطمه"), user));
    EXPECT_TRUE(checkRecoveryAnswer(QStringLiteral(" أمّ فاطمة "), user));
    // The last letter is missing; normalising evens out letter forms and does not forgive a
    // missing letter.
    EXPECT_FALSE(checkRecoveryAnswer(QStringLiteral("ام فاطم"), user));

    AppUser latin = user;
    latin.recoveryAnswerHash = hashPin(normalizeRecoveryAnswer(QStringLiteral("ROSE")), salt);
    EXPECT_TRUE(checkRecoveryAnswer(QStringLiteral("rose "), latin));

    AppUser emptyQuestion = user;
    // Hash and salt stay in place, so the refusal below can come from nothing but the missing
    // question.
    emptyQuestion.recoveryQuestion = QString();
    EXPECT_FALSE(hasRecoveryQuestion(emptyQuestion));
    EXPECT_FALSE(checkRecoveryAnswer(QStringLiteral("ام فاطمه"), emptyQuestion));
    Platform::reset();
}
