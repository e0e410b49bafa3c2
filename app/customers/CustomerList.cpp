#include "customers/CustomerList.h"

#include <algorithm>
#include <numeric>

#include "customers/CustomerSearch.h"
#include "data/Db.h"
#include "data/FieldValues.h"
#include "data/IdPlaces.h"
#include "data/LocalDateTimeMemo.h"
#include "data/QueryHelpers.h"
#include "data/RowReaders.h"
#include "data/Schema.h"
#include "data/TextOrder.h"
#include "shell/DateText.h"

QString noteFilterLabel(NoteFilter filter) {
    switch (filter) {
        case NoteFilter::all:
            return QStringLiteral("الكل");
        case NoteFilter::withNote:
            return QStringLiteral("عليهم ملاحظة");
        case NoteFilter::withoutNote:
            return QStringLiteral("من غير ملاحظة");
    }
    return {};
}

QString customerSortLabel(CustomerSort sort) {
    switch (sort) {
        case CustomerSort::nameAsc:
            return QStringLiteral("بالاسم");
        case CustomerSort::dueSoonest:
            return QStringLiteral("الأقرب ميعادًا");
        case CustomerSort::dueLatest:
            return QStringLiteral("الأبعد ميعادًا");
        case CustomerSort::amountDesc:
            return QStringLiteral("الأعلى قسطًا");
        case CustomerSort::amountAsc:
            return QStringLiteral("الأقل قسطًا");
    }
    return {};
}

QString customerSortSubtitle(CustomerSort sort) {
    switch (sort) {
        case CustomerSort::nameAsc:
            return QStringLiteral("أ → ي");
        case CustomerSort::dueSoonest:
            return QStringLiteral("الأقرب الأول");
        case CustomerSort::dueLatest:
            return QStringLiteral("الأبعد الأول");
        case CustomerSort::amountDesc:
            return QStringLiteral("الأكبر الأول");
        case CustomerSort::amountAsc:
            return QStringLiteral("الأصغر الأول");
    }
    return {};
}

bool hasPendingNote(const ScheduleRow& row) {
    return hasInstallmentNote(row) && !row.noteDone;
}

namespace {

// What an entry takes of one contract's months, fed one month at a time in any order: the open
// month due first (of equal due instants, the one of the lower place), whether a month carries a
// pending note, and the note of the last such month by place (of equal places, the last fed).
// A month's place is its position in the contract's list, or its number when the months come as
// stored.
struct MonthPick {
    std::optional<ScheduleRow> next;
    qint64 nextDue = 0;  // the instant of next's due date in milliseconds
    std::int64_t nextPlace = 0;
    bool anyNote = false;
    OptText note;
    std::int64_t notePlace = 0;

    bool takesOpen(qint64 due, std::int64_t place) const {
        return !next || due < nextDue || (due == nextDue && place < nextPlace);
    }
    void takeOpen(ScheduleRow row, qint64 due, std::int64_t place) {
        next = std::move(row);
        nextDue = due;
        nextPlace = place;
    }
    void takeNote(OptText text, std::int64_t place) {
        if (anyNote && place < notePlace) return;
        anyNote = true;
        note = std::move(text);
        notePlace = place;
    }
};

// Where the months statement answers the columns the pick reads first.
struct MonthColumns {
    const TableDef& t = schema::installmentRows();
    int contractId = columnPosition(t, u"contract_id");
    int number = columnPosition(t, u"number");
    int dueDate = columnPosition(t, u"due_date");
    int amountDue = columnPosition(t, u"amount_due");
    int amountPaid = columnPosition(t, u"amount_paid");
    int settled = columnPosition(t, u"settled");
    int note = columnPosition(t, u"note");
    int noteDone = columnPosition(t, u"note_done");
};

// One active contract as the entry reads it.
struct PickedContract {
    std::int64_t contractId = 0;
    std::int64_t customerId = 0;
    std::int64_t installmentAmount = 0;
    MonthPick months;
};

// Fills the entry of a customer, its customer already in it, from his active contracts in the
// order given: of equal due instants the next month of the contract given first.
void fillEntry(CustomerListEntry& entry, const std::vector<const PickedContract*>& contracts) {
    entry.hasActiveContract = !contracts.empty();
    const PickedContract* nextContract = nullptr;
    for (const PickedContract* c : contracts) {
        entry.monthlyTotal += c->installmentAmount;
        if (c->months.anyNote) entry.hasPendingNote = true;
        if (c->months.next && (!nextContract || c->months.nextDue < nextContract->months.nextDue))
            nextContract = c;
    }
    if (nextContract) {
        entry.nextRow = nextContract->months.next;
        entry.nextContractId = nextContract->contractId;
        if (nextContract->months.anyNote) entry.nextRowNote = nextContract->months.note;
    }
}

}  // namespace

CustomerListEntry customerListEntry(Customer customer,
                                    const std::vector<const ActiveContractRows*>& contracts) {
    std::vector<PickedContract> picked(contracts.size());
    std::vector<const PickedContract*> his;
    his.reserve(contracts.size());
    for (std::size_t i = 0; i < contracts.size(); ++i) {
        const ActiveContractRows& c = *contracts[i];
        PickedContract& p = picked[i];
        p.contractId = c.contractId;
        p.customerId = c.customerId;
        p.installmentAmount = c.installmentAmount;
        const bool dueKnown = c.dueMillis.size() == c.rows.size();
        for (std::size_t k = 0; k < c.rows.size(); ++k) {
            const ScheduleRow& row = c.rows[k];
            const auto place = static_cast<std::int64_t>(k);
            if (hasPendingNote(row)) p.months.takeNote(row.note, place);
            if (!isRowOpen(row)) continue;
            const qint64 due = dueKnown ? c.dueMillis[k] : row.dueDate.toMSecsSinceEpoch();
            if (p.months.takesOpen(due, place)) p.months.takeOpen(row, due, place);
        }
        his.push_back(&p);
    }
    CustomerListEntry entry;
    entry.customer = std::move(customer);
    fillEntry(entry, his);
    return entry;
}

namespace {

QString nameOf(const CustomerListEntry& e) {
    return e.customer.name;
}

// The names in the order the database sorts them (the list is read in that order).
bool nameBefore(const CustomerListEntry& a, const CustomerListEntry& b) {
    return storedTextBefore(nameOf(a), nameOf(b));
}

}  // namespace

namespace {

// The positions sorted stably by before, a comparison of two positions; positions already in
// order (the list read by name and shown by name) are left as they are.
template <class Before>
void sortPositions(std::vector<std::uint32_t>& order, Before before) {
    if (std::is_sorted(order.begin(), order.end(), before)) return;
    std::stable_sort(order.begin(), order.end(), before);
}

void sortPositions(std::vector<std::uint32_t>& order, const std::vector<CustomerListEntry>& e,
                   CustomerSort sort) {
    switch (sort) {
        case CustomerSort::nameAsc:
            sortPositions(
                order, [&e](std::uint32_t a, std::uint32_t b) { return nameBefore(e[a], e[b]); });
            return;
        case CustomerSort::dueSoonest:
        case CustomerSort::dueLatest: {
            // The instants of the next months, worked out once rather than at every comparison.
            std::vector<qint64> due(e.size());
            for (std::uint32_t i : order)
                if (e[i].nextRow) due[i] = e[i].nextRow->dueDate.toMSecsSinceEpoch();
            const bool soonest = sort == CustomerSort::dueSoonest;
            sortPositions(order, [&e, &due, soonest](std::uint32_t a, std::uint32_t b) {
                const bool hasA = e[a].nextRow.has_value(), hasB = e[b].nextRow.has_value();
                if (!hasA && !hasB) return nameBefore(e[a], e[b]);
                if (!hasA || !hasB) return hasA;
                return soonest ? due[a] < due[b] : due[b] < due[a];
            });
            return;
        }
        case CustomerSort::amountDesc:
        case CustomerSort::amountAsc: {
            const bool desc = sort == CustomerSort::amountDesc;
            sortPositions(order, [&e, desc](std::uint32_t a, std::uint32_t b) {
                return desc ? e[a].monthlyTotal > e[b].monthlyTotal
                            : e[a].monthlyTotal < e[b].monthlyTotal;
            });
            return;
        }
    }
}

}  // namespace

std::vector<std::uint32_t> keptEntryOrder(const std::vector<CustomerListEntry>& entries,
                                          const CustomerListOptions& options) {
    std::vector<std::uint32_t> order;
    order.reserve(entries.size());
    const bool wanted = options.filter == NoteFilter::withNote;
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(entries.size()); ++i)
        if (options.filter == NoteFilter::all || entries[i].hasPendingNote == wanted)
            order.push_back(i);
    sortPositions(order, entries, options.sort);
    return order;
}

CustomerListRows keepAndOrderEntries(CustomerEntries entries, const CustomerListOptions& options) {
    CustomerListRows rows;
    if (entries) rows.order = keptEntryOrder(*entries, options);
    rows.entries = std::move(entries);
    return rows;
}

std::vector<CustomerListEntry> filterAndSortEntries(std::vector<CustomerListEntry> entries,
                                                    const CustomerListOptions& options) {
    std::vector<CustomerListEntry> out;
    const std::vector<std::uint32_t> order = keptEntryOrder(entries, options);
    out.reserve(order.size());
    for (std::uint32_t i : order) out.push_back(std::move(entries[i]));
    return out;
}

namespace {

QString idListJson(const std::vector<std::int64_t>& ids) {
    QString out = QStringLiteral("[");
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i) out += QLatin1Char(',');
        out += QString::number(ids[i]);
    }
    return out + QLatin1Char(']');
}

}  // namespace

namespace customerListStatements {

const QString& contracts(bool everyone) {
    static const QString all = QStringLiteral(
        "SELECT contracts.id, contracts.customer_id, contracts.installment_amount FROM contracts "
        "WHERE contracts.status = ?1 ORDER BY contracts.id");
    static const QString found = QStringLiteral(
        "SELECT contracts.id, contracts.customer_id, contracts.installment_amount FROM contracts "
        "WHERE contracts.status = ?1 AND contracts.customer_id IN (SELECT value FROM "
        "json_each(?2)) ORDER BY contracts.id");
    return everyone ? all : found;
}

const QString& months(bool everyone) {
    // Only the months an entry can use: the open ones and those with a note not marked done (a
    // note of white space alone is left out by the reader). A shop with years of history has
    // many more closed months than these.
    const auto make = [](const char* where) {
        return QStringLiteral("SELECT ") +
               columnListOf(schema::installmentRows(), QStringLiteral("installment_rows")) +
               QStringLiteral(
                   " FROM contracts CROSS JOIN installment_rows ON installment_rows.contract_id = "
                   "contracts.id WHERE ") +
               QLatin1String(where) +
               QStringLiteral(
                   " AND ((installment_rows.settled = 0 AND installment_rows.amount_paid < "
                   "installment_rows.amount_due) OR (installment_rows.note_done = 0 AND "
                   "installment_rows.note IS NOT NULL AND installment_rows.note != ''))");
    };
    static const QString all = make("contracts.status = ?1");
    static const QString found = make(
        "contracts.status = ?1 AND contracts.customer_id IN (SELECT value FROM json_each(?2))");
    return everyone ? all : found;
}

}  // namespace customerListStatements

std::vector<CustomerListEntry> loadCustomerListEntries(Db& db, const QString& text) {
    // The customers go straight into their entries, which are filled in place: the whole shop
    // is thousands of large values, and every further list of them is fresh memory to fill.
    const bool everyone = text.trimmed().isEmpty();
    std::vector<CustomerListEntry> out;
    if (everyone) {
        out.reserve(customerCountBound(db));
        readActiveCustomers(db,
                            [&out](Customer&& c) { out.emplace_back().customer = std::move(c); });
    } else {
        std::vector<Customer> found = searchCustomers(db, text);
        out.reserve(found.size());
        for (Customer& c : found) out.emplace_back().customer = std::move(c);
    }
    if (out.empty()) return out;
    // Every active contract when nothing is typed (those of archived customers are read too
    // and never asked for: cheaper than reaching each contract's customer); else the active
    // contracts of the (at most 50) found.
    Db::Binds binds = {toSqlValue(ContractStatusKind::active)};
    if (!everyone) {
        std::vector<std::int64_t> customerIds;
        customerIds.reserve(out.size());
        for (const CustomerListEntry& e : out) customerIds.push_back(e.customer.id);
        binds.push_back(idListJson(customerIds));
    }

    std::vector<PickedContract> contracts;
    db.stepEach(customerListStatements::contracts(everyone), binds,
                [&](const SqliteStatement& row) {
                    PickedContract& c = contracts.emplace_back();
                    c.contractId = row.integerAt(0);
                    c.customerId = row.integerAt(1);
                    c.installmentAmount = row.integerAt(2);
                });
    std::vector<std::int64_t> contractIds(contracts.size());
    for (std::size_t i = 0; i < contracts.size(); ++i) contractIds[i] = contracts[i].contractId;
    const IdPlaces contractAt(contractIds);
    // The months come in the order of the contract index, each contract's by its number or not;
    // each is fed to its contract's pick with its number as its place, so that no contract's
    // months are kept or put in order. A month becomes a schedule row only when it is the
    // earliest open one met so far.
    static const MonthColumns at;
    LocalDateTimeMemo memo;
    db.stepEach(customerListStatements::months(everyone), binds, [&](const SqliteStatement& row) {
        const std::uint32_t place = contractAt.placeOf(row.integerAt(at.contractId));
        if (place == IdPlaces::none) return;
        MonthPick& months = contracts[place].months;
        const std::int64_t number = row.integerAt(at.number);
        if (row.integerAt(at.noteDone) == 0 && !row.isNullAt(at.note)) {
            // A note not marked done: pending unless it is white space alone.
            ScheduleRow noted;
            noted.note = row.textAt(at.note);
            if (hasPendingNote(noted)) months.takeNote(std::move(noted.note), number);
        }
        const bool open = row.integerAt(at.settled) == 0 &&
                          row.integerAt(at.amountPaid) < row.integerAt(at.amountDue);
        if (!open) return;
        const qint64 due = row.integerAt(at.dueDate) * 1000;
        if (months.takesOpen(due, number))
            months.takeOpen(scheduleRowFromInstallmentRow(steppedInstallmentRow(row, 0, memo)), due,
                            number);
    });

    // Each customer's contracts, in the order read (by id): positions ordered by customer.
    std::vector<std::uint32_t> byCustomer(contracts.size());
    std::iota(byCustomer.begin(), byCustomer.end(), 0u);
    std::stable_sort(byCustomer.begin(), byCustomer.end(), [&](std::uint32_t a, std::uint32_t b) {
        return contracts[a].customerId < contracts[b].customerId;
    });
    struct ByCustomer {
        const std::vector<PickedContract>& contracts;
        bool operator()(std::uint32_t a, std::int64_t id) const {
            return contracts[a].customerId < id;
        }
        bool operator()(std::int64_t id, std::uint32_t a) const {
            return id < contracts[a].customerId;
        }
    };
    std::vector<const PickedContract*> his;
    for (CustomerListEntry& e : out) {
        his.clear();
        const auto [from, to] = std::equal_range(byCustomer.begin(), byCustomer.end(),
                                                 e.customer.id, ByCustomer{contracts});
        for (auto it = from; it != to; ++it) his.push_back(&contracts[*it]);
        fillEntry(e, his);
    }
    if (everyone)
        sortByStoredName(
            out, [](const CustomerListEntry& e) -> const QString& { return e.customer.name; },
            [](const CustomerListEntry& e) { return e.customer.id; });
    return out;
}

QString dayAndMonthText(const QDateTime& date) {
    const QDate d = date.date();
    return QString::number(d.day()) + QLatin1Char(' ') + arabicMonthName(d.month());
}
