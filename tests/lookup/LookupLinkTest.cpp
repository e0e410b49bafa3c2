/*
 * Checks how a lookup link is put together from a base address, a code, the publishing switch and
 * an optional receipt, and that a code survives the way into the link and back. One test compares
 * whole links, or their absence, from a table. The next takes built links apart with Qt's URL
 * classes and compares the code found with the one put in. The last leaves the base out and
 * expects the build's own server address.
 */
#include <gtest/gtest.h>

#include <QTimeZone>
#include <QUrl>
#include <QUrlQuery>

#include "lookup/LookupLink.h"
#include "testkit/QtPrinters.h"

namespace {

const QString base = QStringLiteral("https://lookup.example");
const QDateTime paidAt(QDate(2026, 3, 5), QTime(0, 0), QTimeZone::utc());  // 1772668800000 ms

// An empty link means that no link may be built; what names the case in the trace when it fails.
struct LinkCase {
    const char* what;
    QString base;
    std::optional<QString> code;
    bool publishing;
    std::optional<ReceiptLinkPart> receipt;
    std::optional<QString> link;
};

TEST(LookupLink, Table) {
    const QString code = QStringLiteral("ZR-ABCD-EFG-HJK");
    // Amounts are in hundredths of a pound, so 50000 is 500 pounds, and t is in milliseconds. An
    // amount of 0 drops n and t as well as a.
    const LinkCase cases[] = {
        {"code only", base, code, true, std::nullopt,
         base + QStringLiteral("/v#c=ZR-ABCD-EFG-HJK")},
        {"receipt of installment 3 and 500 pounds", base, code, true,
         ReceiptLinkPart{3, 50000, paidAt},
         base + QStringLiteral("/v#c=ZR-ABCD-EFG-HJK&n=3&a=50000&t=1772668800000")},
        {"a receipt of no amount adds nothing", base, code, true, ReceiptLinkPart{3, 0, paidAt},
         base + QStringLiteral("/v#c=ZR-ABCD-EFG-HJK")},
        {"publishing off", base, code, false, ReceiptLinkPart{3, 50000, paidAt}, std::nullopt},
        {"no code", base, std::nullopt, true, std::nullopt, std::nullopt},
        {"blank code", base, QStringLiteral("   "), true, std::nullopt, std::nullopt},
        {"blank base", QStringLiteral("  "), code, true, std::nullopt, std::nullopt},
        {"code with spaces around", base, QStringLiteral("  ZR-ABCD-EFG-HJK \n"), true,
         std::nullopt, base + QStringLiteral("/v#c=ZR-ABCD-EFG-HJK")},
        {"base ending in a slash", base + QStringLiteral("/ "), code, true, std::nullopt,
         base + QStringLiteral("/v#c=ZR-ABCD-EFG-HJK")},
        {"a code cannot add query items", base, QStringLiteral("ZR-1&n=9&a=1+2#x y/ي"), true,
         std::nullopt, base + QStringLiteral("/v#c=ZR-1%26n%3D9%26a%3D1%2B2%23x%20y%2F%D9%8A")},
        // A lone half of a two-unit character cannot be written in the link: no link, rather
        // than one that names another code.
        {"a lone high half", base, QStringLiteral("ZR-AB") + QChar(0xD83D) + QStringLiteral("C"),
         true, ReceiptLinkPart{3, 50000, paidAt}, std::nullopt},
        {"a lone low half at the end", base, QStringLiteral("ZR-AB") + QChar(0xDE00), true,
         std::nullopt, std::nullopt},
        {"a whole two-unit character", base, QStringLiteral("ZR-\U0001F600"), true, std::nullopt,
         base + QStringLiteral("/v#c=ZR-%F0%9F%98%80")},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Both sides are optionals, so one comparison covers the exact text and the cases without
        // a link.
        EXPECT_EQ(buildLookupLink(c.base, c.code, c.publishing, c.receipt), c.link);
    }
}

TEST(LookupLink, EncodedCodeReadsBackWhole) {
    // Every code that gets a link reads back from it as it is, whatever it holds.
    const QString odd = QStringLiteral("ZR-1&n=9&a=1+2#x y/ي");
    for (const QString& code :
         {odd, QStringLiteral("ZR-\U0001F600%"), QStringLiteral("ZR-1") + QChar(0xD800),
          QChar(0xDFFF) + QStringLiteral("ZR"),
          QStringLiteral("ZR-") + QChar(0xDE00) + QChar(0xD83D)}) {
        SCOPED_TRACE(code.toUtf8().toHex().toStdString());
        const std::optional<QString> link =
            buildLookupLink(base, code, true, ReceiptLinkPart{2, 15050, paidAt});
        // A half without its partner, or a pair in the wrong order as in the last code, has no
        // UTF-8 form, so no link is expected.
        if (!code.isValidUtf16()) {
            EXPECT_EQ(link, std::nullopt);
            continue;
        }
        ASSERT_TRUE(link);
        // The fragment stays encoded until it is split: decoded first, the %26 of the odd code
        // would become an & and cut the code off at ZR-1.
        const QUrlQuery query(QUrl(*link).fragment(QUrl::FullyEncoded));
        EXPECT_EQ(QUrl::fromPercentEncoding(
                      query.queryItemValue(QStringLiteral("c"), QUrl::FullyEncoded).toLatin1()),
                  code);
        EXPECT_EQ(query.queryItemValue(QStringLiteral("n")), QStringLiteral("2"));
        EXPECT_EQ(query.queryItemValue(QStringLiteral("a")), QStringLiteral("15050"));
    }
}

TEST(LookupLink, BuildBaseIsAnHttpsAddress) {
    EXPECT_TRUE(lookupServerBase().startsWith(QStringLiteral("https://")));
    EXPECT_EQ(buildLookupLink(QStringLiteral("ZR-ABCD-EFG-HJK"), true),
              lookupServerBase() + QStringLiteral("/v#c=ZR-ABCD-EFG-HJK"));
}

}  // namespace
