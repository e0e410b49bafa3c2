/*
 * Applies contract edits to the database: spreading the remainder over new months, moving the due
 * day and changing the item note. Each edit runs in one transaction that loads the contract,
 * returns early when there is nothing valid to do, and writes an audit entry along with the
 * change. The entry carries a snapshot of the state before the edit, so the data for it must be
 * read before the rows are updated. The QFuture overloads run the same functions through
 * AppDatabase.
 */
#include "engine/RescheduleOps.h"

#include <QSet>
#include <algorithm>

#include "data/AppDatabase.h"
#include "data/FieldValues.h"
#include "data/QueryHelpers.h"
#include "data/Schema.h"
#include "engine/AuditLog.h"
#include "engine/Calendar.h"
#include "engine/ContractSnapshot.h"
#include "engine/Reschedule.h"
#include "engine/RowChanges.h"
#include "shell/Dates.h"

Schedule rescheduleRemaining(Db& db, const QString& userName, std::int64_t contractId,
                             std::int64_t months, const QDateTime& now) {
    return db.transaction([&]() -> Schedule {
        const std::optional<Contract> contract = contractById(db, contractId);
        if (!contract || contract->status != ContractStatusKind::active || months < 1) return {};
        const std::vector<InstallmentRow> stored = installmentsOfContract(db, contractId);
        Schedule current;
        for (const auto& r : stored) current.push_back(scheduleRowFromInstallmentRow(r));
        // Checked before the audit entry is written, so a refused reschedule leaves no trace in
        // the log.
        if (std::none_of(current.begin(), current.end(), isRowOpen)) return {};

        // Must be taken before writeRowChanges. monthsClosedByReschedule looks in this snapshot
        // for months that were open with something paid; afterwards those months are stored as
        // settled and could no longer be found there.
        const QString snapshot = buildContractSnapshot(db, contractId);
        writeAuditEntry(
            db, QStringLiteral("reschedule"),
            QStringLiteral("جدولة الباقي على ") + QString::number(months) + QStringLiteral(" شهر"),
            userName, {.contractId = contractId, .snapshot = snapshot});
        const Schedule next =
            rescheduleRows(contract->dueDay, months, contract->roundingUnit, current, todayOf(now));
        // Rows are matched by month number, so a new month that reuses a dropped month's number
        // overwrites that row and keeps its id.
        writeRowChanges(db, contractId, stored, next);
        markContractsUnsynced(db, {.contractId = contractId});
        // writeRowChanges updates and inserts but does not delete, so stored months whose number
        // is absent from the new schedule are removed here. With months 1 to 6 stored, 1 to 3 kept
        // and 2 new ones, next holds 1 to 5 and row 6 is deleted.
        QSet<std::int64_t> kept;
        for (const auto& r : next) kept.insert(r.number);
        for (const auto& r : stored)
            if (!kept.contains(r.number))
                db.deleteWhere(schema::installmentRows(), QStringLiteral("id = ?"), {r.id});

        // Counts the whole schedule, closed months included: 3 kept and 5 new months store 8, not
        // the 5 asked for.
        ColumnValues set = {{QStringLiteral("months"), static_cast<std::int64_t>(next.size())}};
        const auto firstOpen = std::find_if(next.begin(), next.end(), isRowOpen);
        // With no open month left, the stored installment amount stays as it was and the contract
        // becomes completed.
        if (firstOpen != next.end())
            set.emplace_back(QStringLiteral("installment_amount"), firstOpen->amountDue);
        set.emplace_back(QStringLiteral("status"),
                         toSqlValue(firstOpen == next.end() ? ContractStatusKind::completed
                                                            : ContractStatusKind::active));
        db.update(schema::contracts(), set, QStringLiteral("id = ?"), {contractId});
        return next;
    });
}

QFuture<Schedule> rescheduleRemaining(AppDatabase& database, const QString& userName,
                                      std::int64_t contractId, std::int64_t months,
                                      const QDateTime& now) {
    // The lambda copies its arguments, so the work does not depend on the caller's references
    // staying alive until it runs.
    return database.run(
        [=](Db& db) { return rescheduleRemaining(db, userName, contractId, months, now); });
}

std::int64_t changeDueDay(Db& db, const QString& userName, std::int64_t contractId,
                          std::int64_t day) {
    return db.transaction([&]() -> std::int64_t {
        const std::optional<Contract> contract = contractById(db, contractId);
        if (!contract || day < 1 || day > 31) return 0;
        // Closed months keep their dates; just the open ones are gathered for moving.
        std::vector<InstallmentRow> open;
        for (const auto& r : installmentsOfContract(db, contractId))
            if (isRowOpen(scheduleRowFromInstallmentRow(r))) open.push_back(r);
        if (open.empty()) return 0;

        // Taken before the batch and the contract update, so it still holds the old due day and
        // dates.
        const QString snapshot = buildContractSnapshot(db, contractId);
        writeAuditEntry(db, QStringLiteral("due_day"),
                        QStringLiteral("موعد السداد اتغيّر من يوم ") +
                            QString::number(contract->dueDay) + QStringLiteral(" ليوم ") +
                            QString::number(day),
                        userName, {.contractId = contractId, .snapshot = snapshot});
        std::vector<BatchStatement> batch;
        for (const auto& r : open) {
            const QDateTime moved = addMonths(r.dueDate, 0, static_cast<int>(day));
            // A month already on the wanted day is left out of the batch and so out of the
            // returned count. The result can be 0 even though the due day was stored and logged.
            if (moved == r.dueDate) continue;
            batch.push_back(
                {QStringLiteral("UPDATE installment_rows SET due_date = ? WHERE id = ?"),
                 {toSqlValue(moved), r.id}});
        }
        if (!batch.empty()) {
            db.batch(batch);
            // The batch is raw SQL, so the table change is announced explicitly, once for all
            // moved rows.
            db.notifyTableUpdates({{QStringLiteral("installment_rows"), UpdateKind::update}});
        }
        // Runs even with an empty batch, because the contract's own due day may differ from the
        // dates of its open months.
        db.update(
            schema::contracts(),
            {{QStringLiteral("due_day"), day}, {QStringLiteral("synced_at"), std::monostate{}}},
            QStringLiteral("id = ?"), {contractId});
        return static_cast<std::int64_t>(batch.size());
    });
}

QFuture<std::int64_t> changeDueDay(AppDatabase& database, const QString& userName,
                                   std::int64_t contractId, std::int64_t day) {
    return database.run([=](Db& db) { return changeDueDay(db, userName, contractId, day); });
}

void saveItemNote(Db& db, const QString& userName, std::int64_t contractId, const OptText& note) {
    db.transaction([&] {
        const std::optional<Contract> contract = contractById(db, contractId);
        if (!contract) return;
        OptText t = note ? OptText(note->trimmed()) : std::nullopt;
        // A note of blanks is stored as no note, which also selects the "cleared" wording of the
        // log entry below.
        if (t && t->isEmpty()) t.reset();
        db.update(schema::contracts(), {{QStringLiteral("notes"), toSqlValue(t)}},
                  QStringLiteral("id = ?"), {contractId});
        const QString details =
            (t ? QStringLiteral("عدّل ملاحظة السلعة — ") : QStringLiteral("مسح ملاحظة السلعة — ")) +
            contract->deviceName;
        // The snapshot is built from the contract loaded before the update, so it describes the
        // old item although the new note is already stored.
        writeAuditEntry(db, QStringLiteral("edit_item"), details, userName,
                        {.contractId = contractId, .snapshot = buildItemSnapshot(*contract)});
    });
}

QFuture<void> saveItemNote(AppDatabase& database, const QString& userName, std::int64_t contractId,
                           const OptText& note) {
    return database.run([=](Db& db) { saveItemNote(db, userName, contractId, note); });
}
