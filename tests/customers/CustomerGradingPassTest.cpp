#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <algorithm>

#include "GeneratedShopTest.h"
#include "customers/CustomerGrading.h"
#include "customers/CustomerSearch.h"
#include "data/FieldValues.h"
#include "testkit/Dates.h"
#include "testkit/FreshDatabase.h"
#include "testkit/ShopRows.h"

namespace {

// The grading list by the plain rule: each customer's contracts and their months read one by
// one as schedule rows, graded with gradeCustomer, ordered with orderCustomerScores.
std::vector<CustomerScoreEntry> gradedOneByOne(Db& db, const QDateTime& reference) {
    std::vector<CustomerScoreEntry> out;
    for (const Customer& customer : listActiveCustomers(db)) {
        std::int64_t defaulted = 0, remaining = 0;
        std::vector<Schedule> lists;
        for (const ResultRow& c :
             db.query(QStringLiteral("SELECT * FROM contracts WHERE customer_id = ? ORDER BY id"),
                      {customer.id})) {
            const Contract contract = readContractRow(c);
            if (contract.status == ContractStatusKind::defaulted) ++defaulted;
            Schedule rows;
            for (const ResultRow& r : db.query(QStringLiteral("SELECT * FROM installment_rows "
                                                              "WHERE contract_id = ? ORDER BY "
                                                              "number"),
                                               {contract.id}))
                rows.push_back(scheduleRowFromInstallmentRow(readInstallmentRow(r)));
            for (const ScheduleRow& row : rows) remaining += installmentRemaining(row);
            lists.push_back(std::move(rows));
        }
        out.push_back({customer, remaining, gradeCustomer(defaulted, lists, reference)});
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return orderCustomerScores(a, b) < 0; });
    return out;
}

// Every entry of the pass equals the plain rule's, in the same place.
void expectSameEntries(const std::vector<CustomerScoreEntry>& fast,
                       const std::vector<CustomerScoreEntry>& plain) {
    expectPlaceByPlace(fast, plain, [](const auto& a, const auto& b, const std::string& who) {
        ASSERT_EQ(a.customer, b.customer) << who;
        EXPECT_EQ(a.remainingTotal, b.remainingTotal) << who;
        const CustomerScore& f = a.score;
        const CustomerScore& p = b.score;
        EXPECT_EQ(enumIndex(f.grade), enumIndex(p.grade)) << who;
        EXPECT_EQ(f.contractCount, p.contractCount) << who;
        EXPECT_EQ(f.defaultedCount, p.defaultedCount) << who;
        EXPECT_EQ(f.onTimeCount, p.onTimeCount) << who;
        EXPECT_EQ(f.lateCount, p.lateCount) << who;
        EXPECT_DOUBLE_EQ(f.averageDaysLate, p.averageDaysLate) << who;
        EXPECT_EQ(f.maxDaysLate, p.maxDaysLate) << who;
        EXPECT_EQ(f.overdueAmount, p.overdueAmount) << who;
    });
}

// A month of the contract as stored: due on due, with what was paid and when.
struct MonthCase {
    QDateTime due;
    std::int64_t amountDue = 100000;
    std::int64_t paid = 0;
    bool settled = false;
    std::optional<QDateTime> paidAt;
    std::int64_t writtenOff = 0;
};

// A month still open, paid part or nothing of its amount.
MonthCase openMonth(const QDateTime& due, std::int64_t paid = 0) {
    return {due, 100000, paid, false, std::nullopt, 0};
}

void insertMonths(Db& db, std::int64_t contractId, const std::vector<MonthCase>& months) {
    std::int64_t number = 0;
    for (const MonthCase& m : months) {
        const std::int64_t id = insertTestInstallment(db, contractId, ++number, m.due, m.amountDue);
        Db::Binds binds{m.paid, std::int64_t{m.settled}, SqlNull{}, m.writtenOff, id};
        if (m.paidAt) binds[2] = m.paidAt->toSecsSinceEpoch();
        db.execute(QStringLiteral("UPDATE installment_rows SET amount_paid = ?, settled = ?, "
                                  "paid_at = ?, written_off = ? WHERE id = ?"),
                   binds);
    }
}

std::int64_t contractOf(Db& db, std::int64_t customerId,
                        ContractStatusKind status = ContractStatusKind::active) {
    auto c = testContractCompanion(customerId);
    c.status = status;
    return insertTestContract(db, c);
}

QDateTime at(const QDate& date, int hour, int minute = 0) {
    return QDateTime(date, QTime(hour, minute));
}

}  // namespace

// The one pass over the stored months gives every figure and the order the plain rule gives,
// on a shop holding each kind of month the grade tells apart: paid on the day, a day late, late
// near midnight and across Cairo's clock changes, written off with and without a paid day,
// settled without a paid day, months of nothing, open months overdue, due today and partly paid,
// a defaulted contract, a cash sale without months, customers without contracts, ties broken by
// name and equal names by their order of entry, a contract under id 0, months of two contracts
// stored in turns, and an archived customer left out.
TEST(GradingListPass, GivesWhatThePlainRuleGivesMonthByMonth) {
    FreshDatabase fx;
    const QDateTime reference = at(QDate(2025, 11, 20), 9, 15);
    const QDate spring(2025, 4, 25);   // in Cairo this day starts at 01:00
    const QDate autumn(2025, 10, 30);  // in Cairo its last hour comes twice
    const auto [fast, plain] = fx.run([&](Db& db) {
        const auto onTime = insertTestCustomer(db, QStringLiteral("منتظم"));
        insertMonths(db, contractOf(db, onTime),
                     {{day(2025, 1, 10), 100000, 100000, true, at(QDate(2025, 1, 10), 23, 59), 0},
                      {day(2025, 2, 10), 100000, 100000, true, at(QDate(2025, 2, 9), 10), 0},
                      openMonth(day(2025, 12, 10))});
        const auto nearMidnight = insertTestCustomer(db, QStringLiteral("على الحافة"));
        insertMonths(db, contractOf(db, nearMidnight),
                     {{day(2025, 4, 24), 100000, 100000, true, at(spring, 1, 0), 0},
                      {day(2025, 4, 24), 100000, 100000, true, at(spring.addDays(-1), 23, 59), 0},
                      {day(2025, 10, 30), 100000, 100000, true,
                       QDateTime(autumn, QTime(23, 30)).addSecs(3600), 0},
                      {day(2025, 10, 29), 100000, 100000, true, at(autumn, 23, 30), 0},
                      {day(2025, 3, 1), 100000, 100000, true, at(QDate(2025, 5, 1), 0, 1), 0}});
        const auto writtenOff = insertTestCustomer(db, QStringLiteral("مشطوب"));
        insertMonths(db, contractOf(db, writtenOff, ContractStatusKind::completed),
                     {{day(2025, 5, 10), 100000, 40000, true, at(QDate(2025, 6, 20), 12), 60000},
                      {day(2025, 6, 10), 100000, 0, true, std::nullopt, 100000},
                      {day(2025, 7, 10), 100000, 100000, true, std::nullopt, 0},
                      {day(2025, 8, 10), 0, 0, true, at(QDate(2025, 9, 1), 12), 0}});
        const auto overdue = insertTestCustomer(db, QStringLiteral("متأخر"));
        insertMonths(db, contractOf(db, overdue),
                     {openMonth(day(2025, 9, 10), 30000), openMonth(day(2025, 11, 20)),
                      openMonth(day(2025, 10, 10))});
        insertMonths(db, contractOf(db, overdue, ContractStatusKind::defaulted),
                     {{day(2024, 12, 1), 50000, 50000, true, at(QDate(2025, 3, 5), 8), 0}});
        const auto cash = insertTestCustomer(db, QStringLiteral("كاش"));
        auto c = testContractCompanion(cash);
        c.saleKind = SaleKind::cash;
        c.status = ContractStatusKind::completed;
        insertTestContract(db, c);
        // Two new customers of one name: the one added first comes first.
        insertTestCustomer(db, QStringLiteral("جديد"));
        insertTestCustomer(db, QStringLiteral("جديد"));
        // Two customers with the same months, two on the day and one five days late: the name
        // orders them.
        for (const char* name : {"توأم ب", "توأم أ"}) {
            const auto twin = insertTestCustomer(db, QString::fromUtf8(name));
            insertMonths(db, contractOf(db, twin),
                         {{day(2025, 8, 1), 100000, 100000, true, at(QDate(2025, 8, 1), 11), 0},
                          {day(2025, 9, 1), 100000, 100000, true, at(QDate(2025, 9, 1), 11), 0},
                          {day(2025, 10, 1), 100000, 100000, true, at(QDate(2025, 10, 6), 11), 0}});
        }
        // A contract stored under id 0 (a file made elsewhere), and the months of two contracts
        // stored in turns: each month still counts, for its own contract.
        const auto turns = insertTestCustomer(db, QStringLiteral("على دفعات"));
        db.execute(QStringLiteral("UPDATE contracts SET id = 0 WHERE id = ?"),
                   {contractOf(db, turns)});
        const auto second = contractOf(db, turns, ContractStatusKind::defaulted);
        insertMonths(db, 0, {{day(2025, 2, 1), 100000, 100000, true, at(QDate(2025, 2, 9), 9), 0}});
        insertMonths(db, second, {openMonth(day(2025, 11, 1), 20000)});
        insertMonths(db, 0,
                     {{day(2025, 3, 1), 100000, 100000, true, at(QDate(2025, 3, 1), 9), 0},
                      openMonth(day(2025, 10, 1))});
        const auto gone = insertTestCustomer(db, QStringLiteral("مؤرشف"));
        insertMonths(db, contractOf(db, gone), {openMonth(day(2025, 1, 1))});
        db.execute(QStringLiteral("UPDATE customers SET archived = 1 WHERE id = ?"), {gone});
        return std::pair(loadCustomerScores(db, reference), gradedOneByOne(db, reference));
    });
    ASSERT_EQ(fast.size(), 10u);
    ASSERT_EQ(fast.size(), plain.size());
    expectSameEntries(fast, plain);
    // The fixture reaches every grade, so the comparison covers each rule.
    for (CustomerGrade g : {CustomerGrade::danger, CustomerGrade::risky, CustomerGrade::good,
                            CustomerGrade::excellent})
        EXPECT_TRUE(std::any_of(fast.begin(), fast.end(), [g](const auto& e) {
            return e.score.contractCount > 0 && e.score.grade == g;
        })) << enumIndex(g);
}

// The same on the generated ten-year shop (bench/, PELLOMAR_BENCH_DB names its file), on the
// shop's last day: every customer's grade, figures and place. Skipped when no shop is named.
using GeneratedShopGrading = GeneratedShopTest;

TEST_F(GeneratedShopGrading, ThePassGivesWhatThePlainRuleGivesOnTheTenYearShop) {
    Db& db = this->db();
    const QDateTime reference(QDate(2026, 12, 15), QTime(10, 0));
    const std::vector<CustomerScoreEntry> fast = loadCustomerScores(db, reference);
    ASSERT_GT(fast.size(), 1000u);
    expectSameEntries(fast, gradedOneByOne(db, reference));
}
