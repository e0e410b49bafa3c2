#include <gtest/gtest.h>

#include <algorithm>

#include "customers/CustomerList.h"
#include "testkit/Dates.h"
#include "testkit/ScheduleRows.h"

namespace {

// The orders as the list states them, applied with a plain stable sort of the entries.
bool plainBefore(CustomerSort sort, const CustomerListEntry& a, const CustomerListEntry& b) {
    const auto byName = [&] {
        return QString::compare(a.customer.name, b.customer.name, Qt::CaseSensitive) < 0;
    };
    switch (sort) {
        case CustomerSort::nameAsc:
            return byName();
        case CustomerSort::dueSoonest:
        case CustomerSort::dueLatest:
            if (!a.nextRow && !b.nextRow) return byName();
            if (!a.nextRow || !b.nextRow) return a.nextRow.has_value();
            return sort == CustomerSort::dueSoonest ? a.nextRow->dueDate < b.nextRow->dueDate
                                                    : b.nextRow->dueDate < a.nextRow->dueDate;
        case CustomerSort::amountDesc:
            return a.monthlyTotal > b.monthlyTotal;
        case CustomerSort::amountAsc:
            return a.monthlyTotal < b.monthlyTotal;
    }
    return false;
}

std::vector<std::int64_t> idsOf(const std::vector<CustomerListEntry>& entries) {
    std::vector<std::int64_t> out;
    for (const auto& e : entries) out.push_back(e.customer.id);
    return out;
}

// Entries with many ties: four names, three due days (one of them in Cairo's spring change)
// and none, three totals; each told apart by its id, in no order of any sort.
std::vector<CustomerListEntry> entriesWithTies() {
    const char* names[] = {"سامي", "أمل", "Zed", "آمنة"};
    const std::optional<QDateTime> dues[] = {day(2025, 4, 25), std::nullopt, day(2025, 1, 10),
                                             day(2025, 4, 24)};
    const std::int64_t totals[] = {300, 100, 300};
    std::vector<CustomerListEntry> out;
    for (int i = 0; i < 36; ++i) {
        CustomerListEntry e;
        e.customer.id = i + 1;
        e.customer.name = QString::fromUtf8(names[(i * 7) % 4]);
        if (const auto& due = dues[(i * 5) % 4]) {
            e.nextRow = rows::month(1, *due, 1);
            e.hasActiveContract = true;
        }
        e.monthlyTotal = totals[(i * 11) % 3];
        out.push_back(e);
    }
    return out;
}

}  // namespace

// Every order equals a plain stable sort by its rule, ties kept in the order the entries came
// in, whether they come unordered or already in the order of another sort or of the same one.
TEST(CustomerListOrder, EqualsAPlainStableSortFromAnyStartingOrder) {
    const CustomerSort sorts[] = {CustomerSort::nameAsc, CustomerSort::dueSoonest,
                                  CustomerSort::dueLatest, CustomerSort::amountDesc,
                                  CustomerSort::amountAsc};
    std::vector<std::vector<CustomerListEntry>> starts = {entriesWithTies()};
    for (CustomerSort s : sorts)
        starts.push_back(filterAndSortEntries(starts[0], {NoteFilter::all, s}));
    for (std::size_t from = 0; from < starts.size(); ++from) {
        for (CustomerSort s : sorts) {
            std::vector<CustomerListEntry> plain = starts[from];
            std::stable_sort(plain.begin(), plain.end(),
                             [s](const auto& a, const auto& b) { return plainBefore(s, a, b); });
            EXPECT_EQ(idsOf(filterAndSortEntries(starts[from], {NoteFilter::all, s})), idsOf(plain))
                << "from start " << from << ", " << customerSortLabel(s).toStdString();
        }
    }
}
