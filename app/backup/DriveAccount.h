#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <optional>

#include "shell/ProtectedSecret.h"

// The linked Google account: one secret file of this computer (ProtectedSecret.h), so its
// long-lived refresh token is kept under the system's protection, or, where none answers,
// unprotected in a file of the user alone, saying so.

struct DriveAccount {
    QString email;                // never empty
    std::optional<QString> name;  // display name
    QString refresh;              // never empty
    bool operator==(const DriveAccount&) const = default;
};

// How the stored account is kept.
using DriveAccountProtection = SecretProtection;

// "drive_account.bin" in the application-support folder; none when the system names no such
// folder.
std::optional<QString> driveAccountFile();

// Writes the account (compact JSON "email", "name", "refresh"), protected when the system
// can, over the file, flushed. Throws FileSystemError when the file cannot be written (nothing
// is left behind then).
QCoro::Task<void> saveDriveAccount(QString email, std::optional<QString> name, QString refresh);
// The stored account, or none (no file, unreadable, another user's or computer's, bad JSON).
// Never fails. A file in an older or unprotected form is rewritten in the protected one when
// the system's protection answers now; a failed rewrite is ignored.
QCoro::Task<std::optional<DriveAccount>> loadDriveAccount();
// Deletes the account file and what the protection kept of it; failures are ignored.
QCoro::Task<void> deleteDriveAccount();
// How the stored account is kept, read from the file's form alone (no system call).
DriveAccountProtection driveAccountProtection();

// The plain bytes of an account: compact JSON in the order "email", "name", "refresh".
QByteArray driveAccountPlainBytes(const QString& email, const std::optional<QString>& name,
                                  const QString& refresh);
// The older device-key form (12-byte nonce, AES-256-GCM ciphertext, 16-byte tag, with a key
// derived from a fixed label and the computer's identifier). Read only: it protects nothing,
// so nothing is ever written in it. None on any failure. The writer is for tests.
std::optional<QByteArray> unprotectWithDeviceKey(const QByteArray& stored);
QByteArray protectWithDeviceKeyForTests(const QByteArray& plain, const QByteArray& nonce);
