#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <memory>

#include "data/Errors.h"
#include "lookup/LookupCode.h"
#include "platform/Platform.h"
#include "testkit/Fakes.h"
#include "testkit/QtPrinters.h"

namespace {

std::uint32_t indexOf(char c) {
    return static_cast<std::uint32_t>(lookupCodeAlphabet().indexOf(QLatin1Char(c)));
}

void queueBody(FakeSecureRandom& random, const char* body) {
    for (const char* p = body; *p; ++p) random.queue({indexOf(*p)});
}

TEST(GenerateLookupCode, DrawsTenCharactersOfTheAlphabet) {
    FakeSecureRandom random;  // 0, 1, 2, ... taken modulo 31
    int queries = 0;
    const QString code = generateLookupCode(
        [&](const QString&) {
            ++queries;
            return false;
        },
        random);
    EXPECT_EQ(code, QStringLiteral("ZR-2345-678-9AB"));
    EXPECT_EQ(queries, 1);
}

TEST(GenerateLookupCode, RedrawsABodyThatBeginsWithZRWithoutCountingATry) {
    FakeSecureRandom random;
    queueBody(random, "ZR23456789");
    queueBody(random, "ZRZRZRZRZR");
    queueBody(random, "ZQ23456789");
    QStringList asked;
    const QString code = generateLookupCode(
        [&](const QString& c) {
            asked << c;
            return false;
        },
        random);
    EXPECT_EQ(code, QStringLiteral("ZR-ZQ23-456-789"));
    EXPECT_EQ(asked, QStringList{code});
}

TEST(GenerateLookupCode, TriesAgainWhileTheCodeIsTaken) {
    FakeSecureRandom random;
    queueBody(random, "AAAAAAAAAA");
    queueBody(random, "BBBBBBBBBB");
    const QString code = generateLookupCode(
        [](const QString& c) { return c == QStringLiteral("ZR-AAAA-AAA-AAA"); }, random);
    EXPECT_EQ(code, QStringLiteral("ZR-BBBB-BBB-BBB"));
}

TEST(GenerateLookupCode, FailsAfterThirtyTwoCollisions) {
    FakeSecureRandom random;
    int queries = 0;
    try {
        generateLookupCode(
            [&](const QString&) {
                ++queries;
                return true;
            },
            random);
        FAIL() << "no error";
    } catch (const StateError& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("توليد كود استعلام فريد فشل 32 مرة — العشوائية بايظة"));
    }
    EXPECT_EQ(queries, 32);

    // The 32nd try may still succeed.
    int tries = 0;
    EXPECT_NO_THROW(generateLookupCode([&](const QString&) { return ++tries < 32; }, random));
    EXPECT_EQ(tries, 32);
}

TEST(GenerateLookupCode, UsesTheProcessRandomSourceByDefault) {
    auto fake = std::make_shared<FakeSecureRandom>();
    queueBody(*fake, "XYZ234567W");
    Platform::setSecureRandom(fake);
    const QString code = generateLookupCode([](const QString&) { return false; });
    Platform::reset();
    EXPECT_EQ(code, QStringLiteral("ZR-XYZ2-345-67W"));
}

TEST(GenerateLookupCode, SystemCodesAreWellFormed) {
    static const QRegularExpression form(
        QStringLiteral("\\AZR-[2-9A-HJKMNP-Z]{4}-[2-9A-HJKMNP-Z]{3}-[2-9A-HJKMNP-Z]{3}\\z"));
    SystemSecureRandom random;
    QSet<QString> seen;
    for (int i = 0; i < 2000; ++i) {
        const QString code = generateLookupCode([](const QString&) { return false; }, random);
        EXPECT_TRUE(form.match(code).hasMatch()) << code.toStdString();
        EXPECT_FALSE(code.mid(3).startsWith(QStringLiteral("ZR"))) << code.toStdString();
        EXPECT_EQ(normalizeLookupCode(code), code);
        seen.insert(code);
    }
    EXPECT_EQ(seen.size(), 2000);
}

TEST(LookupHashInput, StoredFormWithoutDashesOrTheRawTextCleaned) {
    const std::pair<const char*, const char*> cases[] = {
        {"zr-abcd-efg-hjk", "ZRABCDEFGHJK"},
        {"  ZR ABCD EFG HJK ", "ZRABCDEFGHJK"},
        {"ABCDEFGHJK", "ZRABCDEFGHJK"},
        {"ZR ABCD EFGH", "ZRABCDEFGH"},
        {"ZR-ABCD-EF0-1KL", "ZRABCDEFQJKJ"},
        // Not a code: the text itself, without dashes and white space, upper-cased.
        {"ab- c\td", "ABCD"},
        {" hello world-x\n", "HELLOWORLDX"},
        {"", ""},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(lookupHashInput(QString::fromUtf8(text)), QString::fromUtf8(expected)) << text;
}

TEST(LookupHashInput, NormaliseAndHashInputTakeAnyText) {
    QRandomGenerator rng(5);
    for (int i = 0; i < 5000; ++i) {
        QString s;
        const int length = rng.bounded(0, 20);
        for (int k = 0; k < length; ++k) s += QChar(static_cast<char16_t>(rng.bounded(0x10000)));
        const QString normal = normalizeLookupCode(s);
        EXPECT_TRUE(normal.isEmpty() || normal.size() == 15 || normal.size() == 12);
        const QString hash = lookupHashInput(s);
        EXPECT_FALSE(hash.contains(u'-'));
    }
}

}  // namespace
