/*
 * Checks the customer list in three stages: building one entry from a customer's active contracts,
 * filtering and sorting finished entries, and loading entries from a database. The first two work
 * on rows made in memory. The load tests insert shop rows and compare the result with fixed values
 * or with listedOneByOne, which queries customer by customer and builds each entry through
 * customerListEntry. Both ways must agree place by place, so a rule changed in one has to change
 * in the other.
 */
#include <gtest/gtest.h>

#include "GeneratedShopTest.h"
#include "customers/CustomerList.h"
#include "customers/CustomerSearch.h"
#include "data/FieldValues.h"
#include "data/QueryHelpers.h"
#include "data/RowReaders.h"
#include "testkit/Dates.h"
#include "testkit/FreshDatabase.h"
#include "testkit/ScheduleRows.h"
#include "testkit/ShopRows.h"

namespace {

// Takes the row by value, so the caller's row stays unchanged and calls can stand directly inside
// a list of months.
ScheduleRow noted(ScheduleRow r, const char* note, bool done = false) {
    r.note = QString::fromUtf8(note);
    r.noteDone = done;
    return r;
}

ActiveContractRows contract(std::int64_t id, std::int64_t installment, Schedule rows) {
    ActiveContractRows c;
    c.contractId = id;
    c.installmentAmount = installment;
    c.rows = std::move(rows);
    return c;
}

// The month and the note line are chosen in two steps: first the earliest open month over all
// contracts, then a pending note from that month's contract, even if it sits on another of its
// months.
TEST(CustomerListEntry, TakesTheEarliestOpenMonthOverTwoContractsAndItsContractsNote) {
    // Contract 7: March paid, April open with a note; a done note and a blank one after it.
    const ActiveContractRows a =
        contract(7, 50000,
                 {noted(rows::paidMonth(1, day(2025, 3, 10), 50000), "اتصل بيه"),
                  noted(rows::month(2, day(2025, 4, 10), 50000), "هيدفع يوم 15"),
                  noted(rows::month(3, day(2025, 5, 10), 50000), "قديمة", true),
                  noted(rows::month(4, day(2025, 6, 10), 50000), "   ")});
    // Contract 9: a missed month due earlier, partly paid, and a later note on another month.
    ScheduleRow missed = rows::month(1, day(2025, 4, 2), 30000);
    // 20000 of the 30000 is still to pay, and the missed mark must not hide the month from the
    // search for the next one.
    missed.missed = true;
    missed.amountPaid = 10000;
    const ActiveContractRows b = contract(
        9, 30000, {missed, noted(rows::month(2, day(2025, 5, 2), 30000), "ملاحظة العقد التاني")});

    const CustomerListEntry e = customerListEntry(Customer{}, {&a, &b});
    EXPECT_TRUE(e.hasActiveContract);
    // 50000 + 30000: the full installment of each contract, without taking off the 10000 already
    // paid.
    EXPECT_EQ(e.monthlyTotal, 80000);
    ASSERT_TRUE(e.nextRow);
    EXPECT_EQ(e.nextRow->dueDate, day(2025, 4, 2));  // missed months are candidates too
    EXPECT_EQ(e.nextContractId, 9);
    // The note is on the May month of contract 9, not on the next month itself. Contract 7 has a
    // pending note too, but it is not shown.
    EXPECT_EQ(e.nextRowNote, QStringLiteral("ملاحظة العقد التاني"));
    EXPECT_TRUE(e.hasPendingNote);

    // The same contracts the other way round: the earlier date still wins; between equal dates
    // the first met.
    const ActiveContractRows c = contract(11, 1, {rows::month(1, day(2025, 4, 2), 1)});
    // c and b are both due on 2 April, so their order in the list decides.
    const CustomerListEntry tie = customerListEntry(Customer{}, {&c, &b, &a});
    EXPECT_EQ(tie.nextContractId, 11);
    EXPECT_FALSE(tie.nextRowNote);  // the note line shows notes of the next month's contract only
    EXPECT_TRUE(tie.hasPendingNote);
}

// A customer without contracts and one whose months are all closed both lack a next month. The
// second keeps hasActiveContract and his monthly total, because these follow the contract and not
// its open months.
TEST(CustomerListEntry, ClosedOrMissingContractsGiveNoNextMonth) {
    const CustomerListEntry none = customerListEntry(Customer{}, {});
    EXPECT_FALSE(none.hasActiveContract);
    EXPECT_FALSE(none.nextRow);
    EXPECT_FALSE(none.hasPendingNote);
    EXPECT_EQ(none.monthlyTotal, 0);

    ScheduleRow settledShort = rows::month(2, day(2025, 2, 1), 100);
    // The settled flag alone closes the month: nothing here records a payment, yet it is no
    // candidate for the next month.
    settledShort.settled = true;
    const ActiveContractRows closed = contract(
        3, 100, {noted(rows::paidMonth(1, day(2025, 1, 1), 100), "خلصت", true), settledShort});
    const CustomerListEntry allClosed = customerListEntry(Customer{}, {&closed});
    EXPECT_TRUE(allClosed.hasActiveContract);
    EXPECT_EQ(allClosed.monthlyTotal, 100);
    EXPECT_FALSE(allClosed.nextRow);
    EXPECT_FALSE(allClosed.nextContractId);
    EXPECT_FALSE(allClosed.hasPendingNote);
}

// hasPendingNote is set directly and nextRowNote stays empty, so the filter tests do not depend on
// how an entry finds its notes.
CustomerListEntry listEntry(const char* name, std::optional<QDateTime> next, std::int64_t monthly,
                            bool note = false) {
    CustomerListEntry e;
    e.customer.name = QString::fromUtf8(name);
    if (next) e.nextRow = rows::month(1, *next, 1);
    e.monthlyTotal = monthly;
    e.hasPendingNote = note;
    return e;
}

QString namesOf(const std::vector<CustomerListEntry>& entries) {
    QStringList out;
    for (const auto& e : entries) out << e.customer.name;
    return out.join(QLatin1Char(','));
}

struct SortCase {
    CustomerSort sort;
    const char* names;
};

// The two entries due on 1 March keep their input order in both due sorts, and the two without a
// next month come last in both. The two amounts of 500 likewise keep their order ascending and
// descending. Getting one direction by reversing the other would break these cases.
TEST(CustomerListSort, OrdersByEachSortWithCustomersWithoutANextMonthLast) {
    // In the order the search gives (by name).
    const std::vector<CustomerListEntry> entries = {
        listEntry("أ", day(2025, 3, 1), 500), listEntry("ب", std::nullopt, 900),
        listEntry("ت", day(2025, 1, 1), 500), listEntry("ث", std::nullopt, 100),
        listEntry("ج", day(2025, 3, 1), 200),
    };
    const SortCase cases[] = {
        {CustomerSort::nameAsc, "أ,ب,ت,ث,ج"},   {CustomerSort::dueSoonest, "ت,أ,ج,ب,ث"},
        {CustomerSort::dueLatest, "أ,ج,ت,ب,ث"}, {CustomerSort::amountDesc, "ب,أ,ت,ج,ث"},
        {CustomerSort::amountAsc, "ث,ج,أ,ت,ب"},
    };
    for (const SortCase& c : cases)
        EXPECT_EQ(namesOf(filterAndSortEntries(entries, {NoteFilter::all, c.sort})),
                  QString::fromUtf8(c.names))
            << customerSortLabel(c.sort).toStdString();
}

TEST(CustomerListSort, NamesCompareByCodeUnits) {
    // "آ" (U+0622) comes before "ا" (U+0627) and Latin letters before Arabic ones.
    const auto sorted =
        filterAndSortEntries({listEntry("ا", std::nullopt, 0), listEntry("آ", std::nullopt, 0),
                              listEntry("Zed", std::nullopt, 0)},
                             {NoteFilter::all, CustomerSort::nameAsc});
    // The entries go in as the exact reverse of this, so a list left unsorted fails.
    EXPECT_EQ(namesOf(sorted), QStringLiteral("Zed,آ,ا"));
}

TEST(CustomerListFilter, KeepsByPendingNote) {
    const std::vector<CustomerListEntry> entries = {listEntry("أ", std::nullopt, 0, true),
                                                    listEntry("ب", std::nullopt, 0, false)};
    EXPECT_EQ(namesOf(filterAndSortEntries(entries, {NoteFilter::all, CustomerSort::nameAsc})),
              QStringLiteral("أ,ب"));
    EXPECT_EQ(namesOf(filterAndSortEntries(entries, {NoteFilter::withNote, CustomerSort::nameAsc})),
              QStringLiteral("أ"));
    EXPECT_EQ(
        namesOf(filterAndSortEntries(entries, {NoteFilter::withoutNote, CustomerSort::nameAsc})),
        QStringLiteral("ب"));
}

// The day has no leading zero, and the year is left out for 2025 and 2026 alike.
TEST(DayAndMonthText, NamesTheMonthWithoutTheYear) {
    EXPECT_EQ(dayAndMonthText(day(2025, 4, 5)), QStringLiteral("5 إبريل"));
    EXPECT_EQ(dayAndMonthText(day(2026, 12, 31)), QStringLiteral("31 ديسمبر"));
}

// The whole list by the plain rule: every active customer by name, each with his active
// contracts by id and every month of each by number, through customerListEntry.
std::vector<CustomerListEntry> listedOneByOne(Db& db) {
    std::vector<CustomerListEntry> out;
    for (Customer& customer : listActiveCustomers(db)) {
        std::vector<ActiveContractRows> contracts;
        // The order by id matters: between equal due dates customerListEntry keeps the contract it
        // meets first, so the lowest id wins.
        for (const ResultRow& r :
             db.query(QStringLiteral("SELECT * FROM contracts WHERE customer_id = ? AND status = ? "
                                     "ORDER BY id"),
                      {customer.id, toSqlValue(ContractStatusKind::active)})) {
            const Contract k = readContractRow(r);
            // The reference holds until the next emplace_back, which may move the elements, so it
            // is used within this pass of the loop alone.
            ActiveContractRows& c = contracts.emplace_back();
            c.contractId = k.id;
            c.customerId = k.customerId;
            c.installmentAmount = k.installmentAmount;
            for (const InstallmentRow& m : installmentsOfContract(db, k.id))
                c.rows.push_back(scheduleRowFromInstallmentRow(m));
        }
        // Pointers are taken after the last emplace_back, because growth of contracts would leave
        // earlier ones dangling. contracts itself outlives the call that reads them.
        std::vector<const ActiveContractRows*> his;
        for (const ActiveContractRows& c : contracts) his.push_back(&c);
        // The customer is moved last, after his id has served the query above.
        out.push_back(customerListEntry(std::move(customer), his));
    }
    return out;
}

// Every entry of the load equals the plain rule's, in the same place.
void expectSameListEntries(const std::vector<CustomerListEntry>& fast,
                           const std::vector<CustomerListEntry>& plain) {
    expectPlaceByPlace(fast, plain, [](const auto& a, const auto& b, const std::string& who) {
        // Different ids end the comparison of this pair, since the remaining fields would belong
        // to two different customers. The assertion returns from the lambda, not from the test
        // that called.
        ASSERT_EQ(a.customer.id, b.customer.id) << who;
        EXPECT_TRUE(a.customer == b.customer) << who;
        EXPECT_EQ(a.hasActiveContract, b.hasActiveContract) << who;
        EXPECT_EQ(a.hasPendingNote, b.hasPendingNote) << who;
        EXPECT_EQ(a.monthlyTotal, b.monthlyTotal) << who;
        // Two missing months count as equal, a missing one against a present one does not.
        EXPECT_TRUE(a.nextRow == b.nextRow) << who;
        EXPECT_EQ(a.nextContractId, b.nextContractId) << who;
        EXPECT_EQ(a.nextRowNote, b.nextRowNote) << who;
    });
}

class CustomerListLoad : public ::testing::Test {
  protected:
    FreshDatabase fx;
};

}  // namespace

// The blank search text finds the customers who are not archived. The first has two active
// contracts: his total is 40000 + 25000 = 65000, and his next month, 20 April, belongs to the
// second contract while the note is on the first, so it is pending but not shown. The other
// customer's contract is completed, so neither its January month nor its 99000 counts.
TEST_F(CustomerListLoad, ReadsOnlyActiveContractsOfTheCustomersFound) {
    const auto entries = fx.run([](Db& db) {
        const auto ali = insertTestCustomer(db, QStringLiteral("علي"));
        const auto done = insertTestCustomer(db, QStringLiteral("خلّص"));
        const auto gone = insertTestCustomer(db, QStringLiteral("علي المؤرشف"));
        db.execute(QStringLiteral("UPDATE customers SET archived = 1 WHERE id = ?"), {gone});
        const auto first = insertTestContract(db, testContractCompanion(ali, 2, 40000));
        insertTestInstallment(db, first, 1, day(2025, 5, 10), 40000);
        insertTestInstallment(db, first, 2, day(2025, 6, 10), 40000);
        const auto second = insertTestContract(db, testContractCompanion(ali, 1, 25000));
        insertTestInstallment(db, second, 1, day(2025, 4, 20), 25000);
        db.execute(QStringLiteral("UPDATE installment_rows SET note = ? WHERE contract_id = ? AND "
                                  "number = 2"),
                   {QStringLiteral("اتفقنا على التأجيل"), first});
        auto finished = testContractCompanion(done, 1, 99000);
        finished.status = ContractStatusKind::completed;
        const auto old = insertTestContract(db, finished);
        insertTestInstallment(db, old, 1, day(2025, 1, 1), 99000);
        insertTestContract(db, testContractCompanion(gone));
        return loadCustomerListEntries(db, QStringLiteral("  "));
    });
    ASSERT_EQ(entries.size(), 2u);
    const CustomerListEntry& ali = entries[1];
    EXPECT_EQ(ali.customer.name, QStringLiteral("علي"));
    EXPECT_EQ(ali.monthlyTotal, 65000);
    ASSERT_TRUE(ali.nextRow);
    EXPECT_EQ(ali.nextRow->dueDate, day(2025, 4, 20));
    EXPECT_EQ(ali.nextRow->originalAmount, 25000);
    EXPECT_FALSE(ali.nextRowNote);
    EXPECT_TRUE(ali.hasPendingNote);
    const CustomerListEntry& done = entries[0];
    EXPECT_EQ(done.customer.name, QStringLiteral("خلّص"));
    EXPECT_FALSE(done.hasActiveContract);
    EXPECT_EQ(done.monthlyTotal, 0);
    EXPECT_FALSE(done.nextRow);
    EXPECT_FALSE(done.hasPendingNote);
}

TEST_F(CustomerListLoad, TakesFiftyBeforeTheFilter) {
    // 60 customers match "عميل"; the note is on the last ten by name, beyond the first 50.
    const auto entries = fx.run([](Db& db) {
        for (int i = 0; i < 60; ++i) {
            // Padding to two digits makes name order equal number order; without it number 10
            // would sort before number 2.
            const auto id =
                insertTestCustomer(db, QStringLiteral("عميل %1").arg(i, 2, 10, QLatin1Char('0')));
            const auto c = insertTestContract(db, testContractCompanion(id, 1, 1000));
            insertTestInstallment(db, c, 1, day(2025, 4, 1), 1000);
            if (i >= 50)
                db.execute(
                    QStringLiteral("UPDATE installment_rows SET note = ? WHERE contract_id = ?"),
                    {QStringLiteral("ملاحظة"), c});
        }
        return loadCustomerListEntries(db, QStringLiteral("عميل"));
    });
    ASSERT_EQ(entries.size(), 50u);
    EXPECT_EQ(entries.back().customer.name, QStringLiteral("عميل 49"));
    // The cut to fifty comes before the filter: customers 50 to 59 carry the notes and were not
    // loaded, so the filter finds nobody.
    EXPECT_TRUE(
        filterAndSortEntries(entries, {NoteFilter::withNote, CustomerSort::nameAsc}).empty());
    EXPECT_EQ(
        filterAndSortEntries(entries, {NoteFilter::withoutNote, CustomerSort::dueLatest}).size(),
        50u);
}

// Months stored out of number order (a month added later with a lower number): the entry still
// takes the lowest number among equal due dates and the last pending note by number.
TEST_F(CustomerListLoad, MonthsStoredOutOfNumberOrderAreTakenByNumber) {
    const auto entries = fx.run([](Db& db) {
        const auto id = insertTestCustomer(db, QStringLiteral("سامي"));
        const auto c = insertTestContract(db, testContractCompanion(id, 3, 1000));
        // Stored as 3, 2, 1. Months 3 and 2 share 1 June, so going by stored order would pick
        // month 3 and, as the last note, that of month 1.
        insertTestInstallment(db, c, 3, day(2025, 6, 1), 3000);
        insertTestInstallment(db, c, 2, day(2025, 6, 1), 2000);
        insertTestInstallment(db, c, 1, day(2025, 7, 1), 1000);
        db.execute(QStringLiteral("UPDATE installment_rows SET note = 'ملاحظة ' || number"));
        return loadCustomerListEntries(db, QString());
    });
    ASSERT_EQ(entries.size(), 1u);
    ASSERT_TRUE(entries[0].nextRow);
    EXPECT_EQ(entries[0].nextRow->number, 2);
    EXPECT_EQ(entries[0].nextRowNote, OptText(QStringLiteral("ملاحظة 3")));
}

// The load against the plain rule where their ways part: a note of white space alone, one
// marked done and one on a paid month; two contracts with their next months on one day (the
// lower contract id wins); a month paid in part; months stored out of number order with equal
// due dates; a completed contract with an open month; an archived customer.
TEST_F(CustomerListLoad, GivesWhatThePlainRuleGivesPerCustomer) {
    // Both lists are read in one run from the same rows. first is the id of the first customer's
    // first contract.
    const auto [fast, plain, first] = fx.run([](Db& db) {
        // month is the row id that insertTestInstallment returns, not the month's number.
        const auto note = [&db](std::int64_t month, const char* text, int done) {
            db.execute(QStringLiteral("UPDATE installment_rows SET note = ?, note_done = ? WHERE "
                                      "id = ?"),
                       {QString::fromUtf8(text), std::int64_t{done}, month});
        };
        // Both of this customer's contracts have an open month on 1 March, so a, with the lower
        // id, is taken. Its notes are blank or done, which leaves the note line empty, while the
        // open note in b keeps the entry pending. The month of 1 February is earlier but paid, so
        // it is passed over.
        const auto hoda = insertTestCustomer(db, QStringLiteral("هدى"));
        const auto a = insertTestContract(db, testContractCompanion(hoda, 3, 1000));
        note(insertTestInstallment(db, a, 1, day(2025, 3, 1), 1000), "  \t ", 0);
        note(insertTestInstallment(db, a, 2, day(2025, 4, 1), 1000), "تم", 1);
        const auto b = insertTestContract(db, testContractCompanion(hoda, 2, 500));
        note(insertTestInstallment(db, b, 1, day(2025, 3, 1), 500), "كلمه", 0);
        db.execute(QStringLiteral("UPDATE installment_rows SET amount_paid = 200 WHERE "
                                  "contract_id = ? AND number = 1"),
                   {b});
        const auto paid = insertTestInstallment(db, b, 2, day(2025, 2, 1), 500);
        db.execute(QStringLiteral("UPDATE installment_rows SET amount_paid = 500, settled = 1 "
                                  "WHERE id = ?"),
                   {paid});
        note(paid, "اتدفع", 0);
        // Months 3 and 2 share 1 June, and 2 wins by number. The note of month 1 is stored last,
        // but month 2 has the higher number, so its note is shown. The completed contract adds
        // neither its 2024 month nor its 9000: the total stays 700.
        const auto samy = insertTestCustomer(db, QStringLiteral("سامي"));
        const auto c = insertTestContract(db, testContractCompanion(samy, 3, 700));
        insertTestInstallment(db, c, 3, day(2025, 6, 1), 700);
        note(insertTestInstallment(db, c, 2, day(2025, 6, 1), 700), "ب", 0);
        note(insertTestInstallment(db, c, 1, day(2025, 8, 1), 700), "أ", 0);
        auto finished = testContractCompanion(samy, 1, 9000);
        finished.status = ContractStatusKind::completed;
        insertTestInstallment(db, insertTestContract(db, finished), 1, day(2024, 1, 1), 9000);
        const auto gone = insertTestCustomer(db, QStringLiteral("مؤرشف"));
        insertTestInstallment(db, insertTestContract(db, testContractCompanion(gone)), 1,
                              day(2025, 1, 1), 100000);
        db.execute(QStringLiteral("UPDATE customers SET archived = 1 WHERE id = ?"), {gone});
        // Without any contract he still gets an entry, the first by name.
        insertTestCustomer(db, QStringLiteral("جديد"));
        return std::tuple(loadCustomerListEntries(db, QString()), listedOneByOne(db), a);
    });
    ASSERT_EQ(fast.size(), 3u);
    expectSameListEntries(fast, plain);
    const CustomerListEntry& hoda = fast[2];
    ASSERT_TRUE(hoda.nextRow);
    EXPECT_EQ(hoda.nextContractId, first);
    EXPECT_EQ(hoda.nextRow->amountPaid, 0);  // the first contract's month of the same day
    EXPECT_FALSE(hoda.nextRowNote);
    EXPECT_TRUE(hoda.hasPendingNote);
    const CustomerListEntry& samy = fast[1];
    ASSERT_TRUE(samy.nextRow);
    EXPECT_EQ(samy.nextRow->number, 2);
    EXPECT_EQ(samy.nextRowNote, OptText(QStringLiteral("ب")));  // the last by number
    EXPECT_EQ(samy.monthlyTotal, 700);
}

// The same on the generated ten-year shop (bench/, PELLOMAR_BENCH_DB names its file): every
// customer's entry and place. Skipped when no shop is named.
using GeneratedShopCustomerList = GeneratedShopTest;

TEST_F(GeneratedShopCustomerList, TheLoadGivesWhatThePlainRuleGivesOnTheTenYearShop) {
    // this-> is needed: the local db already hides the fixture's method inside its own
    // initializer.
    Db& db = this->db();
    const std::vector<CustomerListEntry> fast = loadCustomerListEntries(db, QString());
    // Keeps the comparison from passing on an empty or short load. The limit of fifty seen with a
    // search text does not apply to an empty one.
    ASSERT_GT(fast.size(), 1000u);
    expectSameListEntries(fast, listedOneByOne(db));
}
