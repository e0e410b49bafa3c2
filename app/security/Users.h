#pragma once

#include <QCoroTask>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "data/Errors.h"
#include "data/Rows.h"
#include "security/Permissions.h"
#include "security/SignedInUser.h"
#include "shell/Providers.h"

class AppScope;
class Db;

// A refusal of a user operation; its message is the sentence to show.
class UserRefusal : public AppError {
    using AppError::AppError;
};

namespace UserTexts {
QString managerOnly();        // nobody, or no manager, is signed in
QString managerNeedsPin();    // an employee is added while the manager has no PIN
QString managerRowRefused();  // an employee operation aimed at a manager's row
QString nameTooShort();       // an employee name under two characters
QString pinNotFourDigits();   // a PIN that is not four digits
}  // namespace UserTexts

// The title of the offer to set the manager's PIN before the first employee.
QString managerPinFirstTitle();

// ---- lists ----
// Active users, managers first, each role by id.
std::vector<AppUser> activeUsers(Db& db);
// Every user, managers first, each role by id.
std::vector<AppUser> allUsers(Db& db);
bool hasManager(Db& db);

using UserListProvider = FutureProvider<std::vector<AppUser>>;
struct UsersListProviderTag {
    using Provider = UserListProvider;
    static std::unique_ptr<Provider> create(AppScope& scope);
};
struct EmployeesProviderTag {
    using Provider = UserListProvider;
    static std::unique_ptr<Provider> create(AppScope& scope);
};
struct NeedsOwnerSetupProviderTag {
    using Provider = FutureProvider<bool>;
    static std::unique_ptr<Provider> create(AppScope& scope);
};
// The users offered for sign-in (active ones), read again after every raise of the revision.
UserListProvider& usersListProvider(AppScope& scope);
// Every user, for the employees screen.
UserListProvider& employeesProvider(AppScope& scope);
// True while the shop has no manager.
FutureProvider<bool>& needsOwnerSetupProvider(AppScope& scope);

// ---- employee operations ----
// Each is given the signed-in user (currentUserProvider(scope).value() at the call) and
// needs him to be an active manager, his row read fresh; each refuses a manager's row with a
// UserRefusal, writes only its own columns by id and raises the data revision after the write
// (deleteEmployee and saveEmployee included).

// A new active employee with the trimmed name, the permissions and the hashed PIN; refused
// while the signed-in manager has no PIN. Answers the new id.
QCoro::Task<std::int64_t> createEmployee(AppScope& scope, std::optional<SignedInUser> signedIn,
                                         QString name, PermissionSet permissions, QString pin);
// New name and permissions of an employee; false when the row is gone.
QCoro::Task<bool> updateEmployee(AppScope& scope, std::optional<SignedInUser> signedIn,
                                 std::int64_t id, QString name, PermissionSet permissions);
// Deletes an employee's row; a manager's row or a missing id is left alone (false).
QCoro::Task<bool> deleteEmployee(AppScope& scope, std::optional<SignedInUser> signedIn,
                                 std::int64_t id);
// Suspends an active employee or restores a suspended one (by the given row's flag).
QCoro::Task<void> toggleEmployeeActive(AppScope& scope, std::optional<SignedInUser> signedIn,
                                       AppUser row);
// A new PIN for an employee: fresh salt and hash, failures 0, lock cleared.
QCoro::Task<void> resetEmployeePin(AppScope& scope, std::optional<SignedInUser> signedIn,
                                   AppUser row, QString pin);

// The employee editor's save: creates (row none; a PIN is required) or updates the row and,
// when a new PIN is given, stores it; then the revision is raised and the signed-in user
// refreshed.
QCoro::Task<void> saveEmployee(AppScope& scope, std::optional<SignedInUser> signedIn,
                               std::optional<AppUser> row, QString name, PermissionSet permissions,
                               std::optional<QString> newPin);

// A PIN is exactly four Latin digits.
bool isValidPin(const QString& pin);
