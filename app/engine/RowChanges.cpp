#include "engine/RowChanges.h"

#include <QHash>

#include "data/FieldValues.h"
#include "data/TableUpdates.h"

namespace {

// The written columns of a stored month, in the order of the update's binds.
Db::Binds storedColumnValues(const InstallmentRow& r) {
    return {toSqlValue(r.dueDate),     toSqlValue(r.amountDue),  toSqlValue(r.originalAmount),
            toSqlValue(r.amountPaid),  toSqlValue(r.settled),    toSqlValue(r.paidAt),
            toSqlValue(r.lateFeePaid), toSqlValue(r.note),       toSqlValue(r.noteDone),
            toSqlValue(r.missed),      toSqlValue(r.writtenOff), toSqlValue(r.promisedAt)};
}

}  // namespace

void writeRowChanges(Db& db, std::int64_t contractId, const std::vector<InstallmentRow>& stored,
                     const Schedule& newRows) {
    QHash<std::int64_t, const InstallmentRow*> storedByNumber;
    for (const auto& r : stored) storedByNumber.insert(r.number, &r);

    std::vector<BatchStatement> batch;
    bool inserted = false;
    for (const ScheduleRow& r : newRows) {
        Db::Binds values = {
            toSqlValue(r.dueDate),     toSqlValue(r.amountDue),  toSqlValue(r.originalAmount),
            toSqlValue(r.amountPaid),  toSqlValue(r.settled),    toSqlValue(r.paidAt),
            toSqlValue(r.lateFeePaid), toSqlValue(r.note),       toSqlValue(r.noteDone),
            toSqlValue(r.missed),      toSqlValue(r.writtenOff), toSqlValue(r.promisedAt)};
        const auto it = storedByNumber.constFind(r.number);
        if (it != storedByNumber.constEnd()) {
            // A month whose columns already hold these values is not written again.
            if (values == storedColumnValues(**it)) continue;
            values.push_back((*it)->id);
            batch.push_back(
                {QStringLiteral("UPDATE installment_rows SET due_date = ?, amount_due = ?, "
                                "original_amount = ?, amount_paid = ?, settled = ?, paid_at = ?, "
                                "late_fee_paid = ?, note = ?, note_done = ?, missed = ?, "
                                "written_off = ?, promised_at = ? WHERE id = ?"),
                 std::move(values)});
        } else {
            values.insert(values.begin(), {contractId, r.number});
            batch.push_back(
                {QStringLiteral("INSERT INTO installment_rows (contract_id, number, due_date, "
                                "amount_due, original_amount, amount_paid, settled, paid_at, "
                                "late_fee_paid, note, note_done, missed, written_off, promised_at) "
                                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 std::move(values)});
            inserted = true;
        }
    }
    if (newRows.empty()) return;
    if (!batch.empty()) db.batch(batch);
    TableUpdateSet updates = {{QStringLiteral("installment_rows"), UpdateKind::update}};
    if (inserted) updates.insert({QStringLiteral("installment_rows"), UpdateKind::insert});
    db.notifyTableUpdates(updates);
}
