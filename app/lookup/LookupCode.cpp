/*
 * Formats, recognises and draws lookup codes. Typed text is reduced to plain letters and digits,
 * look-alikes are folded into the alphabet, and the body is grouped again, so different spellings
 * of a code meet in one form. Validation and the hash input both rest on that normalization, and
 * generation avoids bodies it would misread.
 */
#include "lookup/LookupCode.h"

#include "data/Errors.h"
#include "platform/Platform.h"

// The length is not checked here: "ABCDEFGH" gives "ZR-ABCD-EFGH" and "ABCDEFGHJK" gives
// "ZR-ABCD-EFG-HJK".
QString formatLookupCode(const QString& body) {
    const QString prefix = QStringLiteral("ZR-");
    if (body.size() == 8) return prefix + body.left(4) + QLatin1Char('-') + body.mid(4, 4);
    return prefix + body.left(4) + QLatin1Char('-') + body.mid(4, 3) + QLatin1Char('-') +
           body.mid(7);
}

QString normalizeLookupCode(const QString& typed) {
    QString s;
    s.reserve(typed.size());
    for (QChar ch : typed.toUpper()) {
        const char16_t c = ch.unicode();
        if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) s += ch;
    }
    for (QChar& ch : s) {
        if (ch == u'O' || ch == u'0')
            ch = u'Q';
        else if (ch == u'I' || ch == u'1' || ch == u'L')
            ch = u'J';
    }
    // The prefix is removed only if a full body remains. Ten characters starting with "ZR" are
    // therefore read as prefix plus an 8-character body, while eight starting with "ZR" are kept
    // whole as the body.
    if (s.startsWith(QStringLiteral("ZR")) && (s.size() - 2 == 10 || s.size() - 2 == 8))
        s = s.mid(2);
    if (s.size() == 10 || s.size() == 8) return formatLookupCode(s);
    return {};
}

bool isValidLookupCode(const QString& typed) {
    return !normalizeLookupCode(typed).isEmpty();
}

QString lookupHashInput(const QString& text) {
    QString s = normalizeLookupCode(text);
    if (s.isEmpty()) s = text;
    QString out;
    out.reserve(s.size());
    for (const QChar c : s)
        if (c != u'-' && !c.isSpace()) out += c;
    return out.toUpper().trimmed();
}

QString generateLookupCode(const std::function<bool(const QString& code)>& isTaken,
                           SecureRandom& random) {
    const QString& alphabet = lookupCodeAlphabet();
    const auto size = static_cast<std::uint32_t>(alphabet.size());
    for (int attempt = 0; attempt < 32; ++attempt) {
        QString body;
        // A 10-character body starting with "ZR", typed without its prefix, would lose those two
        // letters in normalizeLookupCode.
        do {
            body.clear();
            for (int i = 0; i < 10; ++i)
                body += alphabet[static_cast<qsizetype>(random.below(size) % size)];
        } while (body.startsWith(QStringLiteral("ZR")));
        // isTaken receives the formatted code, so it must compare against codes held in that form.
        const QString code = formatLookupCode(body);
        if (!isTaken(code)) return code;
    }
    throw StateError(QStringLiteral("توليد كود استعلام فريد فشل 32 مرة — العشوائية بايظة"));
}

QString generateLookupCode(const std::function<bool(const QString& code)>& isTaken) {
    return generateLookupCode(isTaken, Platform::secureRandom());
}
