/*
 * Turns a worked-out plan into a stored sale. The createSale that takes a Db checks the plan,
 * dates the months through buildSaleSchedule, then writes the contract, its code, the months, the
 * down payment and the log entry in one transaction, tied together by the new contract id. The
 * amounts come from planResult, while the margin, interest and rounding choices behind them are
 * kept from planInput, so both arguments must describe the same plan. The overload on AppDatabase
 * runs that same function as a database job and answers through a future.
 */
#include "sales/CreateSale.h"

#include "data/AppDatabase.h"
#include "data/CompanionForms.h"
#include "data/Companions.h"
#include "data/Db.h"
#include "data/Errors.h"
#include "data/Schema.h"
#include "engine/AuditLog.h"
#include "engine/Calendar.h"
#include "engine/SafeMath.h"
#include "lookup/LookupCodeStore.h"
#include "shell/Dates.h"
#include "shell/MoneyText.h"

Schedule buildSaleSchedule(std::int64_t dueDay, const OptDateTime& firstDue, const PlanResult& plan,
                           const QDateTime& saleDate) {
    // Checked on the 64-bit value, before the cast to int below could change an oversized number
    // into one that looks valid.
    if (dueDay < 1 || dueDay > 31)
        throw InvalidDataError(QStringLiteral("due day %1 is outside 1..31").arg(dueDay));
    const int day = static_cast<int>(dueDay);
    Schedule out;
    out.reserve(plan.schedule.size());
    const QDateTime first = firstDue ? dateOnly(*firstDue) : QDateTime();
    for (std::size_t i = 0; i < plan.schedule.size(); ++i) {
        const auto k = static_cast<std::int64_t>(i) + 1;
        ScheduleRow row;
        row.number = k;
        // With firstDue, month 1 keeps the chosen date even when its day differs from dueDay, and
        // later months count from it: month 3 is two months after first. Without it, month 3 is
        // three months after the sale date.
        row.dueDate = firstDue ? (k == 1 ? first : addMonths(first, k - 1, day))
                               : addMonths(saleDate, k, day);
        row.amountDue = plan.schedule[i];
        row.originalAmount = plan.schedule[i];
        out.push_back(row);
    }
    return out;
}

// The total is what the customer pays in all: a down payment of 50000 with 250000 deferred is
// logged as 300000, in the plan's units, shown in whole pounds. Only the installment text names
// the months.
QString saleAuditDetails(SaleKind kind, const QString& deviceName, const PlanResult& plan) {
    const QString total = wholePounds(safemath::add(plan.downPayment, plan.totalDeferred), true);
    if (kind == SaleKind::cash)
        return QStringLiteral("بيعة كاش: ") + deviceName + QStringLiteral(" — ") + total;
    return QStringLiteral("عقد جديد: ") + deviceName + QStringLiteral(" — إجمالي ") + total +
           QStringLiteral(" على ") + QString::number(plan.months) + QStringLiteral(" شهر");
}

std::int64_t createSale(Db& db, const QString& userName, std::int64_t customerId,
                        const QString& deviceName, const OptText& deviceSerial, std::int64_t dueDay,
                        const PlanInput& planInput, const PlanResult& planResult,
                        const QDateTime& saleDate, const SaleOptions& options) {
    // Only the first of the plan's errors travels in the exception.
    if (!planResult.errors.isEmpty()) throw InvalidDataError(planResult.errors.front());
    // The contract, the schedule and the down payment all take this one value, so their dates
    // agree whatever time of day the caller passed.
    const QDateTime day = dateOnly(saleDate);
    const QString name = deviceName.trimmed();
    OptText serial;
    // A blank serial is stored as none, not as empty text.
    if (deviceSerial && !deviceSerial->trimmed().isEmpty()) serial = deviceSerial->trimmed();
    // Built before the transaction so that a bad due day writes nothing.
    const Schedule schedule = buildSaleSchedule(dueDay, options.firstDue, planResult, day);

    return db.transaction([&] {
        ContractsCompanion c;
        c.customerId = customerId;
        c.deviceName = name;
        c.deviceSerial = serial;
        c.supplierName = OptText();
        c.saleDate = day;
        c.cost = planResult.cost;
        c.marginType = planInput.marginType;
        c.marginValue = planInput.marginValue;
        c.margin = planResult.margin;
        c.cashPrice = planResult.cashPrice;
        c.downPayment = planResult.downPayment;
        c.financed = planResult.financed;
        c.interestMode = planInput.interestMode;
        c.interestValue = planInput.interestValue;
        c.interestAmount = planResult.interestAmount;
        c.totalDeferred = planResult.totalDeferred;
        c.months = planResult.months;
        // One amount stands for the plan on the contract row; months that differ from the first
        // keep their own amounts in the installment rows.
        c.installmentAmount = planResult.firstInstallment;
        c.roundingUnit = planInput.roundingUnit;
        c.dueDay = dueDay;
        c.notes = OptText();
        c.saleKind = options.saleKind;
        c.lookupCode = OptText();
        c.syncedAt = OptDateTime();
        const std::int64_t contractId = db.insert(schema::contracts(), columnValues(c));

        // The contract goes in without a code and gets one here, in the same transaction, so a
        // failure to generate it takes the new contract back too.
        ContractsCompanion code;
        code.lookupCode = OptText(generateLookupCode(db));
        db.update(schema::contracts(), columnValues(code), QStringLiteral("id = ?"), {contractId});

        // The amount is passed twice because the amount due and the original amount start out
        // equal.
        for (const auto& row : schedule)
            db.insert(schema::installmentRows(),
                      columnValues(installmentRowInsertCompanion(
                          contractId, row.number, row.dueDate, row.amountDue, row.amountDue)));

        if (planResult.downPayment > 0) {
            PaymentsCompanion p;
            p.contractId = contractId;
            p.amount = planResult.downPayment;
            p.paidAt = day;
            p.kind = PaymentKind::downPayment;
            p.method = options.method;
            db.insert(schema::payments(), columnValues(p));
        }

        // An empty schedule leaves no month to collect, so the contract is finished at once. The
        // schedule decides this, not the sale kind.
        if (schedule.empty()) {
            ContractsCompanion done;
            done.status = ContractStatusKind::completed;
            db.update(schema::contracts(), columnValues(done), QStringLiteral("id = ?"),
                      {contractId});
        }

        writeAuditEntry(db, QStringLiteral("contract"),
                        saleAuditDetails(options.saleKind, name, planResult), userName,
                        {.contractId = contractId});
        return contractId;
    });
}

QFuture<std::int64_t> createSale(AppDatabase& database, const QString& userName,
                                 std::int64_t customerId, const QString& deviceName,
                                 const OptText& deviceSerial, std::int64_t dueDay,
                                 const PlanInput& planInput, const PlanResult& planResult,
                                 const QDateTime& saleDate, const SaleOptions& options) {
    // Captured by copy, because the job may run after the caller's arguments are gone.
    return database.run([=](Db& db) {
        return createSale(db, userName, customerId, deviceName, deviceSerial, dueDay, planInput,
                          planResult, saleDate, options);
    });
}
