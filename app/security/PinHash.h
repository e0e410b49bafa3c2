#pragma once

#include <QByteArray>
#include <QString>

#include "data/Rows.h"

// Hashing and checking of PINs and recovery answers as stored in app_users.
//
// A hash is HMAC-SHA-256 keyed with the UTF-8 bytes of the salt text (the stored text, not
// the bytes it encodes) over "<salt>|<secret>", then 59,999 more rounds over the previous
// digest with the same key; the last digest is written as padded base64url (44 characters).
// A salt is 16 secure random bytes as padded base64url (24 characters).

inline constexpr int pinHashRounds = 60000;
inline constexpr int pinSaltBytes = 16;

QString hashPin(const QString& secret, const QString& salt);
QString newPinSalt();

// Padded base64url, the text form of salts and hashes.
QString base64UrlText(const QByteArray& bytes);

// Compares two hash texts in time that depends only on their lengths.
bool pinHashesEqual(const QString& a, const QString& b);

// The user has a PIN: his pin_hash is not empty.
bool hasPin(const AppUser& user);
// The user has a recovery question and an answer hash (a null counting as empty).
bool hasRecoveryQuestion(const AppUser& user);

// The PIN hashes with the user's salt to his stored hash.
bool verifyPin(const QString& pin, const AppUser& user);

// Trims, lower-cases, folds white-space runs to one space, unifies alif, ta marbuta, alif
// maqsura and hamza seats, then drops the Arabic marks and the tatweel.
QString normalizeRecoveryAnswer(const QString& answer);

// False for a user without a recovery question; otherwise the normalised answer hashes with
// the stored salt to the stored answer hash.
bool checkRecoveryAnswer(const QString& answer, const AppUser& user);
