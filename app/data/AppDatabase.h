#pragma once

#include <QFuture>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "data/DatabaseConnection.h"
#include "data/Migrations.h"
#include "data/QueryHelpers.h"
#include "data/Tables.h"

// The program's one database object: the connection to the shop's file, the migration plan
// that opening runs, and the eleven table objects. Statements are closures sent to the
// database worker: run(fn) answers with a QFuture of fn's result, or of its exception with
// its type intact (so a DatabaseTooNewError is still one on the UI side).
class AppDatabase {
  public:
    // Stores the connection and makes nothing else yet.
    explicit AppDatabase(std::shared_ptr<DatabaseConnection> connection);
    ~AppDatabase();
    AppDatabase(const AppDatabase&) = delete;
    AppDatabase& operator=(const AppDatabase&) = delete;

    template <class F>
    QFuture<std::invoke_result_t<F, Db&>> run(F&& fn) {
        handOverMigrationPlan();
        return connection_->run(std::forward<F>(fn));
    }

    // First ends change announcements, then closes the connection and its worker. Statements
    // after it fail; the file is not opened again.
    void close();
    // Asked on the worker before the opening writes anything into the file (a create, an
    // upgrade); it throws to hold the opening (DatabaseConnection::setOpeningGate).
    void setOpeningGate(std::function<void()> gate) {
        connection_->setOpeningGate(std::move(gate));
    }
    bool isClosed() const { return connection_->isClosed(); }
    // Called once, on the closing thread, when close() begins (before the connection closes):
    // what holds on to this object (a snapshot hook) lets go of it there.
    void addCloseListener(std::function<void()> listener);

    DatabaseConnection& connection() { return *connection_; }

    // A consistent copy of the database into a new file at target, made on the worker in
    // short steps with the other requests taken between them (copyLiveDatabaseInSteps).
    QFuture<void> copyInSteps(const QString& target);

    // Built at first use, then kept.
    const MigrationPlan& migrationPlan();

    // One getter per table; each object is made at the first call and kept.
    const CustomersTable& customers();
    const ContractsTable& contracts();
    const InstallmentRowsTable& installmentRows();
    const PaymentsTable& payments();
    const ExpensesTable& expenses();
    const AppSettingsTable& appSettings();
    const AppUsersTable& appUsers();
    const AuditLogTable& auditLog();
    const SyncMarksTable& syncMarks();
    const ExtraPhotosTable& extraPhotos();
    const LookupDeletionsTable& lookupDeletions();
    // The eleven in schema order.
    std::vector<const TableObject*> allTables();

    // The shared query helpers, each run on the worker.
    QFuture<std::vector<InstallmentRow>> installmentsOfContract(std::int64_t contractId);
    QFuture<std::optional<Customer>> customerById(std::int64_t id);
    QFuture<std::optional<Contract>> contractById(std::int64_t id);
    // The code in its stored form; none at once, without reaching the worker, for the empty
    // text.
    QFuture<std::optional<Contract>> contractByLookupCode(const QString& code);
    QFuture<bool> replaceAppUser(const AppUser& user);
    QFuture<std::int64_t> insertAppUser(const AppUsersCompanion& user);

  private:
    void handOverMigrationPlan();
    template <class T>
    const T& lazy(std::unique_ptr<T>& slot);

    std::shared_ptr<DatabaseConnection> connection_;
    std::mutex closeListenersMutex_;
    std::vector<std::function<void()>> closeListeners_;
    std::once_flag planOnce_;
    std::once_flag planHandedOver_;
    std::unique_ptr<MigrationPlan> plan_;
    std::mutex tablesMutex_;
    std::unique_ptr<CustomersTable> customers_;
    std::unique_ptr<ContractsTable> contracts_;
    std::unique_ptr<InstallmentRowsTable> installmentRows_;
    std::unique_ptr<PaymentsTable> payments_;
    std::unique_ptr<ExpensesTable> expenses_;
    std::unique_ptr<AppSettingsTable> appSettings_;
    std::unique_ptr<AppUsersTable> appUsers_;
    std::unique_ptr<AuditLogTable> auditLog_;
    std::unique_ptr<SyncMarksTable> syncMarks_;
    std::unique_ptr<ExtraPhotosTable> extraPhotos_;
    std::unique_ptr<LookupDeletionsTable> lookupDeletions_;
};
