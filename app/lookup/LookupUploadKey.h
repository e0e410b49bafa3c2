#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

#include "shell/ProtectedSecret.h"

// The shop's upload key of the lookup server ("مفتاح الرفع"), which the server's keepers give
// each shop and the publisher sends as its bearer token. It is a secret of this computer: kept
// in its own secret file (ProtectedSecret.h) under the system's protection, never in the
// database, so neither a backup nor a hand-over carries it, and never shown once saved.

SecretFile lookupUploadKeySecret();

// The typed key in its stored form (spaces around it dropped), or none when it is not a key:
// empty, longer than 1024 characters, or holding anything but the letters, digits and the
// marks "-._~+/" of a bearer token, with "=" only at its end.
std::optional<QString> acceptedLookupUploadKey(const QString& typed);

// Saves an accepted key over the stored one. Throws FileSystemError when it cannot be written.
QCoro::Task<void> saveLookupUploadKey(QString key);
// The stored key, or none (nothing stored, unreadable, not a key). Never fails.
QCoro::Task<std::optional<QString>> loadLookupUploadKey();
// Removes the stored key; failures are ignored.
QCoro::Task<void> deleteLookupUploadKey();
// How the stored key is kept, from its file's form alone.
SecretProtection lookupUploadKeyProtection();
