#include <gtest/gtest.h>

#include <QRandomGenerator>

#include "lookup/LookupCode.h"

// Any text at all: the normaliser never fails, and what it gives is empty or a code in its
// stored form, which normalises to itself.
TEST(NormalizeLookupCodeFuzz, AnyTextGivesNothingOrAStableCode) {
    QRandomGenerator rng(20261215);
    const QString pool = QStringLiteral("ZRzr0O1ILl-. \t٢٣abcXYZ9876543210كود\u200f\u00a0");
    for (int i = 0; i < 20000; ++i) {
        QString text;
        const int len = static_cast<int>(rng.bounded(24));
        for (int k = 0; k < len; ++k) {
            if (rng.bounded(8) == 0)
                text += QChar(static_cast<char16_t>(rng.bounded(0xD7FF)));
            else
                text += pool.at(static_cast<qsizetype>(rng.bounded(pool.size())));
        }
        const QString code = normalizeLookupCode(text);
        if (code.isEmpty()) continue;
        ASSERT_TRUE(code.size() == 15 || code.size() == 12) << code.toStdString();
        ASSERT_TRUE(code.startsWith(QStringLiteral("ZR-")));
        ASSERT_EQ(normalizeLookupCode(code), code) << text.toStdString();
        for (QChar ch : code.mid(3))
            ASSERT_TRUE(ch == u'-' || lookupCodeAlphabet().contains(ch)) << code.toStdString();
    }
}
