#include "customers/CustomerGrading.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <numeric>
#include <thread>

#include "customers/CustomerSearch.h"
#include "data/Db.h"
#include "data/FieldValues.h"
#include "data/IdPlaces.h"
#include "data/LocalDayNumbers.h"
#include "data/QueryHelpers.h"
#include "data/RowReaders.h"
#include "data/Schema.h"
#include "data/TextOrder.h"
#include "shell/Dates.h"
#include "shell/MoneyText.h"

QString newCustomerText() {
    return QStringLiteral("عميل جديد — مفيش تاريخ ليه");
}

namespace {

std::int64_t atLeastZero(std::int64_t days) {
    return days < 1 ? 0 : days;
}

// amountDue − amountPaid held to 0 .. amountDue (nothing when amountDue is below 0).
std::int64_t openBalance(std::int64_t amountDue, std::int64_t amountPaid) {
    return std::max<std::int64_t>(0, std::min(amountDue - amountPaid, amountDue));
}

// One month as the grade reads it, its calendar days as Julian day numbers.
struct GradedMonth {
    bool open = false;
    std::int64_t amountDue = 0;
    std::int64_t amountPaid = 0;
    std::int64_t writtenOff = 0;
    std::int64_t dueDay = 0;
    std::optional<std::int64_t> paidDay;
};

// The counters of a grade, fed one month at a time: the rule of the grade, whether its months
// come as schedule rows or straight from the database.
struct ScoreTally {
    std::int64_t onTime = 0, late = 0, lateDays = 0, maxDays = 0, overdue = 0;

    void addLate(std::int64_t days) {
        ++late;
        lateDays += days;
        maxDays = std::max(maxDays, days);
    }

    void add(const GradedMonth& m, std::int64_t referenceDay) {
        if (m.open) {
            const std::int64_t days = atLeastZero(referenceDay - m.dueDay);
            if (days > 0) {
                overdue += openBalance(m.amountDue, m.amountPaid);
                maxDays = std::max(maxDays, days);
            }
            return;
        }
        if (m.writtenOff > 0) {
            addLate(m.paidDay ? atLeastZero(*m.paidDay - m.dueDay) : 0);
            return;
        }
        if ((m.amountDue == 0 && m.amountPaid == 0) || !m.paidDay) return;
        const std::int64_t days = atLeastZero(*m.paidDay - m.dueDay);
        if (days > 0)
            addLate(days);
        else
            ++onTime;
    }

    void merge(const ScoreTally& other) {
        onTime += other.onTime;
        late += other.late;
        lateDays += other.lateDays;
        maxDays = std::max(maxDays, other.maxDays);
        overdue += other.overdue;
    }

    CustomerScore score(std::int64_t contractCount, std::int64_t defaultedCount) const {
        CustomerScore score;
        score.contractCount = contractCount;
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
};

}  // namespace

CustomerScore gradeCustomer(std::int64_t defaultedCount, const std::vector<Schedule>& rowLists,
                            const QDateTime& reference) {
    // Days between two date-times are the days between their calendar dates.
    const std::int64_t referenceDay = dateOnly(reference).date().toJulianDay();
    ScoreTally tally;
    for (const Schedule& rows : rowLists) {
        for (const ScheduleRow& row : rows) {
            GradedMonth m;
            m.open = isRowOpen(row);
            m.amountDue = row.amountDue;
            m.amountPaid = row.amountPaid;
            m.writtenOff = row.writtenOff;
            m.dueDay = row.dueDate.date().toJulianDay();
            if (row.paidAt) m.paidDay = row.paidAt->date().toJulianDay();
            tally.add(m, referenceDay);
        }
    }
    return tally.score(static_cast<std::int64_t>(rowLists.size()), defaultedCount);
}

QString scoreReason(const CustomerScore& score) {
    if (score.contractCount == 0) return newCustomerText();
    QStringList parts;
    if (score.defaultedCount == 1)
        parts << QStringLiteral("اتعثر في عقد قبل كده");
    else if (score.defaultedCount > 1)
        parts << QStringLiteral("اتعثر في ") + countText(score.defaultedCount) +
                     QStringLiteral(" عقود");
    const std::int64_t closed = score.onTimeCount + score.lateCount;
    if (closed > 0) {
        if (score.lateCount > 0)
            parts << QStringLiteral("متوسط تأخيره ") +
                         QString::number(static_cast<qint64>(std::round(score.averageDaysLate))) +
                         QStringLiteral(" يوم");
        else
            parts << QStringLiteral("دفع ") + countText(closed) +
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
    const int byName = compareStoredText(a.customer.name, b.customer.name);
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

namespace {

// What one customer's entry gathers from his contracts.
struct CustomerTally {
    std::int64_t contracts = 0;
    std::int64_t defaulted = 0;
    std::int64_t remaining = 0;
    ScoreTally score;
};

// What a stretch of months of one contract gathers in the pass over the months.
struct MonthRun {
    std::int64_t contract = 0;
    std::int64_t remaining = 0;
    ScoreTally score;
};

// What one contract gathers from its months, for its customer's entry.
struct ContractTally {
    std::uint32_t customer = 0;  // his place in the list
    bool defaulted = false;
    std::int64_t remaining = 0;
    ScoreTally score;
};

}  // namespace

namespace gradingStatements {

const QString& contracts() {
    static const QString sql = QStringLiteral("SELECT id, customer_id, status FROM contracts");
    return sql;
}

const QString& monthColumns() {
    static const QString columns = QStringLiteral(
        "contract_id, due_date, paid_at, amount_due, amount_paid, settled, written_off");
    return columns;
}

const QString& months() {
    static const QString sql =
        QStringLiteral("SELECT ") + monthColumns() + QStringLiteral(" FROM installment_rows");
    return sql;
}

}  // namespace gradingStatements

std::vector<CustomerScoreEntry> loadCustomerScores(Db& db, const QDateTime& reference) {
    const std::int64_t referenceDay = dateOnly(reference).date().toJulianDay();
    // The months are read in parts side by side, each part reading only what the grade and the
    // remaining total need, every month handed over inside the statement's run rather than
    // stepped out of it (the grade does not depend on the order of the months). A part keeps a
    // run of tallies: one for each stretch of months of one contract (its months are stored
    // together, so mostly one a contract), and learns each calendar day once.
    struct alignas(64) Part {
        std::vector<MonthRun> runs;
        LocalDayNumbers days;
    };
    const int partCount = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 4);
    std::vector<Part> parts(static_cast<std::size_t>(partCount));
    // Room for a part's runs made here rather than on its thread, whose heap would keep the
    // memory after it: the contracts spread over the parts, and a few more where a part starts
    // or ends inside one.
    const std::size_t contractBound = rowCountBound(db, schema::contracts(), 400'000);
    for (Part& p : parts) p.runs.reserve(contractBound / static_cast<std::size_t>(partCount) + 16);
    const auto addMonth = [&parts, referenceDay](std::size_t part, const SqliteArguments& row) {
        Part& p = parts[part];
        const std::int64_t contractId = row.integerAt(0);
        if (p.runs.empty() || p.runs.back().contract != contractId)
            p.runs.emplace_back().contract = contractId;
        MonthRun& run = p.runs.back();
        GradedMonth m;
        m.amountDue = row.integerAt(3);
        m.amountPaid = row.integerAt(4);
        const bool settled = row.integerAt(5) != 0;
        m.open = !settled && m.amountPaid < m.amountDue;
        m.writtenOff = row.integerAt(6);
        m.dueDay = p.days.dayOf(row.integerAt(1));
        if (!row.isNullAt(2)) m.paidDay = p.days.dayOf(row.integerAt(2));
        run.score.add(m, referenceDay);
        if (!settled) run.remaining += openBalance(m.amountDue, m.amountPaid);
    };

    // Meanwhile, on the program's connection: the customers straight into their entries, read as
    // stored (the list's own order ends with the name, so the entries are put in it once, at the
    // end, in place: the customers of a large shop are megabytes, and each further list of them
    // is fresh memory to fill), and every contract, whatever its state or kind, kept for its
    // customer when he is listed. The columns are read by their types, and no row is kept.
    std::vector<CustomerScoreEntry> out;
    std::vector<ContractTally> contracts;
    std::vector<std::int64_t> contractIds;
    const auto readCustomersAndContracts = [&] {
        out.reserve(customerCountBound(db));
        readActiveCustomers(db,
                            [&out](Customer&& c) { out.emplace_back().customer = std::move(c); });
        std::vector<std::int64_t> ids(out.size());
        for (std::size_t i = 0; i < out.size(); ++i) ids[i] = out[i].customer.id;
        const IdPlaces customerAt(ids);
        const std::int64_t defaulted = enumIndex(ContractStatusKind::defaulted);
        db.stepEach(gradingStatements::contracts(), {}, [&](const SqliteStatement& row) {
            const std::uint32_t customer = customerAt.placeOf(row.integerAt(1));
            if (customer == IdPlaces::none) return;
            contractIds.push_back(row.integerAt(0));
            ContractTally& c = contracts.emplace_back();
            c.customer = customer;
            c.defaulted = row.integerAt(2) == defaulted;
        });
    };
    db.foldInParts(QStringLiteral("installment_rows"), gradingStatements::monthColumns(), partCount,
                   addMonth, readCustomersAndContracts);
    if (out.empty()) return {};
    const std::size_t count = out.size();

    // Each run to its contract; a run of a contract not kept (an archived customer's) is left
    // out.
    const IdPlaces contractAt(contractIds);
    for (const Part& p : parts) {
        for (const MonthRun& run : p.runs) {
            const std::uint32_t at = contractAt.placeOf(run.contract);
            if (at == IdPlaces::none) continue;
            contracts[at].remaining += run.remaining;
            contracts[at].score.merge(run.score);
        }
    }

    std::vector<CustomerTally> tallies(count);
    for (const ContractTally& c : contracts) {
        CustomerTally& t = tallies[c.customer];
        ++t.contracts;
        if (c.defaulted) ++t.defaulted;
        t.remaining += c.remaining;
        t.score.merge(c.score);
    }
    for (std::size_t i = 0; i < count; ++i) {
        const CustomerTally& t = tallies[i];
        out[i].remainingTotal = t.remaining;
        out[i].score = t.score.score(t.contracts, t.defaulted);
    }
    // In the list's order, equal names by id as the customers' own list has them. The keys
    // that decide most places are held side by side; the names are read on a tie of keys.
    struct Key {
        bool noContracts;
        int grade;
        std::int64_t overdue, maxDays;
        std::uint64_t name;
    };
    std::vector<Key> keys(count);
    for (std::size_t i = 0; i < count; ++i) {
        const CustomerScore& s = out[i].score;
        keys[i] = {s.contractCount == 0, enumIndex(s.grade), s.overdueAmount, s.maxDaysLate,
                   storedTextKey(out[i].customer.name)};
    }
    std::vector<std::uint32_t> order(count);
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        const Key& x = keys[a];
        const Key& y = keys[b];
        // orderCustomerScores's keys in its order.
        if (x.noContracts != y.noContracts) return y.noContracts;
        if (x.grade != y.grade) return x.grade > y.grade;
        if (x.overdue != y.overdue) return x.overdue > y.overdue;
        if (x.maxDays != y.maxDays) return x.maxDays > y.maxDays;
        if (x.name != y.name) return x.name < y.name;
        if (const int c = orderCustomerScores(out[a], out[b])) return c < 0;
        return out[a].customer.id < out[b].customer.id;
    });
    moveIntoOrder(out, order);
    return out;
}
