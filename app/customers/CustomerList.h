#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "data/Rows.h"
#include "engine/ScheduleRow.h"
#include "shell/AppEnums.h"

class Db;

// The customers list: one entry per customer with his monthly installments and the next month
// to collect, kept by a note filter and put in one of five orders.

// NoteFilter and CustomerSort are in shell/AppEnums.h.
QString noteFilterLabel(NoteFilter filter);

QString customerSortLabel(CustomerSort sort);
QString customerSortSubtitle(CustomerSort sort);

struct CustomerListOptions {
    NoteFilter filter = NoteFilter::all;
    CustomerSort sort = CustomerSort::nameAsc;
    bool operator==(const CustomerListOptions&) const = default;
};

struct CustomerListEntry {
    Customer customer;
    bool hasActiveContract = false;
    // A month of an active contract carries a note that is not empty and not marked done.
    bool hasPendingNote = false;
    std::int64_t monthlyTotal = 0;  // installment_amount over his active contracts
    // The open month with the earliest due date over his active contracts (the first met among
    // equal dates), its contract, and the last pending note of that contract.
    std::optional<ScheduleRow> nextRow;
    std::optional<std::int64_t> nextContractId;
    OptText nextRowNote;

    bool operator==(const CustomerListEntry&) const = default;
};

// What the list reads of one active contract: its ids, its monthly installment and its months
// by number (those an entry can use).
struct ActiveContractRows {
    std::int64_t contractId = 0;
    std::int64_t customerId = 0;
    std::int64_t installmentAmount = 0;
    Schedule rows;
    // The instants of the rows' due dates in milliseconds, one per row, as the reader had them
    // stored; empty: worked out from the rows.
    std::vector<std::int64_t> dueMillis;
};

// The entry of a customer from his active contracts, in the order given.
CustomerListEntry customerListEntry(Customer customer,
                                    const std::vector<const ActiveContractRows*>& contracts);

// A month that counts as a pending note: a note not empty after trimming, not marked done.
bool hasPendingNote(const ScheduleRow& row);

// The entries kept by the filter, in the order of the sort (a stable sort: entries that tie
// keep the order they came in).
std::vector<CustomerListEntry> filterAndSortEntries(std::vector<CustomerListEntry> entries,
                                                    const CustomerListOptions& options);

// One search's entries, read once and shared by every filter and order of it (never changed
// once shared).
using CustomerEntries = std::shared_ptr<const std::vector<CustomerListEntry>>;

// A filter and an order over one search's entries: the positions kept, in the order shown.
struct CustomerListRows {
    CustomerEntries entries;
    std::vector<std::uint32_t> order;

    std::size_t size() const { return order.size(); }
    bool empty() const { return order.empty(); }
    const CustomerListEntry& at(std::size_t i) const { return (*entries)[order[i]]; }
};

// The positions of the entries the filter keeps, in the order of the sort (stable).
std::vector<std::uint32_t> keptEntryOrder(const std::vector<CustomerListEntry>& entries,
                                          const CustomerListOptions& options);
// The same as rows over the shared entries (none kept for no entries).
CustomerListRows keepAndOrderEntries(CustomerEntries entries, const CustomerListOptions& options);

// searchCustomers of the text (at most 50 for a text that is not blank, before any filter), each
// with his entry, in the search's order (by name).
std::vector<CustomerListEntry> loadCustomerListEntries(Db& db, const QString& text);

// The statement texts of loadCustomerListEntries after the customers are read, for the
// benchmarks' bare side: for every customer (everyone) or for those found, whose ids the second
// value holds as a JSON list; the first value is the active status. contracts answers each
// active contract's id, customer and monthly installment; months every column of the months an
// entry can use (open, or with a note not marked done) of those contracts.
namespace customerListStatements {
const QString& contracts(bool everyone);
const QString& months(bool everyone);
}  // namespace customerListStatements

// The day and the Arabic month name of a due date, without the year: "5 مارس".
QString dayAndMonthText(const QDateTime& date);
