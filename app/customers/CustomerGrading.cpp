#include "customers/CustomerGrading.h"

#include <QHash>
#include <QStringList>
#include <algorithm>
#include <cmath>

#include "data/AppDatabase.h"
#include "data/Db.h"
#include "data/RowReaders.h"
#include "sales/CustomerSearch.h"
#include "shell/Dates.h"
#include "shell/MoneyText.h"

QString newCustomerText() {
    return QStringLiteral("عميل جديد — مفيش تاريخ ليه");
}

namespace {

std::int64_t atLeastZero(qint64 days) {
    return days < 1 ? 0 : days;
}

std::int64_t openBalance(const ScheduleRow& row) {
    return std::clamp<std::int64_t>(row.amountDue - row.amountPaid, 0, row.amountDue);
}

}  // namespace

CustomerScore gradeCustomer(std::int64_t defaultedCount, const std::vector<Schedule>& rowLists,
                            const QDateTime& reference) {
    const QDateTime day = dateOnly(reference);
    std::int64_t onTime = 0, late = 0, lateDays = 0, maxDays = 0, overdue = 0;
    for (const Schedule& rows : rowLists) {
        for (const ScheduleRow& row : rows) {
            if (isRowOpen(row)) {
                const std::int64_t days = atLeastZero(daysBetween(day, row.dueDate));
                if (days > 0) {
                    overdue += openBalance(row);
                    maxDays = std::max(maxDays, days);
                }
                continue;
            }
            if (row.writtenOff > 0) {
                const std::int64_t days =
                    row.paidAt ? atLeastZero(daysBetween(dateOnly(*row.paidAt), row.dueDate)) : 0;
                ++late;
                lateDays += days;
                maxDays = std::max(maxDays, days);
                continue;
            }
            if ((row.amountDue == 0 && row.amountPaid == 0) || !row.paidAt) continue;
            const std::int64_t days = atLeastZero(daysBetween(dateOnly(*row.paidAt), row.dueDate));
            if (days > 0) {
                ++late;
                lateDays += days;
                maxDays = std::max(maxDays, days);
            } else {
                ++onTime;
            }
        }
    }
    CustomerScore score;
    score.contractCount = static_cast<std::int64_t>(rowLists.size());
    score.defaultedCount = defaultedCount;
    score.onTimeCount = onTime;
    score.lateCount = late;
    score.averageDaysLate = late == 0 ? 0.0 : static_cast<double>(lateDays) / late;
    score.maxDaysLate = maxDays;
    score.overdueAmount = overdue;
    if (defaultedCount > 0 || maxDays > 60)
        score.grade = CustomerGrade::danger;
    else if (score.averageDaysLate > 10.0 || (onTime + late >= 3 && late > onTime))
        score.grade = CustomerGrade::risky;
    else if (late == 0 && overdue == 0)
        score.grade = CustomerGrade::excellent;
    else
        score.grade = CustomerGrade::good;
    return score;
}

QString scoreReason(const CustomerScore& score) {
    if (score.contractCount == 0) return newCustomerText();
    QStringList parts;
    if (score.defaultedCount == 1)
        parts << QStringLiteral("اتعثر في عقد قبل كده");
    else if (score.defaultedCount > 1)
        parts << QStringLiteral("اتعثر في ") + QString::number(score.defaultedCount) +
                     QStringLiteral(" عقود");
    const std::int64_t closed = score.onTimeCount + score.lateCount;
    if (closed > 0) {
        if (score.lateCount > 0)
            parts << QStringLiteral("متوسط تأخيره ") +
                         QString::number(static_cast<qint64>(std::round(score.averageDaysLate))) +
                         QStringLiteral(" يوم");
        else
            parts << QStringLiteral("دفع ") + QString::number(closed) +
                         QStringLiteral(" قسط كلهم في معادهم");
    }
    if (score.overdueAmount > 0) parts << QStringLiteral("عليه متأخرات دلوقتي");
    if (parts.isEmpty()) return QStringLiteral("لسه مدفعش أي قسط");
    return parts.join(QStringLiteral(" • "));
}

namespace {

template <class T>
int threeWay(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

int orderCustomerScores(const CustomerScoreEntry& a, const CustomerScoreEntry& b) {
    const bool aHas = a.score.contractCount > 0, bHas = b.score.contractCount > 0;
    if (aHas != bHas) return aHas ? -1 : 1;
    if (int c = threeWay(enumIndex(b.score.grade), enumIndex(a.score.grade))) return c;
    if (int c = threeWay(b.score.overdueAmount, a.score.overdueAmount)) return c;
    if (int c = threeWay(b.score.maxDaysLate, a.score.maxDaysLate)) return c;
    const int byName = QString::compare(a.customer.name, b.customer.name, Qt::CaseSensitive);
    return byName < 0 ? -1 : (byName > 0 ? 1 : 0);
}

GradeSummary gradeSummaryText(const std::vector<CustomerScoreEntry>& entries) {
    std::int64_t worrying = 0, owed = 0;
    for (const CustomerScoreEntry& e : entries) {
        if (e.score.contractCount == 0) continue;
        if (e.score.grade != CustomerGrade::danger && e.score.grade != CustomerGrade::risky)
            continue;
        ++worrying;
        owed += e.remainingTotal;
    }
    if (worrying == 0)
        return {true, QStringLiteral("كل عملائك بيدفعوا كويس — مفيش حد في خانة الخطر.")};
    return {false, QString::number(worrying) +
                       QStringLiteral(" عميل محتاجين متابعة، وباقي عندهم ") + formatMoney(owed) +
                       QStringLiteral(".")};
}

std::vector<CustomerScoreEntry> loadCustomerScores(Db& db, const QDateTime& reference) {
    const std::vector<Customer> customers = listActiveCustomers(db);
    if (customers.empty()) return {};
    // Every contract of the customers listed, whatever its state or kind; the archived
    // customers' contracts are read too and left aside below.
    struct ContractRows {
        std::int64_t customerId = 0;
        bool defaulted = false;
        Schedule rows;
    };
    std::vector<ContractRows> contracts;
    QHash<std::int64_t, std::size_t> contractAt;
    db.queryEach(
        QStringLiteral("SELECT contracts.id, contracts.customer_id, contracts.status FROM contracts"
                       " INNER JOIN customers ON customers.id = contracts.customer_id"
                       " WHERE customers.archived = 0 ORDER BY contracts.id"),
        {}, [&](const ResultRow& row) {
            const std::int64_t id = std::get<std::int64_t>(row.at(0));
            contractAt.insert(id, contracts.size());
            contracts.push_back(
                {std::get<std::int64_t>(row.at(1)),
                 std::get<std::int64_t>(row.at(2)) == enumIndex(ContractStatusKind::defaulted),
                 {}});
        });
    if (!contracts.empty()) {
        db.queryEach(
            QStringLiteral("SELECT installment_rows.* FROM installment_rows"
                           " INNER JOIN contracts ON contracts.id = installment_rows.contract_id"
                           " INNER JOIN customers ON customers.id = contracts.customer_id"
                           " WHERE customers.archived = 0"
                           " ORDER BY installment_rows.contract_id, installment_rows.number"),
            {}, [&](const ResultRow& row) {
                const InstallmentRow month = readInstallmentRow(row);
                const auto it = contractAt.constFind(month.contractId);
                if (it != contractAt.constEnd())
                    contracts[*it].rows.push_back(scheduleRowFromInstallmentRow(month));
            });
    }
    QHash<std::int64_t, std::vector<const ContractRows*>> byCustomer;
    for (const auto& c : contracts) byCustomer[c.customerId].push_back(&c);

    std::vector<CustomerScoreEntry> out;
    out.reserve(customers.size());
    for (const Customer& customer : customers) {
        std::int64_t defaulted = 0, remaining = 0;
        std::vector<Schedule> lists;
        if (const auto it = byCustomer.constFind(customer.id); it != byCustomer.constEnd()) {
            for (const ContractRows* c : *it) {
                if (c->defaulted) ++defaulted;
                lists.push_back(c->rows);
                for (const ScheduleRow& row : c->rows) remaining += installmentRemaining(row);
            }
        }
        out.push_back({customer, remaining, gradeCustomer(defaulted, lists, reference)});
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const CustomerScoreEntry& a, const CustomerScoreEntry& b) {
                         return orderCustomerScores(a, b) < 0;
                     });
    return out;
}

QFuture<std::vector<CustomerScoreEntry>> loadCustomerScores(AppDatabase& database,
                                                            const QDateTime& reference) {
    return database.run([reference](Db& db) { return loadCustomerScores(db, reference); });
}
