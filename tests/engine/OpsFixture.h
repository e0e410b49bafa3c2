/*
 * Gives engine tests a real database and a fixed time to run against, with helpers to fill tables,
 * read them back and force failures. SetUp brings the temporary database to the current schema and
 * installs the fake clock; TearDown removes the clock again. A test then adds a customer and a
 * contract, runs an operation on db, and reads the result through the row helpers. To prove that
 * an operation wrote nothing, it takes allTables() before and after and compares the two. failOn
 * makes a chosen write fail, so that rollback can be checked the same way.
 */
#pragma once

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QTemporaryDir>
#include <map>
#include <memory>

#include "data/CompanionForms.h"
#include "data/Companions.h"
#include "data/DateTimeValues.h"
#include "data/Db.h"
#include "data/EnumTraits.h"
#include "data/Migrations.h"
#include "data/QueryHelpers.h"
#include "data/RowReaders.h"
#include "data/Schema.h"
#include "platform/Platform.h"
#include "testkit/Dates.h"
#include "testkit/Fakes.h"
#include "testkit/ShopRows.h"
#include "testkit/SqlHelpers.h"

// A shop database on a temporary file, at the current schema, with the process clock replaced by
// a fake at 2024-06-15 12:00 local time. Contract operations run on it synchronously.
class OpsFixture : public ::testing::Test {
  public:
    // Declared before db so that it is created first and destroyed last: the directory must
    // outlive the open database file.
    QTemporaryDir dir;
    Db db = Db::open(dir.filePath(QStringLiteral("morvek.sqlite")));
    std::shared_ptr<FakeClock> clock =
        std::make_shared<FakeClock>(QDateTime(QDate(2024, 6, 15), QTime(12, 0)));

    void SetUp() override {
        runOpeningSequence(db, buildMigrationPlan());
        Platform::setClock(clock);
    }
    // The platform clock is shared by the whole process, so it is put back for the tests that
    // follow.
    void TearDown() override { Platform::reset(); }

    std::int64_t customer(const QString& name = QStringLiteral("سعيد")) {
        return insertTestCustomer(db, name);
    }

    // An installment contract with one row per amount, due on the 10th of the months after
    // 2024-01-10, nothing paid.
    std::int64_t contractWithRows(std::int64_t customerId, const std::vector<std::int64_t>& amounts,
                                  ContractsCompanion c = {}) {
        // A companion that already names a customer is used as it is, and amounts then shapes only
        // the rows. Otherwise the contract is built from the amounts.
        if (!c.customerId.present()) {
            std::int64_t total = 0;
            for (auto a : amounts) total += a;
            c = testContractCompanion(customerId, static_cast<std::int64_t>(amounts.size()),
                                      amounts.empty() ? 0 : amounts.front());
            // Cost, price and financed sum are all equal to the total, so the contract has no
            // margin, down payment or interest. Five rows of 1000 give 5000 in each field.
            c.cost = total;
            c.cashPrice = total;
            c.financed = total;
            c.totalDeferred = total;
        }
        const std::int64_t id = insertTestContract(db, c);
        // Row numbers start at 1: k = 0 is row 1, due 10 February, and k = 4 is row 5, due 10
        // June.
        for (std::size_t k = 0; k < amounts.size(); ++k)
            insertTestInstallment(db, id, static_cast<std::int64_t>(k + 1),
                                  day(2024, 2, 10).addMonths(static_cast<int>(k)), amounts[k]);
        return id;
    }

    // The id must exist, as the result is dereferenced unchecked.
    Contract contract(std::int64_t id) { return *contractById(db, id); }
    std::vector<InstallmentRow> rowsOf(std::int64_t id) { return installmentsOfContract(db, id); }
    InstallmentRow row(std::int64_t contractId, std::int64_t number) {
        for (const auto& r : rowsOf(contractId))
            if (r.number == number) return r;
        // Throwing makes a wrong row number fail the test rather than compare against an empty
        // row.
        throw std::runtime_error("no such row");
    }

    std::vector<AuditLogData> audit() { return auditEntries(db); }
    std::vector<Payment> payments() {
        std::vector<Payment> out;
        for (const auto& r : db.query(QStringLiteral("SELECT * FROM payments ORDER BY id")))
            out.push_back(readPaymentRow(r));
        return out;
    }

    // Every table but audit_log, each row as text in rowid order.
    std::map<QString, QStringList> tablesButAudit() {
        std::map<QString, QStringList> out;
        for (const TableDef* t : schema::allTables()) {
            if (t->name == QLatin1String("audit_log")) continue;
            // Taking the reference creates the key, so a table without rows still appears, with an
            // empty list.
            QStringList& rows = out[t->name];
            for (const auto& r :
                 db.query(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(t->name))) {
                QStringList cells;
                for (std::size_t i = 0; i < r.size(); ++i) {
                    const SqlValue& v = r.at(i);
                    QString cell = r.label(i) + QLatin1Char('=');
                    // Each storage type looks different, so a change of type shows up as well as a
                    // change of value: integer 5 is 5, real 5 is 5r and text 5 is in quotes.
                    // Seventeen digits tell any two doubles apart.
                    if (isNull(v))
                        cell += QStringLiteral("NULL");
                    else if (const auto* n = std::get_if<std::int64_t>(&v))
                        cell += QString::number(*n);
                    else if (const auto* d = std::get_if<double>(&v))
                        cell += QString::number(*d, 'g', 17) + QStringLiteral("r");
                    else
                        cell += QLatin1Char('"') + std::get<QString>(v) + QLatin1Char('"');
                    cells << cell;
                }
                rows << cells.join(QStringLiteral(", "));
            }
        }
        return out;
    }
    // Every table including audit_log.
    std::map<QString, QStringList> allTables() {
        auto out = tablesButAudit();
        QStringList& a = out[QStringLiteral("audit_log")];
        for (const auto& e : audit()) a << toStringOf(e);
        return out;
    }
    // Absent ids are written as a dash. The snapshot is not part of the text, so tests that care
    // about it check it directly.
    static QString toStringOf(const AuditLogData& e);

    // A temporary trigger that makes every insert into (or update of) table fail.
    void failOn(const QString& table, const QString& event = QStringLiteral("INSERT")) {
        // ABORT takes back only the failing statement, so undoing earlier ones is left to the
        // operation under test. The trigger is temporary and lives on this connection.
        db.execute(QStringLiteral("CREATE TEMP TRIGGER fail_%1_%2 BEFORE %2 ON \"%1\" BEGIN SELECT "
                                  "RAISE(ABORT, 'injected failure'); END")
                       .arg(table, event));
    }
};

inline QString OpsFixture::toStringOf(const AuditLogData& e) {
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
        .arg(e.id)
        .arg(e.action, e.details, e.userName,
             e.contractId ? QString::number(*e.contractId) : QStringLiteral("-"),
             e.paymentId ? QString::number(*e.paymentId) : QStringLiteral("-"),
             e.undoOf ? QString::number(*e.undoOf) : QStringLiteral("-"));
}
