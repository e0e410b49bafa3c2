/*
 * Reads the user table for the sign-in and employee lists, and carries out the manager's changes
 * to employee rows. An operation first checks its input and that somebody is signed in, then moves
 * to the database's thread, where one transaction reads the manager's row afresh, looks at the
 * target row and writes. Refusals are thrown as UserRefusal and reach the caller through co_await,
 * which skips the revision raise. After a finished write the public coroutines raise the data
 * revision, and the list providers, which depend on it, load again. A QPointer guards the scope
 * across the awaits, as it may be gone when the write returns.
 */
#include "security/Users.h"

#include <QCoroFuture>
#include <QPointer>

#include "data/AppDatabase.h"
#include "data/CompanionForms.h"
#include "data/FieldValues.h"
#include "data/QueryHelpers.h"
#include "data/RowReaders.h"
#include "data/Schema.h"
#include "security/CurrentUser.h"
#include "security/PinHash.h"
#include "security/PinLockout.h"
#include "shell/AppScope.h"
#include "shell/ScopedProvider.h"

namespace UserTexts {
QString managerOnly() {
    return QStringLiteral("الموظفين والصلاحيات بيتظبطوا من حساب صاحب المحل.");
}
QString managerNeedsPin() {
    return QStringLiteral(
        "حط رقم سري لحسابك الأول، وبعدين ضيف الموظف — من غيره أي حد يقدر يدخل "
        "بحسابك بلمسة.");
}
QString managerRowRefused() {
    return QStringLiteral("ده حساب المدير — مينفعش يتغيّر من هنا.");
}
QString nameTooShort() {
    return QStringLiteral("اكتب اسم الموظف — حرفين على الأقل.");
}
QString pinNotFourDigits() {
    return QStringLiteral("الرقم السري لازم يكون 4 أرقام.");
}
}  // namespace UserTexts

namespace {

// Keeps the order of the query's rows, so the ORDER BY in the caller's SQL is what sorts the list.
std::vector<AppUser> readUsers(Db& db, const QString& sql) {
    std::vector<AppUser> out;
    for (const ResultRow& row : db.query(sql)) out.push_back(readAppUserRow(row));
    return out;
}

// A list of users, read again after every raise of the revision.
std::unique_ptr<UserListProvider> userListProvider(AppScope& scope,
                                                   std::vector<AppUser> (*list)(Db&)) {
    // The list function is a plain function pointer, so the loader can copy it and call it on the
    // database's thread at a later reload without depending on anything local to this call.
    return makeScopedProvider<std::vector<AppUser>>(
        scope, {&scope.dataRevision()},
        [list](ScopeRef scope) -> QCoro::Task<std::vector<AppUser>> {
            auto rows = scope->database().run([list](Db& db) { return list(db); });
            co_return co_await rows;
        });
}

// The signed-in user's id, or a refusal while nobody is signed in.
std::int64_t signedInId(const std::optional<SignedInUser>& signedIn) {
    // Thrown before any work is queued for the database. Only the id is taken from the signed-in
    // copy, because requireManager reads role, active flag and PIN from the stored row.
    if (!signedIn) throw UserRefusal(UserTexts::managerOnly());
    return signedIn->user.id;
}

// The manager's fresh row; a refusal when it is gone, suspended or no manager's.
AppUser requireManager(Db& db, std::int64_t managerId) {
    // Called inside the transaction of the write it protects. A manager suspended after sign-in is
    // refused here, even though the SignedInUser copy still shows him as active.
    const std::optional<AppUser> manager = findUserById(db, managerId);
    if (!manager || !manager->active || manager->role != UserRole::manager)
        throw UserRefusal(UserTexts::managerOnly());
    return *manager;
}

// The fresh row of an employee, none when it is gone; a refusal for a manager's row.
std::optional<AppUser> employeeRow(Db& db, std::int64_t id) {
    // The two failures differ on purpose for the callers: a missing row comes back as none, so
    // they can end without a write, while a manager's row throws and so abandons the transaction.
    std::optional<AppUser> row = findUserById(db, id);
    if (row && row->role == UserRole::manager) throw UserRefusal(UserTexts::managerRowRefused());
    return row;
}

// Gives back the trimmed text, which is what must be stored. The length is taken after trimming: "
// A " becomes "A", size 1, and is refused, while " Al " becomes "Al", size 2, and passes.
QString checkedName(const QString& name) {
    const QString trimmed = name.trimmed();
    if (trimmed.size() < 2) throw UserRefusal(UserTexts::nameTooShort());
    return trimmed;
}

void checkPin(const QString& pin) {
    if (!isValidPin(pin)) throw UserRefusal(UserTexts::pinNotFourDigits());
}

// Writes just the columns in set, so changing the active flag, for example, leaves a name or PIN
// saved meanwhile by another operation untouched.
void updateColumns(Db& db, std::int64_t id, const ColumnValues& set) {
    db.update(schema::appUsers(), set, QStringLiteral("id = ?"), {id});
}

// The writes without the revision raise, so the editor's save raises once.
//
// The worker's futures are made in statements of their own and then awaited: with GCC 12 a
// lambda that captures by value, made inside a co_await expression, is destroyed twice.
QCoro::Task<std::int64_t> insertEmployee(AppScope& scope, std::optional<SignedInUser> signedIn,
                                         QString name, PermissionSet permissions, QString pin) {
    // The name, the PIN and the sign-in are checked in this order before anything is sent to the
    // database; with several faults the user sees the text of the first.
    const QString trimmed = checkedName(name);
    checkPin(pin);
    const std::int64_t managerId = signedInId(signedIn);
    const QString salt = newPinSalt();
    const std::int64_t mask = permissions.mask();
    // The PIN's hash (tens of milliseconds) is worked out on the database's thread.
    auto inserted = scope.database().run([=](Db& db) {
        // Hashed before the transaction opens, so the slow step does not lengthen it. The lambda
        // holds copies of its values because it runs on another thread.
        const QString hash = hashPin(pin, salt);
        return db.transaction([&] {
            const AppUser manager = requireManager(db, managerId);
            // Looks at the fresh row, so a PIN the manager has set since signing in already
            // counts.
            if (!hasPin(manager)) throw UserRefusal(UserTexts::managerNeedsPin());
            return insertAppUser(
                db, appUserInsertCompanion(trimmed, hash, salt, UserRole::employee, mask));
        });
    });
    co_return co_await inserted;
}

// The name and permissions and, with newPin, the PIN too, in one transaction: a failure leaves
// all of them as they were.
QCoro::Task<bool> writeEmployeeDetails(AppScope& scope, std::optional<SignedInUser> signedIn,
                                       std::int64_t id, QString name, PermissionSet permissions,
                                       std::optional<QString> newPin = std::nullopt) {
    // Here the PIN is checked before the name, so when both are bad the PIN's text is the one
    // shown.
    if (newPin) checkPin(*newPin);
    const QString trimmed = checkedName(name);
    const std::int64_t managerId = signedInId(signedIn);
    const std::int64_t mask = permissions.mask();
    // Without a new PIN the salt and the hash stay empty and are not stored: writeUserPin below
    // runs under the same newPin condition, and the old PIN remains valid.
    const QString salt = newPin ? newPinSalt() : QString();
    auto written = scope.database().run([=](Db& db) {
        const QString hash = newPin ? hashPin(*newPin, salt) : QString();
        return db.transaction([&] {
            requireManager(db, managerId);
            // Leaves before the first update when the employee is gone; the false travels up
            // through updateEmployee, while saveEmployee ignores it.
            if (!employeeRow(db, id)) return false;
            updateColumns(db, id,
                          {{QStringLiteral("name"), SqlValue{trimmed}},
                           {QStringLiteral("permissions"), SqlValue{mask}}});
            if (newPin) writeUserPin(db, id, hash, salt);
            return true;
        });
    });
    co_return co_await written;
}

// Replaces the PIN alone. An id that no longer exists ends without a write and without a throw.
QCoro::Task<void> writeEmployeePin(AppScope& scope, std::optional<SignedInUser> signedIn,
                                   std::int64_t id, QString pin) {
    checkPin(pin);
    const std::int64_t managerId = signedInId(signedIn);
    const QString salt = newPinSalt();
    auto written = scope.database().run([=](Db& db) {
        const QString hash = hashPin(pin, salt);
        db.transaction([&] {
            requireManager(db, managerId);
            if (employeeRow(db, id)) writeUserPin(db, id, hash, salt);
        });
    });
    co_await written;
}

}  // namespace

// Managers come first as long as the stored value of their role sorts below the employee's; the id
// settles the order inside a role.
std::vector<AppUser> activeUsers(Db& db) {
    return readUsers(db, QStringLiteral("SELECT * FROM app_users WHERE active = 1 "
                                        "ORDER BY role ASC, id ASC"));
}

std::vector<AppUser> allUsers(Db& db) {
    return readUsers(db, QStringLiteral("SELECT * FROM app_users ORDER BY role ASC, id ASC"));
}

// Suspended managers count too, as the query does not look at the active flag. Needing the owner
// setup therefore means that no manager row exists at all.
bool hasManager(Db& db) {
    return db
        .queryOne(QStringLiteral("SELECT 1 FROM app_users WHERE role = ? LIMIT 1"),
                  {toSqlValue(UserRole::manager)})
        .has_value();
}

std::unique_ptr<UserListProvider> UsersListProviderTag::create(AppScope& scope) {
    return userListProvider(scope, &activeUsers);
}

std::unique_ptr<UserListProvider> EmployeesProviderTag::create(AppScope& scope) {
    return userListProvider(scope, &allUsers);
}

// The answer of hasManager turned round. It depends on the data revision, so creating the first
// manager must be followed by a raise for this to become false.
std::unique_ptr<FutureProvider<bool>> NeedsOwnerSetupProviderTag::create(AppScope& scope) {
    return makeScopedProvider<bool>(
        scope, {&scope.dataRevision()}, [](ScopeRef scope) -> QCoro::Task<bool> {
            QFuture<bool> any = scope->database().run([](Db& db) { return hasManager(db); });
            co_return !(co_await any);
        });
}

UserListProvider& usersListProvider(AppScope& scope) {
    return scope.provider<UsersListProviderTag>();
}

UserListProvider& employeesProvider(AppScope& scope) {
    return scope.provider<EmployeesProviderTag>();
}

FutureProvider<bool>& needsOwnerSetupProvider(AppScope& scope) {
    return scope.provider<NeedsOwnerSetupProviderTag>();
}

// Compares with the range '0' to '9' instead of asking QChar::isDigit, which would also accept
// Arabic-Indic digits: "1234" passes, "١٢٣٤" and "123" do not.
bool isValidPin(const QString& pin) {
    if (pin.size() != 4) return false;
    for (const QChar c : pin)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

QCoro::Task<std::int64_t> createEmployee(AppScope& scope, std::optional<SignedInUser> signedIn,
                                         QString name, PermissionSet permissions, QString pin) {
    QPointer<AppScope> guarded(&scope);
    const std::int64_t id = co_await insertEmployee(scope, signedIn, name, permissions, pin);
    // The row is already stored at this point, so the id is returned even when the scope has gone
    // and nothing can be raised.
    if (guarded) bumpDataRevision(*guarded);
    co_return id;
}

QCoro::Task<bool> updateEmployee(AppScope& scope, std::optional<SignedInUser> signedIn,
                                 std::int64_t id, QString name, PermissionSet permissions) {
    QPointer<AppScope> guarded(&scope);
    const bool written = co_await writeEmployeeDetails(scope, signedIn, id, name, permissions);
    // Raised also when the answer is false: the row was missing, and reloading takes it out of
    // lists that still show it.
    if (guarded) bumpDataRevision(*guarded);
    co_return written;
}

QCoro::Task<bool> deleteEmployee(AppScope& scope, std::optional<SignedInUser> signedIn,
                                 std::int64_t id) {
    QPointer<AppScope> guarded(&scope);
    const std::int64_t managerId = signedInId(signedIn);
    auto deletedRow = scope.database().run([=](Db& db) {
        return db.transaction([&] {
            requireManager(db, managerId);
            const std::optional<AppUser> row = findUserById(db, id);
            // Reads the row with findUserById and not employeeRow, because a manager's row is
            // answered with false here instead of a refusal.
            if (!row || row->role == UserRole::manager) return false;
            return db.deleteWhere(schema::appUsers(), QStringLiteral("id = ?"), {id}) > 0;
        });
    });
    const bool deleted = co_await deletedRow;
    if (guarded) bumpDataRevision(*guarded);
    co_return deleted;
}

QCoro::Task<void> toggleEmployeeActive(AppScope& scope, std::optional<SignedInUser> signedIn,
                                       AppUser row) {
    QPointer<AppScope> guarded(&scope);
    const std::int64_t managerId = signedInId(signedIn);
    const std::int64_t id = row.id;
    // The new flag is worked out from the caller's row, not from the stored one. A row shown as
    // active stores false, and a second call with that same row stores false again instead of
    // switching back.
    const bool active = !row.active;
    auto written = scope.database().run([=](Db& db) {
        db.transaction([&] {
            requireManager(db, managerId);
            if (employeeRow(db, id))
                updateColumns(db, id, {{QStringLiteral("active"), toSqlValue(active)}});
        });
    });
    co_await written;
    if (guarded) bumpDataRevision(*guarded);
}

QCoro::Task<void> resetEmployeePin(AppScope& scope, std::optional<SignedInUser> signedIn,
                                   AppUser row, QString pin) {
    QPointer<AppScope> guarded(&scope);
    co_await writeEmployeePin(scope, signedIn, row.id, pin);
    if (guarded) bumpDataRevision(*guarded);
}

QCoro::Task<void> saveEmployee(AppScope& scope, std::optional<SignedInUser> signedIn,
                               std::optional<AppUser> row, QString name, PermissionSet permissions,
                               std::optional<QString> newPin) {
    QPointer<AppScope> guarded(&scope);
    if (!row) {
        // insertEmployee takes a plain text, so a missing PIN has to be refused here; whether a
        // given one has four digits is checked there.
        if (!newPin) throw UserRefusal(UserTexts::pinNotFourDigits());
        co_await insertEmployee(scope, signedIn, name, permissions, *newPin);
    } else {
        // One transaction: a bad PIN or a failed write leaves the name and permissions too.
        co_await writeEmployeeDetails(scope, signedIn, row->id, name, permissions, newPin);
    }
    if (!guarded) co_return;
    bumpDataRevision(*guarded);
    // Comes last so that a manager's screens see a current signed-in row after the save. No await
    // lies between the scope check and this call, so the check still holds.
    co_await currentUserProvider(*guarded).refreshSignedInUser();
}

QString managerPinFirstTitle() {
    return QStringLiteral("حط رقم سري لحسابك الأول");
}
