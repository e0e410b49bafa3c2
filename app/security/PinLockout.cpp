/*
 * Reads and writes the PIN, recovery and lock columns of app_users, and runs the counted attempts
 * on them. An attempt first looks at the running lock, then hashes on the database worker, and
 * ends either in a reset of the failures or in recordPinFailure, which adds one failure and words
 * the result. PINs and recovery answers share one count and one lock, so wrong tries at both add
 * up. The functions taking Db do the row work; their AppDatabase forms send that work to the
 * worker with copies of what it needs.
 */
#include "security/PinLockout.h"

#include <QCoroFuture>

#include "data/AppDatabase.h"
#include "data/FieldValues.h"
#include "data/RowReaders.h"
#include "data/Schema.h"
#include "platform/Platform.h"
#include "security/PinHash.h"
#include "shell/LiveFileCondition.h"

namespace PinTexts {
QString suspended() {
    return QStringLiteral("الحساب ده موقوف. كلّم المدير.");
}
QString removedUser() {
    return QStringLiteral("الحساب ده اتمسح. كلّم المدير.");
}
QString hasPinRefusal() {
    return QStringLiteral("الحساب ده عليه رقم سري");
}
QString wrongPin() {
    return QStringLiteral("الرقم السري غلط");
}
QString wrongAnswer() {
    return QStringLiteral("الإجابة مش صح");
}
QString waitText(std::int64_t seconds) {
    return QStringLiteral("استنى ") + QString::number(seconds) + QStringLiteral(" ثانية وجرّب تاني");
}
}  // namespace PinTexts

std::optional<std::int64_t> lockLengthSeconds(std::int64_t failures) {
    if (failures <= freeFailures) return std::nullopt;
    // Integer division gives every block of five failures one step: 5 to 9 give k = 0 and 30 s, 10
    // to 14 give 60 s, and from 35 on k stays at 6, so 30 << 6 = 1920 s. The limit on k also keeps
    // the shift inside the 64-bit type for very large counts.
    const std::int64_t k = std::min<std::int64_t>((failures - 5) / 5, 6);
    return std::int64_t{30} << k;
}

std::int64_t lockSecondsLeft(const AppUser& user, const QDateTime& now) {
    if (!user.pinLockedUntil) return 0;
    // With 29,500 ms left the division gives 29 and the answer is 30, so a started second counts
    // as a whole one. An end 400 ms in the past gives 0 and so 1; an end 1,000 ms in the past
    // gives -1 and so 0.
    const std::int64_t s = now.msecsTo(*user.pinLockedUntil) / 1000;  // truncated toward zero
    return s + 1 > 0 ? s + 1 : 0;  // a lock ended under a second ago still counts 1
}

std::int64_t lockSecondsLeft(const AppUser& user) {
    return lockSecondsLeft(user, Platform::clock().now());
}

// The lock in the result picks the wording, not the count. Without a lock applyPinLockout returns
// 0 to 4 failures, so two failures show 5 - 2 = 3 attempts left. The time must be the one the lock
// was set from; a later one would show fewer seconds than the lock's full length.
QString pinFailureText(const QString& message, const LockoutResult& result, const QDateTime& now) {
    if (!result.lockedUntil)
        return message + QStringLiteral(" (فاضل ") + QString::number(5 - result.failures) +
               QStringLiteral(" محاولات)");
    return QStringLiteral("غلط ") + QString::number(result.failures) +
           QStringLiteral(" مرات — استنى ") + QString::number(now.secsTo(*result.lockedUntil)) +
           QStringLiteral(" ثانية");
}

// ---- row operations ----

namespace {

void updateUserColumns(Db& db, std::int64_t id, const ColumnValues& set) {
    db.update(schema::appUsers(), set, QStringLiteral("id = ?"), {id});
}

SqlValue timeValue(const std::optional<QDateTime>& t) {
    return toSqlValue(t);
}

}  // namespace

std::optional<AppUser> findUserById(Db& db, std::int64_t id) {
    const auto row = db.queryOne(QStringLiteral("SELECT * FROM app_users WHERE id = ?"), {id});
    if (!row) return std::nullopt;
    return readAppUserRow(*row);
}

void stampLastLogin(Db& db, std::int64_t id, const QDateTime& now) {
    updateUserColumns(db, id, {{QStringLiteral("last_login_at"), toSqlValue(now)}});
}

void resetPinFailures(Db& db, std::int64_t id) {
    updateUserColumns(db, id,
                      {{QStringLiteral("pin_fails"), SqlValue{std::int64_t{0}}},
                       {QStringLiteral("pin_locked_until"), SqlValue{}}});
}

// The read and the write share one transaction, so no other write can slip between them and lose a
// failure. The count is not cleared when a lock runs out: a stored 5 becomes 6 and locks for 30 s
// again, and a stored 9 becomes 10 and locks for 60 s.
LockoutResult applyPinLockout(Db& db, std::int64_t id, const QDateTime& now) {
    return db.transaction([&] {
        const auto row =
            db.queryOne(QStringLiteral("SELECT pin_fails FROM app_users WHERE id = ?"), {id});
        if (!row) return LockoutResult{};
        const auto stored = fromSqlValue<std::int64_t>(row->at(0), QStringLiteral("pin_fails"));
        LockoutResult result;
        // A negative stored count restarts at 1, and a count at the top of the range stays there,
        // because adding 1 to it would overflow a signed integer.
        result.failures = stored < 0 ? 1 : (stored == INT64_MAX ? stored : stored + 1);
        if (const auto length = lockLengthSeconds(result.failures))
            result.lockedUntil = now.addSecs(*length);
        // Both columns are written every time, so a count still below the lock limit also removes
        // an old lock end from the row.
        updateUserColumns(db, id,
                          {{QStringLiteral("pin_fails"), SqlValue{result.failures}},
                           {QStringLiteral("pin_locked_until"), timeValue(result.lockedUntil)}});
        return result;
    });
}

void writeUserPin(Db& db, std::int64_t id, const QString& hash, const QString& salt) {
    updateUserColumns(db, id,
                      {{QStringLiteral("pin_hash"), SqlValue{hash}},
                       {QStringLiteral("pin_salt"), SqlValue{salt}},
                       {QStringLiteral("pin_fails"), SqlValue{std::int64_t{0}}},
                       {QStringLiteral("pin_locked_until"), SqlValue{}}});
}

// The recovery question goes together with the PIN. A later setUserPin does not bring it back, so
// the user has none until a recovery answer is stored again.
void clearUserPin(Db& db, std::int64_t id) {
    updateUserColumns(db, id,
                      {{QStringLiteral("pin_hash"), SqlValue{QString()}},
                       {QStringLiteral("pin_salt"), SqlValue{QString()}},
                       {QStringLiteral("pin_fails"), SqlValue{std::int64_t{0}}},
                       {QStringLiteral("pin_locked_until"), SqlValue{}},
                       {QStringLiteral("recovery_question"), SqlValue{}},
                       {QStringLiteral("recovery_answer_hash"), SqlValue{}},
                       {QStringLiteral("recovery_answer_salt"), SqlValue{}}});
}

// Leaves pin_fails and pin_locked_until alone, unlike writeUserPin: a new recovery answer does not
// end a running lock.
void writeRecoveryAnswer(Db& db, std::int64_t id, const QString& question,
                         const QString& answerHash, const QString& answerSalt) {
    updateUserColumns(db, id,
                      {{QStringLiteral("recovery_question"), SqlValue{question}},
                       {QStringLiteral("recovery_answer_hash"), SqlValue{answerHash}},
                       {QStringLiteral("recovery_answer_salt"), SqlValue{answerSalt}}});
}

void writeLockSetup(Db& db, std::int64_t id, const QString& pinHash, const QString& pinSalt,
                    const QString& question, const QString& answerHash, const QString& answerSalt) {
    db.transaction([&] {
        writeUserPin(db, id, pinHash, pinSalt);
        writeRecoveryAnswer(db, id, question, answerHash, answerSalt);
    });
}

// ---- asynchronous forms ----

QFuture<std::optional<AppUser>> findUserById(AppDatabase& database, std::int64_t id) {
    return database.run([id](Db& db) { return findUserById(db, id); });
}

QFuture<void> stampLastLogin(AppDatabase& database, std::int64_t id) {
    // Taken before the work is queued, so the row gets the moment of the call and not the moment
    // the worker reaches it.
    const QDateTime now = Platform::clock().now();
    return database.run([id, now](Db& db) {
        refuseWriteWhileUnanswered();
        // Tested on the worker right before the write, so the state at that moment decides. A held
        // stamp is dropped quietly and the future still finishes normally, while the refusal above
        // makes it fail.
        if (!ownWritesHeld()) stampLastLogin(db, id, now);
    });
}

QFuture<void> resetPinFailures(AppDatabase& database, std::int64_t id) {
    return database.run([id](Db& db) {
        refuseWriteWhileUnanswered();
        resetPinFailures(db, id);
    });
}

QFuture<LockoutResult> applyPinLockout(AppDatabase& database, std::int64_t id,
                                       const QDateTime& now) {
    return database.run([id, now](Db& db) {
        refuseWriteWhileUnanswered();
        return applyPinLockout(db, id, now);
    });
}

// A hash of a PIN or an answer takes many rounds of HMAC, tens of milliseconds: it is worked out
// on the database's thread, with the write that needs it, never on the UI thread. The salts are
// drawn here, from the platform's random source.
QFuture<void> setUserPin(AppDatabase& database, const QString& pin, const AppUser& user) {
    // The same salt goes into the hash and into the row; verifyPin could not reproduce the stored
    // hash from any other. The lambda runs later on another thread, so it captures copies and not
    // the caller's references.
    const QString salt = newPinSalt();
    const std::int64_t id = user.id;
    return database.run(
        [id, pin, salt](Db& db) { writeUserPin(db, id, hashPin(pin, salt), salt); });
}

QFuture<void> clearUserPin(AppDatabase& database, const AppUser& user) {
    const std::int64_t id = user.id;
    return database.run([id](Db& db) { clearUserPin(db, id); });
}

QFuture<void> setRecoveryAnswer(AppDatabase& database, const QString& answer,
                                const QString& question, const AppUser& user) {
    const QString salt = newPinSalt();
    // The answer is hashed in its normalised form, which is also how checkRecoveryAnswer hashes
    // what is typed later. A change to normalizeRecoveryAnswer would therefore make stored answers
    // fail if they normalise differently under the new rule.
    const QString normalized = normalizeRecoveryAnswer(answer);
    const QString trimmed = question.trimmed();
    const std::int64_t id = user.id;
    return database.run([id, trimmed, normalized, salt](Db& db) {
        writeRecoveryAnswer(db, id, trimmed, hashPin(normalized, salt), salt);
    });
}

QFuture<void> setUserPinAndRecoveryAnswer(AppDatabase& database, const QString& pin,
                                          const QString& answer, const QString& question,
                                          const AppUser& user) {
    // The PIN and the answer each get their own salt, since each hash is stored and checked with
    // its own salt column.
    const QString pinSalt = newPinSalt();
    const QString answerSalt = newPinSalt();
    const QString normalized = normalizeRecoveryAnswer(answer);
    const QString trimmed = question.trimmed();
    const std::int64_t id = user.id;
    return database.run([=](Db& db) {
        writeLockSetup(db, id, hashPin(pin, pinSalt), pinSalt, trimmed,
                       hashPin(normalized, answerSalt), answerSalt);
    });
}

// The user and the message are taken by value because the coroutine suspends and the caller's
// objects may be gone when it resumes.
QCoro::Task<QString> recordPinFailure(AppDatabase& database, AppUser user, QString message) {
    {
        // The count waits for the start-up check's read of the file here, not on the worker.
        auto checked = liveFileCheckEnded();
        co_await std::move(checked);
    }
    // Read after the wait above, so the lock runs its full length from the moment of counting. The
    // same value goes to the lock and to the text, which makes a fifth failure show exactly 30
    // seconds.
    const QDateTime now = Platform::clock().now();
    const LockoutResult result = co_await applyPinLockout(database, user.id, now);
    co_return pinFailureText(message, result, now);
}

QCoro::Task<std::optional<QString>> checkPinAttempt(AppDatabase& database, AppUser row,
                                                    QString pin) {
    // Comes before the hash, so an attempt during a lock costs no hashing, adds no failure and
    // does not lengthen the lock. It relies on the given row, which is why the caller has to read
    // it just before.
    if (const std::int64_t s = lockSecondsLeft(row); s > 0) co_return PinTexts::waitText(s);
    if (hasPin(row)) {
        // The hash of the typed PIN, off the UI thread. (The future is made in a statement of its
        // own: with GCC 12 a lambda that captures by value, made inside a co_await expression,
        // is destroyed twice.)
        auto verified = database.run([pin, row](Db&) { return verifyPin(pin, row); });
        const bool right = co_await verified;
        if (!right) co_return co_await recordPinFailure(database, row, PinTexts::wrongPin());
    }
    // Nothing to reset, nothing written: at the start a write would wait for the start-up
    // check's read of the whole file, and the sign-in with it.
    if (row.pinFails != 0 || row.pinLockedUntil) {
        // Awaited here so that the reset does not sit on the worker until the check answers,
        // holding up the work queued behind it.
        auto checked = liveFileCheckEnded();
        co_await std::move(checked);
        co_await resetPinFailures(database, row.id);
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> verifyRecoveryAnswer(AppDatabase& database, AppUser user,
                                                         QString answer) {
    const std::optional<AppUser> fresh = co_await findUserById(database, user.id);
    // The fresh row brings in failures and locks counted since the caller read its record. If the
    // row is gone the given record is used, and a wrong answer then counts nothing, because
    // applyPinLockout finds no row.
    const AppUser row = fresh.value_or(user);
    if (const std::int64_t s = lockSecondsLeft(row); s >= 1) co_return PinTexts::waitText(s);
    // Also false for a user without a recovery question, so such an attempt is counted as a wrong
    // answer.
    auto checked = database.run([answer, row](Db&) { return checkRecoveryAnswer(answer, row); });
    const bool right = co_await checked;
    if (right) {
        auto checked = liveFileCheckEnded();
        co_await std::move(checked);
        co_await resetPinFailures(database, row.id);
        co_return std::nullopt;
    }
    co_return co_await recordPinFailure(database, row, PinTexts::wrongAnswer());
}
