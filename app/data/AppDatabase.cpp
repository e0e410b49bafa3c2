/*
 * Sends work to the shared connection and makes the plan and the table objects when they are first
 * needed. A request hands the migration plan to the connection before it is queued, because
 * opening the file runs that plan. Two once flags guard the plan, one mutex the table slots and
 * another the close listeners, so these parts do not block each other.
 */
#include "data/AppDatabase.h"

#include "data/OnlineCopy.h"

AppDatabase::AppDatabase(std::shared_ptr<DatabaseConnection> connection)
    : connection_(std::move(connection)) {}

AppDatabase::~AppDatabase() {
    close();
}

void AppDatabase::close() {
    std::vector<std::function<void()>> listeners;
    {
        std::lock_guard lock(closeListenersMutex_);
        // Taken out under the lock but called outside it, so a listener may call addCloseListener
        // without a deadlock. A second close(), such as the destructor's, finds the list empty and
        // calls none of them again.
        listeners.swap(closeListeners_);
    }
    for (const auto& listener : listeners) listener();
    // The connection stops announcing before it closes.
    connection_->close();
}

void AppDatabase::addCloseListener(std::function<void()> listener) {
    std::lock_guard lock(closeListenersMutex_);
    closeListeners_.push_back(std::move(listener));
}

QFuture<void> AppDatabase::copyInSteps(const QString& target) {
    // This path does not go through run(), so it has to hand the plan over itself.
    handOverMigrationPlan();
    return copyLiveDatabaseInSteps(connection_, target);
}

const MigrationPlan& AppDatabase::migrationPlan() {
    // If building throws, the flag stays unset and the next call tries again.
    std::call_once(planOnce_,
                   [this] { plan_ = std::make_unique<MigrationPlan>(buildMigrationPlan()); });
    return *plan_;
}

void AppDatabase::handOverMigrationPlan() {
    // Needs its own flag: migrationPlan() runs inside this call and would deadlock on a shared
    // one.
    std::call_once(planHandedOver_, [this] { connection_->setMigrationPlan(migrationPlan()); });
}

template <class T>
const T& AppDatabase::lazy(std::unique_ptr<T>& slot) {
    // The reference outlives the lock because a filled slot is not replaced. The mutex is not
    // recursive, so the constructor of T must not call a table getter.
    std::lock_guard lock(tablesMutex_);
    if (!slot) slot = std::make_unique<T>(this);
    return *slot;
}

const CustomersTable& AppDatabase::customers() {
    return lazy(customers_);
}
const ContractsTable& AppDatabase::contracts() {
    return lazy(contracts_);
}
const InstallmentRowsTable& AppDatabase::installmentRows() {
    return lazy(installmentRows_);
}
const PaymentsTable& AppDatabase::payments() {
    return lazy(payments_);
}
const ExpensesTable& AppDatabase::expenses() {
    return lazy(expenses_);
}
const AppSettingsTable& AppDatabase::appSettings() {
    return lazy(appSettings_);
}
const AppUsersTable& AppDatabase::appUsers() {
    return lazy(appUsers_);
}
const AuditLogTable& AppDatabase::auditLog() {
    return lazy(auditLog_);
}
const SyncMarksTable& AppDatabase::syncMarks() {
    return lazy(syncMarks_);
}
const ExtraPhotosTable& AppDatabase::extraPhotos() {
    return lazy(extraPhotos_);
}
const LookupDeletionsTable& AppDatabase::lookupDeletions() {
    return lazy(lookupDeletions_);
}

// Makes the tables still missing; the pointers stay owned by this object.
std::vector<const TableObject*> AppDatabase::allTables() {
    return {&customers(), &contracts(),   &installmentRows(), &payments(),
            &expenses(),  &appSettings(), &appUsers(),        &auditLog(),
            &syncMarks(), &extraPhotos(), &lookupDeletions()};
}

QFuture<std::vector<InstallmentRow>> AppDatabase::installmentsOfContract(std::int64_t contractId) {
    // The closure runs later on the worker, so it captures by value. The leading :: picks the free
    // function, as the plain name would find this member.
    return run([contractId](Db& db) { return ::installmentsOfContract(db, contractId); });
}

QFuture<std::optional<Customer>> AppDatabase::customerById(std::int64_t id) {
    return run([id](Db& db) { return ::customerById(db, id); });
}

QFuture<std::optional<Contract>> AppDatabase::contractById(std::int64_t id) {
    return run([id](Db& db) { return ::contractById(db, id); });
}

QFuture<std::optional<Contract>> AppDatabase::contractByLookupCode(const QString& code) {
    if (code.isEmpty()) return QtFuture::makeReadyFuture(std::optional<Contract>());
    return run([code](Db& db) { return ::contractByLookupCode(db, code); });
}

QFuture<bool> AppDatabase::replaceAppUser(const AppUser& user) {
    return run([user](Db& db) { return ::replaceAppUser(db, user); });
}

QFuture<std::int64_t> AppDatabase::insertAppUser(const AppUsersCompanion& user) {
    return run([user](Db& db) { return ::insertAppUser(db, user); });
}
