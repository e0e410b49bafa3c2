#pragma once

#include <QString>
#include <functional>

class SecureRandom;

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

// The text from which the lookup identifier and key are derived: the stored form of the code
// (or the text itself when it is no code) without "-" and white space, upper-cased. For a code
// it is "ZR" followed by the body.
QString lookupHashInput(const QString& text);

// A new formatted code of a 10-character body that isTaken does not report as held, drawn
// from the given random source (the system's by default). Bodies that begin with "ZR" are
// drawn again without counting as a try; after 32 tries that all met a held code it fails with
// a StateError.
QString generateLookupCode(const std::function<bool(const QString& code)>& isTaken,
                           SecureRandom& random);
QString generateLookupCode(const std::function<bool(const QString& code)>& isTaken);
