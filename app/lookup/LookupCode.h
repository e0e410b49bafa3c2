#pragma once

#include <QString>

// Lookup codes: "ZR-" and a body of 10 characters in groups 4-3-3 (or an older body of 8
// characters in groups 4-4), drawn from an alphabet without 0, 1, I, L and O.

inline const QString& lookupCodeAlphabet() {
    static const QString a = QStringLiteral("23456789ABCDEFGHJKMNPQRSTUVWXYZ");
    return a;
}

// "ZR-" and the body in groups: 4-4 for an 8-character body, 4-3-3 otherwise.
QString formatLookupCode(const QString& body);

// The stored form of whatever a person typed, or the empty text when it is no code.
QString normalizeLookupCode(const QString& typed);

bool isValidLookupCode(const QString& typed);
