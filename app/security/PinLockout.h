#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QFuture>
#include <QString>
#include <cstdint>
#include <optional>

#include "data/Rows.h"

class AppDatabase;
class Db;

// The stored side of PIN security: the user-row writes of PINs, recovery answers and the
// failure count, and the one counted attempt path that every PIN and answer check goes through.
// Every write changes only its own columns of the row with the given id.

// Refusal texts of sign-in and PIN checks.
namespace PinTexts {
QString suspended();      // the user's row is not active
QString removedUser();    // the user's row is gone
QString hasPinRefusal();  // a tap sign-in for a user with a PIN
QString wrongPin();
QString wrongAnswer();
// "استنى <seconds> ثانية وجرّب تاني".
QString waitText(std::int64_t seconds);
}  // namespace PinTexts

// What one counted failure left: the new failure count and the new lock, none when no lock.
struct LockoutResult {
    std::int64_t failures = 0;
    std::optional<QDateTime> lockedUntil;
    bool operator==(const LockoutResult&) const = default;
};

// Failures after which an attempt locks the account.
inline constexpr std::int64_t freeFailures = 4;

// The lock a failure count sets: none up to 4; from 5 on 30 s doubling every 5 failures, at
// most 1920 s.
std::optional<std::int64_t> lockLengthSeconds(std::int64_t failures);

// The whole seconds (truncated toward zero) from now to the user's lock end, plus one; 0 when
// there is no lock or it ended a second or more ago (so a lock that ended under a second ago
// still gives 1).
std::int64_t lockSecondsLeft(const AppUser& user, const QDateTime& now);
// The same at the clock's now.
std::int64_t lockSecondsLeft(const AppUser& user);

// The text shown for a counted failure: the message with the attempts left while no lock
// is set, else the failure count and the lock length.
QString pinFailureText(const QString& message, const LockoutResult& result, const QDateTime& now);

// ---- row operations (run on the database worker) ----
std::optional<AppUser> findUserById(Db& db, std::int64_t id);
void stampLastLogin(Db& db, std::int64_t id, const QDateTime& now);
void resetPinFailures(Db& db, std::int64_t id);
// Counts one failure on the row and sets or clears its lock; (0, none) for a missing row.
LockoutResult applyPinLockout(Db& db, std::int64_t id, const QDateTime& now);
// Stores a hashed PIN and clears the failure count and the lock.
void writeUserPin(Db& db, std::int64_t id, const QString& hash, const QString& salt);
// Removes the PIN, the lock and the recovery question.
void clearUserPin(Db& db, std::int64_t id);
void writeRecoveryAnswer(Db& db, std::int64_t id, const QString& question,
                         const QString& answerHash, const QString& answerSalt);
// Turning the lock on: the PIN (as writeUserPin) and the recovery question with its answer (as
// writeRecoveryAnswer), in one transaction, so a failure leaves neither.
void writeLockSetup(Db& db, std::int64_t id, const QString& pinHash, const QString& pinSalt,
                    const QString& question, const QString& answerHash, const QString& answerSalt);

// ---- asynchronous forms ----
QFuture<std::optional<AppUser>> findUserById(AppDatabase& database, std::int64_t id);
// At the clock's now; nothing while the file is found damaged and the user has not chosen
// (ownWritesHeld). It and the failure count below fail, writing nothing, while the start-up
// check could not read the file (refuseWriteWhileUnanswered); sent while the check runs, they
// wait for its answer on the worker, so their callers await liveFileCheckEnded first.
QFuture<void> stampLastLogin(AppDatabase& database, std::int64_t id);
QFuture<void> resetPinFailures(AppDatabase& database, std::int64_t id);
QFuture<LockoutResult> applyPinLockout(AppDatabase& database, std::int64_t id,
                                       const QDateTime& now);
// A fresh salt and the hash of the PIN, stored for the user; failures 0, lock cleared.
QFuture<void> setUserPin(AppDatabase& database, const QString& pin, const AppUser& user);
QFuture<void> clearUserPin(AppDatabase& database, const AppUser& user);
// The trimmed question with the hash of the normalised answer under a fresh salt.
QFuture<void> setRecoveryAnswer(AppDatabase& database, const QString& answer,
                                const QString& question, const AppUser& user);
// setUserPin and setRecoveryAnswer in one transaction (writeLockSetup).
QFuture<void> setUserPinAndRecoveryAnswer(AppDatabase& database, const QString& pin,
                                          const QString& answer, const QString& question,
                                          const AppUser& user);

// Counts one failure for the user and answers the text to show.
QCoro::Task<QString> recordPinFailure(AppDatabase& database, AppUser user, QString message);

// The counted PIN check on a row read just before: the wait text while a lock runs (nothing
// counted, a right PIN refused too); the failure text after a wrong PIN; none when the PIN is
// right (or the row has none), after the failures were reset.
QCoro::Task<std::optional<QString>> checkPinAttempt(AppDatabase& database, AppUser row,
                                                    QString pin);

// One recovery-answer attempt, decided on the freshly read row (the given record when the row
// is gone): the wait text while a lock runs, none when accepted (failures reset), else the
// counted failure text.
QCoro::Task<std::optional<QString>> verifyRecoveryAnswer(AppDatabase& database, AppUser user,
                                                         QString answer);
