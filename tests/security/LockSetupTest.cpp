// Turning the PIN lock on writes the PIN and the recovery answer in one transaction.
#include "SecurityFixture.h"
#include "data/Sqlite.h"

namespace {

class LockSetup : public SecurityTest {
  protected:
    std::int64_t id = addUser(QStringLiteral("عم حسن"), UserRole::manager);
    // The trigger stands in for a disk failure on one column. RAISE(ABORT) undoes just the
    // statement that hit it, so rolling back any earlier write is left to the transaction under
    // test. Being TEMP, the trigger stays out of the database file.
    void failOn(const char* column) {
        const QString sql = QStringLiteral(
                                "CREATE TEMP TRIGGER fail_write BEFORE UPDATE OF %1 ON app_users "
                                "BEGIN SELECT RAISE(ABORT, 'injected'); END")
                                .arg(QLatin1String(column));
        run([sql](Db& db) { db.execute(sql); });
    }
    void turnLockOn() {
        // The spaces around question and answer are deliberate, since the test below expects the
        // question back trimmed.
        awaitFuture(setUserPinAndRecoveryAnswer(database(), QStringLiteral("2580"),
                                                QStringLiteral(" فاطمة "),
                                                QStringLiteral(" اسم والدتك؟ "), userRow(id)));
    }
};

TEST_F(LockSetup, StoresThePinAndTheRecoveryAnswerTogether) {
    turnLockOn();
    const AppUser row = userRow(id);
    EXPECT_TRUE(verifyPin(QStringLiteral("2580"), row));
    EXPECT_EQ(row.recoveryQuestion, QStringLiteral("اسم والدتك؟"));
    EXPECT_TRUE(checkRecoveryAnswer(QStringLiteral("فاطمة"), row));
    EXPECT_NE(row.pinSalt, row.recoveryAnswerSalt);
}

TEST_F(LockSetup, AFailureOfEitherWriteLeavesNeither) {
    // Failing each column in turn covers both orders: if the two are written by separate
    // statements, one pass fails after the other write has gone through.
    for (const char* column : {"recovery_answer_hash", "pin_hash"}) {
        SCOPED_TRACE(column);
        const AppUser before = userRow(id);
        failOn(column);
        EXPECT_THROW(turnLockOn(), SqliteError);
        EXPECT_EQ(userRow(id), before);
        // The next pass creates a trigger of the same name, which would fail while this one
        // exists.
        run([](Db& db) { db.execute(QStringLiteral("DROP TRIGGER temp.fail_write")); });
    }
}

}  // namespace
