#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <functional>
#include <optional>

// A secret of this computer (the linked Google account, the shop's lookup upload key) kept in
// one small file of the application-support folder, outside the database, so a backup or a
// hand-over never carries it. The secret itself is kept under the system's protection
// (platform/TokenProtection.h: Windows data protection, the desktop's keyring) under the
// secret's entry name; where none answers, the file holds it unprotected ("ZRPL1" and the
// plain bytes), readable by the user alone (0600 in a folder of the user alone), and says so.

struct SecretFile {
    QString fileName;  // one name of the application-support folder
    QString entry;     // the secret's name in the system's protection
};

// How a stored secret is kept.
enum class SecretProtection {
    none,         // nothing stored
    byTheSystem,  // the system's protection holds the secret
    unprotected,  // no protection answered: the secret is in a file of the user alone
};

// The file's path; none when the system names no application-support folder.
std::optional<QString> secretFilePath(const SecretFile& file);

// Writes the secret, protected when the system can, over the file, flushed. Throws
// FileSystemError when the file cannot be written (nothing is left behind then).
QCoro::Task<void> saveSecret(SecretFile file, QByteArray plain);

// What an older form of the file holds, or none when the bytes are not in it.
using OlderSecretForm = std::function<std::optional<QByteArray>(const QByteArray& stored)>;

// The stored secret's plain bytes, or none (no file, unreadable, another user's or computer's,
// or not accepted). Never fails. A file in an older or the unprotected form whose secret is
// accepted is rewritten in the protected one when the system's protection answers now; a
// failed rewrite is ignored (the next load tries again).
QCoro::Task<std::optional<QByteArray>> loadSecret(
    SecretFile file, OlderSecretForm older = {},
    std::function<bool(const QByteArray& plain)> accepted = {});

// Deletes the file and what the protection kept of it; failures are ignored.
QCoro::Task<void> deleteSecret(SecretFile file);

// How the stored secret is kept, read from the file's form alone (no system call). A form the
// system's protection does not give (an older one) counts as unprotected.
SecretProtection secretProtection(const SecretFile& file);

// The sentence of a secret kept unprotected, after what it is ("مفتاح الرفع"): where it is and
// why.
QString unprotectedSecretSentence(const QString& what);
