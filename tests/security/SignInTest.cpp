/*
 * Tests signing in with and without a PIN, the growing lock after wrong entries, and the row
 * writes behind both. A test adds an account, calls the sign-in object or a free function such as
 * setUserPin, then reads the row again with userRow to see what was stored. Wrong PINs and wrong
 * recovery answers feed one failure count in the row; from the fifth failure on it sets a lock
 * end, which the tests pass by moving the fixture's clock. Several tests keep a row read early as
 * an outdated copy and hand it over after the database has changed.
 */
#include "SecurityFixture.h"

#include "home/FileDamageCheck.h"
#include "shell/LiveFileCondition.h"
#include "testkit/DamagedFiles.h"
#include "testkit/Wait.h"

namespace {

const QString wrongPinText = QStringLiteral("الرقم السري غلط");

// The lock length by the failure count after the increment.
struct LockRange {
    // Both ends are inclusive and the ranges join without a gap from 1 to 40, so 9 failures give
    // 30 seconds and 10 give 60.
    std::int64_t first, last;
    std::int64_t seconds;  // 0: no lock
};
// From 5 failures on, the length doubles with each further five: 30 seconds at 5, 60 at 10, up to
// 1920 at 35. The last range ends where the loops of the tests end.
const LockRange lockRanges[] = {{1, 4, 0},     {5, 9, 30},    {10, 14, 60},  {15, 19, 120},
                                {20, 24, 240}, {25, 29, 480}, {30, 34, 960}, {35, 40, 1920}};

// A count outside the table, such as 0 or 41, gives -1. That differs from the 0 of "no lock", so a
// loop run past the table fails instead of passing as unlocked.
std::int64_t lockFor(std::int64_t failures) {
    for (const auto& r : lockRanges)
        if (failures >= r.first && failures <= r.last) return r.seconds;
    return -1;
}

}  // namespace

class SignIn : public SecurityTest {
  protected:
    // Reads the row again for each call, so the count and lock handed over are current. The result
    // is the refusal text, or nullopt once signed in. The PIN passes through fromLatin1, which
    // suits ASCII digits but not Arabic ones.
    std::optional<QString> withPin(std::int64_t id, const char* pin) {
        return awaitTask(users().signInWithPin(userRow(id), QString::fromLatin1(pin)));
    }
};

TEST(LockLength, ByFailureCount) {
    for (std::int64_t f = 1; f <= 40; ++f) {
        SCOPED_TRACE(f);
        const auto length = lockLengthSeconds(f);
        // No lock has to be an empty optional, not a length of 0.
        if (lockFor(f) == 0)
            EXPECT_FALSE(length.has_value());
        else
            EXPECT_EQ(length, lockFor(f));
    }
    // Far past the table the length stays at 1920 seconds; the doubling ends at 35 failures.
    EXPECT_EQ(lockLengthSeconds(1000), 1920);
}

// The expected values are the milliseconds left, cut toward zero to whole seconds, plus one, and
// not below 0. So 29500 ms gives 29 + 1 = 30, -999 ms gives 0 + 1 = 1, and -1000 ms gives -1 + 1 =
// 0. A lock still counts one second at its exact end and is over a full second later.
TEST(LockSecondsLeft, OneMoreThanTheWholeSecondsAndOneJustAfterTheEnd) {
    const QDateTime now(QDate(2026, 3, 14), QTime(10, 0, 0));
    struct Case {
        qint64 lockEndMs;  // from now
        std::int64_t left;
    } cases[] = {{30000, 31}, {29500, 30}, {1000, 2},  {500, 1},   {0, 1},
                 {-500, 1},   {-999, 1},   {-1000, 0}, {-60000, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lockEndMs);
        AppUser u;
        u.pinLockedUntil = now.addMSecs(c.lockEndMs);
        EXPECT_EQ(lockSecondsLeft(u, now), c.left);
    }
    EXPECT_EQ(lockSecondsLeft(AppUser{}, now), 0);
}

// Takes one account through 40 wrong entries in a row. A lock that has run out does not reset the
// count, so attempt 6 locks again at once and the waits keep growing.
TEST_F(SignIn, LockoutSequenceWithEveryTextAndWait) {
    const auto id = addUser(QStringLiteral("مينا"), UserRole::employee, QStringLiteral("2468"));
    for (std::int64_t attempt = 1; attempt <= 40; ++attempt) {
        SCOPED_TRACE(attempt);
        const std::int64_t lock = lockFor(attempt);
        // Attempt 2 expects 5 - 2 = 3 tries left, attempt 10 the count 10 and a wait of 60
        // seconds. The subtraction stays above zero because counts from 5 on take the other
        // branch.
        const QString expected = lock == 0 ? wrongPinText + QStringLiteral(" (فاضل ") +
                                                 QString::number(5 - attempt) +
                                                 QStringLiteral(" محاولات)")
                                           : QStringLiteral("غلط ") + QString::number(attempt) +
                                                 QStringLiteral(" مرات — استنى ") +
                                                 QString::number(lock) + QStringLiteral(" ثانية");
        EXPECT_EQ(withPin(id, "1111"), expected);
        const AppUser row = userRow(id);
        EXPECT_EQ(row.pinFails, attempt);
        EXPECT_EQ(row.pinLockedUntil.has_value(), lock > 0);
        if (lock > 0) {
            // The lock end is counted from the time of the failure, so it is compared before the
            // clock moves.
            EXPECT_EQ(row.pinLockedUntil, clock->now().addSecs(lock));
            // During the lock: the wait text, nothing counted, even the right PIN refused.
            clock->advanceSeconds(lock / 2);
            // Halfway through a 30-second lock 15 seconds remain, and the text says 15 + 1 = 16.
            EXPECT_EQ(withPin(id, "2468"), QStringLiteral("استنى ") +
                                               QString::number(lock - lock / 2 + 1) +
                                               QStringLiteral(" ثانية وجرّب تاني"));
            EXPECT_EQ(userRow(id).pinFails, attempt);
            EXPECT_FALSE(users().signedIn());
            // Stopping at the exact lock end would not be enough, as lockSecondsLeft still gives 1
            // there. For 30 seconds the clock moves 15 + 16 = 31 in all.
            clock->advanceSeconds(lock - lock / 2 + 1);  // past the end
        }
    }
}

TEST_F(SignIn, RightPinAfterThreeWrongSignsInAndResetsFailures) {
    const auto id = addUser(QStringLiteral("سارة"), UserRole::employee, QStringLiteral("1357"));
    // Three failures stay below the five that lock, so the right PIN can follow without moving the
    // clock.
    for (int i = 0; i < 3; ++i) withPin(id, "0000");
    EXPECT_EQ(userRow(id).pinFails, 3);
    EXPECT_EQ(withPin(id, "1357"), std::nullopt);
    // An ASSERT, because users().user() is dereferenced below and needs someone signed in.
    ASSERT_TRUE(users().signedIn());
    const AppUser row = userRow(id);
    EXPECT_EQ(row.pinFails, 0);
    EXPECT_FALSE(row.pinLockedUntil.has_value());
    EXPECT_EQ(row.lastLoginAt, clock->now());
    EXPECT_EQ(users().user()->lastLoginAt, clock->now());  // the row read after the stamp
}

// The caller's copy says the account is active, the database says otherwise, and the database has
// to win. This holds for the PIN sign-in, the tap sign-in and the plain signIn alike.
TEST_F(SignIn, RefusalsDecideOnTheFreshRow) {
    const QString suspended = QStringLiteral("الحساب ده موقوف. كلّم المدير.");
    const auto id = addUser(QStringLiteral("كريم"), UserRole::employee, QStringLiteral("1111"));
    const auto tapUser = addUser(QStringLiteral("المالك"), UserRole::manager);
    // Both copies are read while the accounts are still active and are not read again, so they
    // stand for a list shown before the change.
    const AppUser listed = userRow(id);
    const AppUser listedTap = userRow(tapUser);

    // Suspended after the list was read.
    setColumn(id, "active", std::int64_t{0});
    setColumn(tapUser, "active", std::int64_t{0});
    EXPECT_EQ(awaitTask(users().signInWithPin(listed, QStringLiteral("1111"))), suspended);
    EXPECT_EQ(awaitTask(users().trySignInWithoutPin(listedTap)), suspended);
    EXPECT_EQ(awaitTask(users().signIn(listedTap)), suspended);
    EXPECT_FALSE(userRow(tapUser).lastLoginAt.has_value());  // nothing stamped
    // A suspended record is refused before any lock or PIN check.
    AppUser lockedSuspended = userRow(id);
    lockedSuspended.pinLockedUntil = clock->now().addSecs(100);
    EXPECT_EQ(awaitTask(users().signInWithPin(lockedSuspended, QStringLiteral("0000"))), suspended);
    // The wrong PIN just tried was not counted, since the refusal came before the PIN was
    // compared.
    EXPECT_EQ(userRow(id).pinFails, 0);

    // Deleted after the list was read.
    run([id, tapUser](Db& db) {
        return db.execute(QStringLiteral("DELETE FROM app_users WHERE id IN (?, ?)"),
                          {id, tapUser});
    });
    const QString removed = QStringLiteral("الحساب ده اتمسح. كلّم المدير.");
    EXPECT_EQ(awaitTask(users().signInWithPin(listed, QStringLiteral("1111"))), removed);
    EXPECT_EQ(awaitTask(users().trySignInWithoutPin(listedTap)), removed);
    EXPECT_FALSE(users().signedIn());
}

// The tap sign-in must look at the stored row, as the copy in hand may predate a PIN. The test
// sets a PIN, sees both the old and the fresh copy refused, then clears it and signs in with the
// old copy.
TEST_F(SignIn, TapSignInOnlyWithoutAPin) {
    const auto owner = addUser(QStringLiteral("المالك"), UserRole::manager);
    // This copy has no PIN and is reused to the end, so a decision based on it alone would let the
    // first tap through.
    const AppUser listed = userRow(owner);
    // A PIN set since the list was read.
    awaitFuture(setUserPin(database(), QStringLiteral("4444"), listed));
    EXPECT_EQ(awaitTask(users().trySignInWithoutPin(listed)),
              QStringLiteral("الحساب ده عليه رقم سري"));
    EXPECT_EQ(awaitTask(users().trySignInWithoutPin(userRow(owner))),
              QStringLiteral("الحساب ده عليه رقم سري"));
    awaitFuture(clearUserPin(database(), listed));
    EXPECT_EQ(awaitTask(users().trySignInWithoutPin(listed)), std::nullopt);
    ASSERT_TRUE(users().signedIn());
    EXPECT_EQ(users().user()->id, owner);
    // A row without a PIN passes the PIN sign-in with any entry.
    users().signOut();
    EXPECT_EQ(withPin(owner, "9999"), std::nullopt);
    EXPECT_TRUE(users().signedIn());
}

// Each write may touch just its own columns. The writes below get a row from before the sign-in
// and the rename, so writing that whole row back would drop lastLoginAt and restore the old name.
TEST_F(SignIn, WritesKeepTheColumnsTheyDoNotOwn) {
    const auto id = addUser(QStringLiteral("نادر"), UserRole::employee, QStringLiteral("1212"), 5);
    const AppUser stale = userRow(id);  // read before the sign-in
    EXPECT_EQ(withPin(id, "1212"), std::nullopt);
    const AppUser signedIn = userRow(id);
    ASSERT_TRUE(signedIn.lastLoginAt.has_value());
    setColumn(id, "name", QStringLiteral("نادر سمير"));

    awaitFuture(setUserPin(database(), QStringLiteral("3434"), stale));
    awaitFuture(setRecoveryAnswer(database(), QStringLiteral("القاهرة"),
                                  QStringLiteral("  مدينتك؟  "), stale));
    // A failure is counted and then reset, so these two writes are also covered by the column
    // checks that follow.
    awaitFuture(applyPinLockout(database(), id, clock->now()));
    awaitFuture(resetPinFailures(database(), id));
    AppUser row = userRow(id);
    EXPECT_EQ(row.lastLoginAt, signedIn.lastLoginAt);
    EXPECT_EQ(row.name, QStringLiteral("نادر سمير"));
    EXPECT_EQ(row.permissions, 5);
    EXPECT_EQ(row.createdAt, stale.createdAt);
    // Also shows that setRecoveryAnswer, called later with the stale row, did not bring back the
    // hash of 1212.
    EXPECT_TRUE(verifyPin(QStringLiteral("3434"), row));
    // The question is stored without the spaces around it.
    EXPECT_EQ(row.recoveryQuestion, QStringLiteral("مدينتك؟"));
    // The answer was saved with a final taa marbuta and is given here with a haa; the check treats
    // the two as equal.
    EXPECT_TRUE(checkRecoveryAnswer(QStringLiteral("القاهره"), row));

    // Clearing the PIN takes the recovery question with it and leaves the rest.
    awaitFuture(clearUserPin(database(), stale));
    row = userRow(id);
    EXPECT_TRUE(row.pinHash.isEmpty());
    EXPECT_TRUE(row.pinSalt.isEmpty());
    EXPECT_FALSE(row.recoveryQuestion.has_value());
    EXPECT_FALSE(row.recoveryAnswerHash.has_value());
    EXPECT_FALSE(row.recoveryAnswerSalt.has_value());
    EXPECT_EQ(row.lastLoginAt, signedIn.lastLoginAt);
    EXPECT_EQ(row.name, QStringLiteral("نادر سمير"));
}

// A new PIN ends a running lock at once: the last sign-in succeeds although the clock has not
// moved.
TEST_F(SignIn, SetUserPinClearsFailuresAndLock) {
    const auto id = addUser(QStringLiteral("هاني"), UserRole::employee, QStringLiteral("1111"));
    // Five is the smallest count that sets a lock.
    for (int i = 0; i < 5; ++i) withPin(id, "0000");
    ASSERT_TRUE(userRow(id).pinLockedUntil.has_value());
    awaitFuture(setUserPin(database(), QStringLiteral("2222"), userRow(id)));
    const AppUser row = userRow(id);
    EXPECT_EQ(row.pinFails, 0);
    EXPECT_FALSE(row.pinLockedUntil.has_value());
    // 24 and 44 characters are the base64 lengths of 16 and 32 bytes, padding included.
    EXPECT_EQ(row.pinSalt.size(), 24);
    EXPECT_EQ(row.pinHash.size(), 44);
    EXPECT_EQ(withPin(id, "2222"), std::nullopt);
}

// PINs and recovery answers are mixed to reach one shared count. Two wrong PINs and a wrong answer
// make 3, which leaves 5 - 3 = 2 tries; one more PIN and one more answer make 5 and lock for 30
// seconds.
TEST_F(SignIn, WrongRecoveryAnswersShareTheLockWithWrongPins) {
    const auto id = addUser(QStringLiteral("ليلى"), UserRole::employee, QStringLiteral("5555"));
    awaitFuture(setRecoveryAnswer(database(), QStringLiteral("فاطمة"),
                                  QStringLiteral("اسم والدتك؟"), userRow(id)));
    const QString wrongAnswer = QStringLiteral("الإجابة مش صح");
    withPin(id, "0000");
    withPin(id, "0000");
    EXPECT_EQ(awaitTask(verifyRecoveryAnswer(database(), userRow(id), QStringLiteral("زينب"))),
              wrongAnswer + QStringLiteral(" (فاضل 2 محاولات)"));
    withPin(id, "0000");
    EXPECT_EQ(awaitTask(verifyRecoveryAnswer(database(), userRow(id), QStringLiteral("زينب"))),
              QStringLiteral("غلط 5 مرات — استنى 30 ثانية"));
    // Locked: the right answer is not checked and nothing is counted.
    EXPECT_EQ(awaitTask(verifyRecoveryAnswer(database(), userRow(id), QStringLiteral("فاطمه"))),
              QStringLiteral("استنى 31 ثانية وجرّب تاني"));
    EXPECT_EQ(withPin(id, "5555"), QStringLiteral("استنى 31 ثانية وجرّب تاني"));
    EXPECT_EQ(userRow(id).pinFails, 5);
    // The wait text said 31 for a lock of 30, and the clock moves by that same number to get past
    // it.
    clock->advanceSeconds(31);
    // A right answer in other letter forms resets the count.
    EXPECT_EQ(awaitTask(verifyRecoveryAnswer(database(), userRow(id), QStringLiteral(" فاطمه "))),
              std::nullopt);
    EXPECT_EQ(userRow(id).pinFails, 0);
    EXPECT_FALSE(userRow(id).pinLockedUntil.has_value());
}

// No account was added, so id 999 matches no row. The call has to return a default result rather
// than fail.
TEST_F(SignIn, LockoutOfAMissingRowWritesNothing) {
    EXPECT_EQ(awaitFuture(applyPinLockout(database(), 999, clock->now())), LockoutResult{});
}

// Follows the signed-in user through a rename, a suspension and a deletion, and counts the change
// signals that listeners receive on the way.
TEST_F(SignIn, RefreshKeepsAnActiveUserAndSignsOutASuspendedOrDeletedOne) {
    const auto id = addUser(QStringLiteral("رامي"), UserRole::employee);
    signInAs(id);
    int heard = 0;
    // Connected after signInAs, so the sign-in itself is not counted and the first refresh makes
    // 1.
    QObject::connect(&users(), &ProviderBase::changed, [&] { ++heard; });
    setColumn(id, "name", QStringLiteral("رامي عادل"));
    awaitTask(users().refreshSignedInUser());
    ASSERT_TRUE(users().signedIn());
    EXPECT_EQ(users().user()->name, QStringLiteral("رامي عادل"));
    EXPECT_EQ(heard, 1);
    awaitTask(users().refreshSignedInUser());  // the same row: still a new value
    EXPECT_EQ(heard, 2);

    setColumn(id, "active", std::int64_t{0});
    awaitTask(users().refreshSignedInUser());
    EXPECT_FALSE(users().signedIn());
    EXPECT_EQ(heard, 3);
    users().signOut();  // none over none is not announced
    EXPECT_EQ(heard, 3);

    setColumn(id, "active", std::int64_t{1});
    // Signs in again because the suspension ended the session; the deletion needs a signed-in user
    // to act on.
    signInAs(id);
    run([id](Db& db) {
        return db.execute(QStringLiteral("DELETE FROM app_users WHERE id = ?"), {id});
    });
    awaitTask(users().refreshSignedInUser());
    EXPECT_FALSE(users().signedIn());
}

// Removing the PIN asks for the current one and counts wrong entries like a sign-in, so this path
// cannot be used to try PINs without limit.
TEST_F(SignIn, RemovingTheLockUsesTheCountedCheck) {
    const auto id = addUser(QStringLiteral("المالك"), UserRole::manager, QStringLiteral("8080"));
    awaitFuture(
        setRecoveryAnswer(database(), QStringLiteral("x1"), QStringLiteral("سؤال"), userRow(id)));
    signInAs(id);
    EXPECT_EQ(awaitTask(users().removePinLock(QStringLiteral("1111"))),
              wrongPinText + QStringLiteral(" (فاضل 4 محاولات)"));
    EXPECT_EQ(userRow(id).pinFails, 1);
    // With the failure above, these four make 5 and start the 30-second lock, so even the right
    // PIN gets the wait text next.
    for (int i = 0; i < 4; ++i) awaitTask(users().removePinLock(QStringLiteral("1111")));
    EXPECT_EQ(awaitTask(users().removePinLock(QStringLiteral("8080"))),
              QStringLiteral("استنى 31 ثانية وجرّب تاني"));
    EXPECT_TRUE(hasPin(userRow(id)));
    clock->advanceSeconds(31);
    // Read after the refused tries, so the + 1 below belongs to the successful removal alone.
    const auto revision = scope->dataRevision().get();
    EXPECT_EQ(awaitTask(users().removePinLock(QStringLiteral("8080"))), std::nullopt);
    const AppUser row = userRow(id);
    EXPECT_FALSE(hasPin(row));
    EXPECT_FALSE(hasRecoveryQuestion(row));
    EXPECT_EQ(row.pinFails, 0);
    ASSERT_TRUE(users().signedIn());
    // The user held in memory must lose the PIN too, not just the row in the database.
    EXPECT_FALSE(hasPin(*users().user()));
    EXPECT_EQ(scope->dataRevision().get(), revision + 1);
}

// Hash values computed with Python's hmac module (see PinHashTest.cpp).
TEST_F(SignIn, StoredPinsMatchTheIndependentImplementationBothWays) {
    // The salt expected below is a fixed text, so it depends on how many salts were drawn before.
    // Giving this user a PIN here could shift it.
    const auto id = addUser(QStringLiteral("أمير"), UserRole::employee);  // no salt drawn yet
    awaitFuture(setUserPin(database(), QStringLiteral("1234"), userRow(id)));
    AppUser row = userRow(id);
    EXPECT_EQ(row.pinSalt, QStringLiteral("AAECAwQFBgcICQoLDA0ODw=="));
    EXPECT_EQ(row.pinHash, QStringLiteral("3ySSg2F9ouySo7mJRWOabmCwguO8BWQ4CuqLU5Oz8Es="));

    // A row stored by another implementation signs in with its PIN.
    setColumn(id, "pin_salt", QStringLiteral("-_-_-_-_-_-_-_-_-_-__g=="));
    setColumn(id, "pin_hash", QStringLiteral("4NkYJGpT4E_pS2Csso5h0bPjZleBlwsrQiBN5VqvQVw="));
    // The old PIN fails once the stored columns are replaced, which shows that the check reads
    // them anew. It counts as one failure, hence 4 tries left.
    EXPECT_EQ(withPin(id, "1234"), wrongPinText + QStringLiteral(" (فاضل 4 محاولات)"));
    EXPECT_EQ(withPin(id, "9876"), std::nullopt);
    EXPECT_TRUE(users().signedIn());
}

// While the start-up check reads the file the sign-in waits for its answer (the reads it sends
// are answered meanwhile), whatever the check takes; the stamp follows the answer, and the
// sign-in ends with it.
TEST_F(SignIn, WaitsForTheStartCheckAndStampsOnceItHasAnswered) {
    const auto id = addUser(QStringLiteral("سارة"), UserRole::employee, QStringLiteral("1357"));
    // The damage state outlives a single test, so it is reset before the check starts and again at
    // the end.
    resetDamagedFileState();
    HeldFileCheck held;
    fileDamageProvider(*scope).state();
    // The sign-in may start only once the check is really held; otherwise the check could finish
    // first and there would be nothing to wait for.
    ASSERT_TRUE(waitUntil([&] { return held.paused(); }));
    // The task is kept instead of awaited, so the test can look at the row while the sign-in is
    // pending.
    auto signingIn = users().signInWithPin(userRow(id), QStringLiteral("1357"));
    // Several rounds of events give a sign-in that does not wait the chance to stamp the row and
    // be caught.
    for (int round = 0; round < 4; ++round) {
        EXPECT_FALSE(userRow(id).lastLoginAt.has_value());  // a read, answered beside the check
        runPostedEvents();
    }
    EXPECT_FALSE(users().signedIn());

    held.release();
    // Awaited only after the release; awaiting it while the check is held would not end.
    EXPECT_EQ(awaitTask(std::move(signingIn)), std::nullopt);
    EXPECT_TRUE(users().signedIn());
    EXPECT_EQ(userRow(id).lastLoginAt, clock->now());
    resetDamagedFileState();
}
