/*
 * Tests the user lists and what a manager may do to employee accounts: create, edit, suspend,
 * reset the PIN and delete. The operations receive the scope and the current sign-in value, so
 * each test first signs in whoever should be acting. Refusals arrive as a UserRefusal exception,
 * which refusalOf turns into text; deleteEmployee answers with a bool instead. After a call the
 * tests read the row again, and several compare the data revision, which the lists and the
 * owner-setup check follow.
 */
#include "SecurityFixture.h"
#include "security/Users.h"

namespace {

// Keeps the order of the list, so comparing names checks the sorting as well as the content.
std::vector<QString> namesOf(const std::vector<AppUser>& users) {
    std::vector<QString> out;
    for (const auto& u : users) out.push_back(u.name);
    return out;
}

// The refusal text of a task that must be refused.
template <class T>
QString refusalOf(QCoro::Task<T> task) {
    // Just UserRefusal is caught. Any other exception, such as a database error, goes on to fail
    // the test rather than pass as a refusal.
    try {
        awaitTask(std::move(task));
    } catch (const UserRefusal& refusal) {
        return refusal.message();
    }
    // Reached when the task finished normally. The text matches no real refusal, so the comparison
    // in the test fails and shows why.
    return QStringLiteral("(not refused)");
}

}  // namespace

// Each test starts with one manager who has a PIN, and counts of rows include that manager.
class Users : public SecurityTest {
  protected:
    // This initializer runs while the fixture is constructed, before SetUp. The base class must
    // therefore have the database ready when its own constructor ends.
    std::int64_t managerId =
        addUser(QStringLiteral("المالك"), UserRole::manager, QStringLiteral("9090"));
};

// The accounts are added in mixed order, an employee before the second manager, so plain id order
// would fail. The sign-in list drops the suspended employee, while the list for managing employees
// keeps them.
TEST_F(Users, ListsManagersFirstThenByIdAndLeaveSuspendedOutOfSignIn) {
    const auto e1 = addUser(QStringLiteral("موظف ١"), UserRole::employee);
    addUser(QStringLiteral("مدير ٢"), UserRole::manager);
    const auto e2 = addUser(QStringLiteral("موظف ٢"), UserRole::employee);
    setColumn(e1, "active", std::int64_t{0});
    EXPECT_EQ(namesOf(readProvider(usersListProvider(*scope))),
              (std::vector<QString>{QStringLiteral("المالك"), QStringLiteral("مدير ٢"),
                                    QStringLiteral("موظف ٢")}));
    EXPECT_EQ(namesOf(readProvider(employeesProvider(*scope))),
              (std::vector<QString>{QStringLiteral("المالك"), QStringLiteral("مدير ٢"),
                                    QStringLiteral("موظف ١"), QStringLiteral("موظف ٢")}));
    (void)e2;
}

// The answer is kept until the data revision changes. Deleting the rows directly leaves the old
// answer in place, and bumpDataRevision makes the provider read again.
TEST_F(Users, NeedsOwnerSetupFollowsTheRevision) {
    EXPECT_FALSE(readProvider(needsOwnerSetupProvider(*scope)));
    run([](Db& db) { return db.execute(QStringLiteral("DELETE FROM app_users")); });
    EXPECT_FALSE(readProvider(needsOwnerSetupProvider(*scope)));  // not raised yet
    bumpDataRevision(*scope);
    EXPECT_TRUE(readProvider(needsOwnerSetupProvider(*scope)));
}

// Each refused call breaks one condition and keeps the others valid, so the text names the
// condition that was missed: nobody signed in, an employee, a manager without a PIN, then a bad
// name and a bad PIN.
TEST_F(Users, CreateEmployeeNeedsASignedInManagerWithAPin) {
    const PermissionSet perms(1 + 4);
    EXPECT_EQ(refusalOf(createEmployee(*scope, users().value(), QStringLiteral("وليد"), perms,
                                       QStringLiteral("1234"))),
              UserTexts::managerOnly());

    // Even an employee with 255 as permissions is refused, so it is the role that counts here and
    // not the permission bits.
    const auto employee = addUser(QStringLiteral("موظف"), UserRole::employee, QString(), 255);
    signInAs(employee);
    EXPECT_EQ(refusalOf(createEmployee(*scope, users().value(), QStringLiteral("وليد"), perms,
                                       QStringLiteral("1234"))),
              UserTexts::managerOnly());

    const auto tapManager = addUser(QStringLiteral("مالك بلا رقم"), UserRole::manager);
    signInAs(tapManager);
    EXPECT_EQ(refusalOf(createEmployee(*scope, users().value(), QStringLiteral("وليد"), perms,
                                       QStringLiteral("1234"))),
              UserTexts::managerNeedsPin());

    signInAs(managerId);
    // Spaces are trimmed before the length is checked: this name is three characters long but has
    // one letter.
    EXPECT_EQ(refusalOf(createEmployee(*scope, users().value(), QStringLiteral(" و "), perms,
                                       QStringLiteral("1234"))),
              UserTexts::nameTooShort());
    // Four characters are not enough; each has to be a digit.
    EXPECT_EQ(refusalOf(createEmployee(*scope, users().value(), QStringLiteral("وليد"), perms,
                                       QStringLiteral("12a4"))),
              UserTexts::pinNotFourDigits());
    // The three rows are the fixture's manager and the employee and manager added above.
    EXPECT_EQ(readProvider(employeesProvider(*scope)).size(), 3u);  // nothing was added

    // Taken after the refusals, so the + 1 at the end belongs to the one successful creation.
    const auto revision = scope->dataRevision().get();
    const auto id = awaitTask(createEmployee(*scope, users().value(), QStringLiteral("  وليد  "),
                                             perms, QStringLiteral("1234")));
    const AppUser row = userRow(id);
    EXPECT_EQ(row.name, QStringLiteral("وليد"));
    EXPECT_EQ(row.role, UserRole::employee);
    EXPECT_EQ(row.permissions, 5);
    EXPECT_TRUE(row.active);
    EXPECT_EQ(row.pinFails, 0);
    EXPECT_TRUE(verifyPin(QStringLiteral("1234"), row));
    EXPECT_FALSE(row.recoveryQuestion.has_value());
    EXPECT_EQ(scope->dataRevision().get(), revision + 1);
}

// Employee operations must not reach a manager's row. Toggling, resetting and updating throw a
// refusal, while deleting returns false, for the manager's own row and an unknown id as well.
TEST_F(Users, EmployeeOperationsRefuseAManagersRow) {
    const auto second = addUser(QStringLiteral("مدير تاني"), UserRole::manager);
    signInAs(managerId);
    const AppUser target = userRow(second);
    EXPECT_EQ(refusalOf(toggleEmployeeActive(*scope, users().value(), target)),
              UserTexts::managerRowRefused());
    EXPECT_EQ(refusalOf(resetEmployeePin(*scope, users().value(), target, QStringLiteral("1111"))),
              UserTexts::managerRowRefused());
    EXPECT_EQ(refusalOf(updateEmployee(*scope, users().value(), second, QStringLiteral("اسم"),
                                       PermissionSet(0))),
              UserTexts::managerRowRefused());
    EXPECT_FALSE(awaitTask(deleteEmployee(*scope, users().value(), second)));
    EXPECT_FALSE(awaitTask(deleteEmployee(*scope, users().value(), managerId)));
    // Compares the whole row, so a change to any compared column by one of the refused calls would
    // show.
    EXPECT_EQ(userRow(second), target);  // untouched
    EXPECT_FALSE(awaitTask(deleteEmployee(*scope, users().value(), 999)));
}

// Runs one employee through edit, suspension, PIN reset and deletion, and checks after the writes
// that the columns they do not own are unchanged.
TEST_F(Users, EmployeeWritesKeepOtherColumns) {
    const auto id = addUser(QStringLiteral("سامي"), UserRole::employee, QStringLiteral("1111"), 1);
    // Signs in for real first, so that lastLoginAt holds a value that a careless write could lose.
    EXPECT_EQ(awaitTask(users().signInWithPin(userRow(id), QStringLiteral("1111"))), std::nullopt);
    awaitFuture(
        setRecoveryAnswer(database(), QStringLiteral("ا"), QStringLiteral("سؤال"), userRow(id)));
    const AppUser before = userRow(id);
    signInAs(managerId);

    EXPECT_TRUE(awaitTask(
        updateEmployee(*scope, users().value(), id, QStringLiteral("سامي علي"), PermissionSet(9))));
    AppUser row = userRow(id);
    EXPECT_EQ(row.name, QStringLiteral("سامي علي"));
    EXPECT_EQ(row.permissions, 9);
    EXPECT_EQ(row.lastLoginAt, before.lastLoginAt);
    EXPECT_EQ(row.pinHash, before.pinHash);
    EXPECT_EQ(row.recoveryAnswerHash, before.recoveryAnswerHash);

    awaitTask(toggleEmployeeActive(*scope, users().value(), row));
    row = userRow(id);
    EXPECT_FALSE(row.active);
    EXPECT_EQ(row.name, QStringLiteral("سامي علي"));
    EXPECT_EQ(row.lastLoginAt, before.lastLoginAt);
    // A suspended employee cannot sign in.
    EXPECT_EQ(awaitTask(users().signInWithPin(row, QStringLiteral("1111"))),
              QStringLiteral("الحساب ده موقوف. كلّم المدير."));
    // The manager is signed in again, so the next toggle has the right person acting whatever the
    // refused sign-in left behind.
    signInAs(managerId);
    // The row handed over was read while suspended, and the toggle turns it active again.
    awaitTask(toggleEmployeeActive(*scope, users().value(), row));
    EXPECT_TRUE(userRow(id).active);

    // Written directly, to give the reset a count to clear without seven wrong entries and their
    // locks.
    setColumn(id, "pin_fails", std::int64_t{7});
    awaitTask(resetEmployeePin(*scope, users().value(), userRow(id), QStringLiteral("2222")));
    row = userRow(id);
    EXPECT_TRUE(verifyPin(QStringLiteral("2222"), row));
    EXPECT_EQ(row.pinFails, 0);
    EXPECT_EQ(row.lastLoginAt, before.lastLoginAt);
    // Unlike clearUserPin, which removes the recovery question, a reset by the manager leaves it
    // in place.
    EXPECT_EQ(row.recoveryQuestion, before.recoveryQuestion);  // the question stays

    EXPECT_TRUE(awaitTask(deleteEmployee(*scope, users().value(), id)));
    EXPECT_FALSE(awaitFuture(findUserById(database(), id)).has_value());
}

// Without an existing employee the call creates one and a PIN is required; with one it updates,
// and the PIN is optional.
TEST_F(Users, SaveEmployeeCreatesOrUpdatesThenRefreshes) {
    signInAs(managerId);
    const auto revision = scope->dataRevision().get();
    // The revision was read before this refusal, so the single step checked further down also
    // shows that a refused save does not raise it.
    EXPECT_EQ(refusalOf(saveEmployee(*scope, users().value(), std::nullopt, QStringLiteral("حسن"),
                                     newEmployeePermissions(), std::nullopt)),
              UserTexts::pinNotFourDigits());
    awaitTask(saveEmployee(*scope, users().value(), std::nullopt, QStringLiteral("حسن"),
                           newEmployeePermissions(), QStringLiteral("4321")));
    const auto list = readProvider(employeesProvider(*scope));
    ASSERT_EQ(list.size(), 2u);
    // Managers are listed first, so the new employee is the last entry.
    const AppUser created = list.back();
    EXPECT_EQ(created.permissions, 1);
    EXPECT_EQ(scope->dataRevision().get(), revision + 1);

    // Saved without a new PIN: PIN, failures and lock stay as they were.
    setColumn(created.id, "pin_fails", std::int64_t{3});
    // The row passed in still says 0 failures while the database says 3. The 3 must survive, so
    // the count may not be written back from the caller's copy.
    awaitTask(saveEmployee(*scope, users().value(), created, QStringLiteral("حسن محمود"),
                           PermissionSet(3), std::nullopt));
    AppUser row = userRow(created.id);
    EXPECT_EQ(row.name, QStringLiteral("حسن محمود"));
    EXPECT_EQ(row.pinHash, created.pinHash);
    EXPECT_EQ(row.pinFails, 3);

    // A bad new PIN writes nothing at all.
    EXPECT_EQ(refusalOf(saveEmployee(*scope, users().value(), row, QStringLiteral("اسم جديد"),
                                     PermissionSet(0), QStringLiteral("12"))),
              UserTexts::pinNotFourDigits());
    // The new name was valid, yet it must not be saved when the PIN beside it is refused.
    EXPECT_EQ(userRow(created.id).name, QStringLiteral("حسن محمود"));

    awaitTask(saveEmployee(*scope, users().value(), row, QStringLiteral("حسن محمود"),
                           PermissionSet(3), QStringLiteral("5678")));
    row = userRow(created.id);
    EXPECT_TRUE(verifyPin(QStringLiteral("5678"), row));
    EXPECT_EQ(row.pinFails, 0);
    ASSERT_TRUE(users().signedIn());
    EXPECT_EQ(users().user()->id, managerId);
}

// The details and the PIN have to be saved together or not at all. The first write succeeds and
// the second fails, so the old name can come back only if both share one transaction.
TEST_F(Users, AnEmployeeEditWhosePinWriteFailsLeavesTheDetailsToo) {
    const auto id = addUser(QStringLiteral("سامي"), UserRole::employee, QStringLiteral("1111"), 1);
    signInAs(managerId);
    const AppUser before = userRow(id);
    // The PIN, written after the name and permissions, fails on the program's own connection.
    run([](Db& db) {
        // A TEMP trigger exists just for the connection that made it, so it has to be created
        // through the program's own. It fires for updates that set pin_hash, which lets the write
        // of name and permissions through first.
        db.execute(
            QStringLiteral("CREATE TEMP TRIGGER fail_pin BEFORE UPDATE OF pin_hash ON app_users "
                           "BEGIN SELECT RAISE(ABORT, 'injected'); END"));
    });
    EXPECT_THROW(awaitTask(saveEmployee(*scope, users().value(), before, QStringLiteral("سامي علي"),
                                        PermissionSet(9), QStringLiteral("2222"))),
                 SqliteError);
    // The whole row is compared, so name, permissions and PIN must all be as before.
    EXPECT_EQ(userRow(id), before);
}
