/*
 * Writes sale date, item and terms edits to a contract, each in one transaction that reads the
 * stored contract first and writes nothing if it is gone. Each edit also leaves an audit entry
 * with a snapshot of the state before the change, so that state has to be read before the rows are
 * touched. The terms edit runs its checks ahead of its writes and returns a message when it
 * refuses. The overloads taking an AppDatabase hand the same work to database.run and return a
 * future.
 */
#include "sales/ContractEdits.h"

#include <QSet>

#include "data/AppDatabase.h"
#include "data/Companions.h"
#include "data/DateTimeValues.h"
#include "data/Db.h"
#include "data/QueryHelpers.h"
#include "data/Schema.h"
#include "engine/AuditLog.h"
#include "engine/Calendar.h"
#include "engine/ContractSnapshot.h"
#include "engine/PaymentQueries.h"
#include "engine/RowChanges.h"
#include "engine/SafeMath.h"
#include "engine/ScheduleRow.h"
#include "sales/MonthsBetween.h"
#include "sales/Replan.h"
#include "shell/Dates.h"
#include "shell/MoneyText.h"

namespace {

void updateContract(Db& db, std::int64_t contractId, const ContractsCompanion& set) {
    db.update(schema::contracts(), columnValues(set), QStringLiteral("id = ?"), {contractId});
}

// Partly paid months are still open: 400 paid of 1000 due counts, unless the row is marked
// settled.
bool isOpen(const InstallmentRow& r) {
    return !r.settled && r.amountPaid < r.amountDue;
}

}  // namespace

// False means nothing was written: the contract is missing, or the new day equals the stored sale
// date. In the second case moveOpenMonths has no effect either.
bool changeSaleDate(Db& db, const QString& userName, std::int64_t contractId,
                    const QDateTime& newSaleDate, bool moveOpenMonths) {
    return db.transaction([&] {
        const std::optional<Contract> contract = contractById(db, contractId);
        if (!contract) return false;
        const QDateTime d = dateOnly(newSaleDate);
        if (d == contract->saleDate) return false;

        QString details = QStringLiteral("تاريخ العقد اتغيّر من ") +
                          isoDayText(contract->saleDate.date()) + QStringLiteral(" لـ ") +
                          isoDayText(d.date());
        if (moveOpenMonths) details += QStringLiteral(" مع تحريك مواعيد الأقساط");
        // Taken before the due dates move and before the contract row changes, so the audit entry
        // holds the old dates.
        const QString snapshot = buildContractSnapshot(db, contractId);
        writeAuditEntry(db, QStringLiteral("sale_date"), details, userName,
                        {.contractId = contractId, .snapshot = snapshot});

        // Moving the months also moves the contract to the new sale day of the month; otherwise
        // the stored due day stays, as the rows do.
        const std::int64_t dueDay = moveOpenMonths ? d.date().day() : contract->dueDay;
        if (moveOpenMonths) {
            const auto rows = installmentsOfContract(db, contractId);
            // The gap between the sale and month 1 is kept. Sold 10 January with month 1 due 10
            // March gives offset 2; a new sale date of 15 February puts month 1 at 1 + 2 - 1 = 2
            // months later, 15 April, and month 3 on 15 June. Without a month 1 the gap is taken
            // as one month.
            std::int64_t offset = 1;
            for (const auto& r : rows)
                if (r.number == 1) offset = monthsBetween(contract->saleDate, r.dueDate);
            // Keeps month 1 at least one month after the new sale date, even if the stored dates
            // were closer or reversed.
            if (offset < 1) offset = 1;
            std::vector<BatchStatement> moves;
            for (const auto& r : rows) {
                // Paid and settled months keep the due dates they had when they were paid or
                // settled.
                if (!isOpen(r)) continue;
                const QDateTime due = addMonths(d, r.number + offset - 1, static_cast<int>(dueDay));
                if (due != r.dueDate)
                    moves.push_back(
                        {QStringLiteral("UPDATE installment_rows SET due_date = ? WHERE id = ?"),
                         {toSqlValue(due), r.id}});
            }
            // The moves go out as raw SQL, so the changed table is announced by name; with no
            // moves, neither the batch nor the announcement is made.
            if (!moves.empty()) {
                db.batch(moves);
                db.notifyTableUpdates({{QStringLiteral("installment_rows"), UpdateKind::update}});
            }
        }

        ContractsCompanion set;
        set.saleDate = d;
        set.dueDay = dueDay;
        // Emptied so the changed contract no longer counts as synced.
        set.syncedAt = OptDateTime();
        updateContract(db, contractId, set);
        return true;
    });
}

// The four fields are stored as given, without trimming, and replace the old values, so the caller
// has to pass the present notes along to keep them. A missing contract ends the edit without any
// sign to the caller.
void editContractItem(Db& db, const QString& userName, std::int64_t contractId,
                      const QString& itemName, const OptText& serial, const OptText& notes,
                      const OptText& supplier) {
    db.transaction([&] {
        const std::optional<Contract> contract = contractById(db, contractId);
        if (!contract) return;
        ContractsCompanion set;
        set.deviceName = itemName;
        set.deviceSerial = serial;
        set.supplierName = supplier;
        set.notes = notes;
        updateContract(db, contractId, set);
        markContractsUnsynced(db, {.contractId = contractId});
        // This snapshot is built from the contract read before the update, so writing the entry
        // afterwards still records the old item data.
        writeAuditEntry(db, QStringLiteral("edit_item"),
                        QStringLiteral("عدّل بيانات السلعة — ") + itemName, userName,
                        {.contractId = contractId, .snapshot = buildItemSnapshot(*contract)});
    });
}

// Returns none once saved, else the message to show the user. The replan is computed again from
// the rows read in this transaction, not taken from the screen's preview, so a payment recorded in
// the meantime is counted. Every refusal comes before the first write, which matters because
// returning a message does not throw and so must leave nothing to roll back.
std::optional<QString> editContractTerms(Db& db, const QString& userName, std::int64_t contractId,
                                         const ContractTermsEdit& edit, const QDateTime& now) {
    return db.transaction([&]() -> std::optional<QString> {
        const PlanResult& plan = edit.planResult;
        const std::optional<Contract> stored = contractById(db, contractId);
        if (!stored) return QStringLiteral("العقد مش موجود.");
        if (stored->closedAt || stored->closureKind ||
            stored->status == ContractStatusKind::defaulted ||
            stored->status == ContractStatusKind::cancelled)
            return QStringLiteral(
                "العقد ده مقفول (تسوية أو سحب) — اتراجع عن القفل من السجل الأول لو عايز تعدّل "
                "حسابه.");
        const QString name = edit.itemName.trimmed();
        if (name.isEmpty()) return QStringLiteral("لازم تكتب اسم السلعة.");
        if (!plan.errors.isEmpty()) return plan.errors.front();
        const bool cash = stored->saleKind == SaleKind::cash;
        if (!cash && plan.months < 1) return QStringLiteral("عقد التقسيط لازم يكون له شهور.");
        if (edit.extraDownPayment < 0) return QStringLiteral("زيادة المقدم مينفعش تكون بالسالب.");
        // The plan has to carry the stored down payment plus the top-up: 100000 and 20000 require
        // 120000. The sum is made in 128 bits so that it cannot overflow before the comparison. A
        // cash sale skips this, as its down payment is rewritten below.
        if (!cash &&
            static_cast<__int128>(stored->downPayment) + edit.extraDownPayment != plan.downPayment)
            return QStringLiteral(
                "المقدم اللي اتقبض يوم البيع مبيتعدّلش — اللي ينفع هو زيادة العميل دفعها "
                "دلوقتي.");
        const std::vector<InstallmentRow> rows = installmentsOfContract(db, contractId);
        for (const auto& r : rows)
            if (r.writtenOff > 0)
                return QStringLiteral(
                    "فيه شهر متشطب كخسارة على العقد ده — اتراجع عن الشطب من السجل الأول وبعدين "
                    "عدّل الحساب.");
        const QDateTime s = dateOnly(edit.saleDate);
        // A cash sale has no first due date, but replanContract takes one, so a month after the
        // sale stands in. An installment edit without a date gets the same default.
        const QDateTime f = (!cash && edit.firstDue) ? dateOnly(*edit.firstDue) : addMonths(s, 1);
        if (!cash && f <= s) return QStringLiteral("أول قسط لازم يكون بعد تاريخ البيع.");

        Schedule current;
        current.reserve(rows.size());
        for (const auto& r : rows) current.push_back(scheduleRowFromInstallmentRow(r));
        const ReplanPreview p =
            replanContract(current, f, plan, edit.planInput.roundingUnit, edit.customAmounts);
        // The payments already kept on the months exceed the new deferred total, so no schedule
        // could hold them.
        if (p.overpaid > 0)
            return QStringLiteral("المدفوع من الأقساط (") + wholePounds(p.keptPaid, true) +
                   QStringLiteral(") أكبر من إجمالي الأقساط الجديد (") +
                   wholePounds(plan.totalDeferred, true) +
                   QStringLiteral(") — زوّد الإجمالي أو اتراجع عن دفعة الأول.");
        // The clause about needing one more month is added only when an amount is still left to
        // schedule.
        if (p.minMonths)
            return QStringLiteral("عدد الشهور لازم يكون ") + countText(*p.minMonths) +
                   QStringLiteral(" على الأقل — فيه ") + countText(p.keptCount) +
                   QStringLiteral(" شهر اتدفع فيهم فلوس بيفضلوا زي ما هم") +
                   (p.remainder >= 1 ? QStringLiteral(" والباقي محتاج شهر فاضل") : QString()) +
                   QStringLiteral(".");

        // Writes. The down-payment record and the snapshot are read before any of them.
        const std::optional<Payment> record = findDownPaymentRecord(db, contractId);
        const QString snapshot = buildContractSnapshot(db, contractId, /*includeTerms=*/true);

        // Links the audit entry to the top-up payment; stays empty when there is none.
        OptInt topUpId;
        // The top-up becomes a payment of its own, dated today. It has the same kind as the
        // sale-day payment, so the lookup of record has to come before this insert or it could
        // find the top-up instead.
        if (!cash && edit.extraDownPayment >= 1) {
            PaymentsCompanion topUp;
            topUp.contractId = contractId;
            topUp.amount = edit.extraDownPayment;
            topUp.paidAt = todayOf(now);
            topUp.kind = PaymentKind::downPayment;
            topUp.note = OptText(QStringLiteral("زيادة على المقدم — تعديل حساب العقد"));
            topUpId = db.insert(schema::payments(), columnValues(topUp));
        }

        QString details;
        if (cash) {
            details = QStringLiteral("عدّل البيعة الكاش — ") + name + QStringLiteral(": السعر من ") +
                      wholePounds(stored->cashPrice) + QStringLiteral(" لـ ") +
                      wholePounds(plan.cashPrice, true);
        } else {
            // The old total is rebuilt as down payment plus deferred total, the counterpart of
            // plan.totalPaid: 1000 down and 9000 deferred read as 10000.
            const QString before =
                wholePounds(safemath::add(stored->downPayment, stored->totalDeferred));
            details = QStringLiteral("عدّل حساب العقد — ") + name + QStringLiteral(": القسط من ") +
                      wholePounds(stored->installmentAmount) + QStringLiteral(" لـ ") +
                      wholePounds(p.firstAmount, true) + QStringLiteral("، الشهور من ") +
                      QString::number(stored->months) + QStringLiteral(" لـ ") +
                      QString::number(static_cast<qint64>(p.rows.size())) +
                      QStringLiteral("، الإجمالي من ") + before + QStringLiteral(" لـ ") +
                      wholePounds(plan.totalPaid, true);
            if (edit.extraDownPayment >= 1)
                details +=
                    QStringLiteral("، زيادة مقدم ") + wholePounds(edit.extraDownPayment, true);
        }
        // Written after the top-up insert because it needs the new payment's id; the snapshot was
        // built earlier and does not include the top-up.
        writeAuditEntry(db, QStringLiteral("edit_terms"), details, userName,
                        {.contractId = contractId, .paymentId = topUpId, .snapshot = snapshot});

        // Looks at the new schedule, not the stored rows, since the status has to match what is
        // about to be written.
        bool anyOpen = false;
        for (const auto& r : p.rows) anyOpen = anyOpen || isRowOpen(r);
        ContractsCompanion set;
        set.deviceName = name;
        set.deviceSerial = edit.serial;
        set.supplierName = edit.supplier;
        set.saleDate = s;
        set.cost = plan.cost;
        set.margin = plan.margin;
        set.cashPrice = plan.cashPrice;
        set.downPayment = plan.downPayment;
        set.financed = plan.financed;
        set.interestAmount = plan.interestAmount;
        set.totalDeferred = plan.totalDeferred;
        set.marginType = edit.planInput.marginType;
        set.marginValue = edit.planInput.marginValue;
        set.interestMode = edit.planInput.interestMode;
        set.interestValue = edit.planInput.interestValue;
        set.roundingUnit = edit.planInput.roundingUnit;
        // Counts the rows the replan produced instead of trusting plan.months, so the contract
        // agrees with its schedule; the audit text above uses the same count.
        set.months = cash ? 0 : static_cast<std::int64_t>(p.rows.size());
        set.installmentAmount = cash ? 0 : p.firstAmount;
        set.dueDay = std::int64_t{cash ? s.date().day() : f.date().day()};
        // A plan that leaves no open month, with or without rows, completes the contract.
        set.status =
            (cash || !anyOpen) ? ContractStatusKind::completed : ContractStatusKind::active;
        set.syncedAt = OptDateTime();
        updateContract(db, contractId, set);

        // Old and new rows are matched by month number. Going from 12 months to 10 leaves 11 and
        // 12 outside kept, and the loop below deletes those two by id.
        writeRowChanges(db, contractId, rows, p.rows);
        QSet<std::int64_t> kept;
        for (const auto& r : p.rows) kept.insert(r.number);
        for (const auto& r : rows)
            if (!kept.contains(r.number))
                db.deleteWhere(schema::installmentRows(), QStringLiteral("id = ?"), {r.id});

        // The down payment record of a cash sale follows the plan in both amount and date, and is
        // created if the contract has none.
        if (cash) {
            if (!record) {
                PaymentsCompanion down;
                down.contractId = contractId;
                down.amount = plan.downPayment;
                down.paidAt = s;
                down.kind = PaymentKind::downPayment;
                db.insert(schema::payments(), columnValues(down));
            } else {
                PaymentsCompanion fix;
                fix.amount = plan.downPayment;
                fix.paidAt = s;
                db.update(schema::payments(), columnValues(fix), QStringLiteral("id = ?"),
                          {record->id});
            }
        } else if (record && record->paidAt == stored->saleDate && record->paidAt != s) {
            // Only the sale-day payment follows the sale date; a later top-up keeps its day.
            PaymentsCompanion move;
            // Sale and payment both on 5 May, sale moved to 3 May: the payment moves to 3 May. One
            // paid on 20 May stays. The amount is not touched, since a top-up has its own row.
            move.paidAt = s;
            db.update(schema::payments(), columnValues(move), QStringLiteral("id = ?"),
                      {record->id});
        }
        return std::nullopt;
    });
}

// The lambda copies its arguments, so the caller's strings and dates may go away before the work
// runs. The future carries the same true or false as the overload above.
QFuture<bool> changeSaleDate(AppDatabase& database, const QString& userName,
                             std::int64_t contractId, const QDateTime& newSaleDate,
                             bool moveOpenMonths) {
    return database.run([=](Db& db) {
        return changeSaleDate(db, userName, contractId, newSaleDate, moveOpenMonths);
    });
}

// The future only tells that the work has ended, not whether the contract was found.
QFuture<void> editContractItem(AppDatabase& database, const QString& userName,
                               std::int64_t contractId, const QString& itemName,
                               const OptText& serial, const OptText& notes,
                               const OptText& supplier) {
    return database.run([=](Db& db) {
        editContractItem(db, userName, contractId, itemName, serial, notes, supplier);
    });
}

// A refusal arrives as the future's value, not as an exception, so the caller has to look at the
// result before reporting success. The whole edit is copied into the lambda, and later changes to
// the form do not reach it.
QFuture<std::optional<QString>> editContractTerms(AppDatabase& database, const QString& userName,
                                                  std::int64_t contractId,
                                                  const ContractTermsEdit& edit,
                                                  const QDateTime& now) {
    return database.run(
        [=](Db& db) { return editContractTerms(db, userName, contractId, edit, now); });
}
