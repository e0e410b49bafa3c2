#include "customers/CustomerList.h"

#include <QHash>
#include <algorithm>
#include <numeric>

#include "customers/CustomerSearch.h"
#include "data/Db.h"
#include "data/FieldValues.h"
#include "data/LocalDateTimeMemo.h"
#include "data/RowReaders.h"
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

CustomerListEntry customerListEntry(Customer customer,
                                    const std::vector<const ActiveContractRows*>& contracts) {
    CustomerListEntry entry;
    entry.customer = std::move(customer);
    entry.hasActiveContract = !contracts.empty();
    const ActiveContractRows* nextContract = nullptr;
    qint64 nextDue = 0;  // the instant of nextRow's due date, worked out once per month
    for (const ActiveContractRows* c : contracts) {
        entry.monthlyTotal += c->installmentAmount;
        const bool dueKnown = c->dueMillis.size() == c->rows.size();
        for (std::size_t k = 0; k < c->rows.size(); ++k) {
            const ScheduleRow& row = c->rows[k];
            if (hasPendingNote(row)) entry.hasPendingNote = true;
            if (!isRowOpen(row)) continue;
            const qint64 due = dueKnown ? c->dueMillis[k] : row.dueDate.toMSecsSinceEpoch();
            if (!entry.nextRow || due < nextDue) {
                entry.nextRow = row;
                nextDue = due;
                nextContract = c;
            }
        }
    }
    if (nextContract) {
        entry.nextContractId = nextContract->contractId;
        for (const ScheduleRow& row : nextContract->rows)
            if (hasPendingNote(row)) entry.nextRowNote = row.note;
    }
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
    const QString where = everyone
                              ? QStringLiteral(" WHERE contracts.status = ?1")
                              : QStringLiteral(
                                    " WHERE contracts.status = ?1 AND contracts.customer_id IN "
                                    "(SELECT value FROM json_each(?2))");

    std::vector<ActiveContractRows> contracts;
    db.queryEach(QStringLiteral("SELECT contracts.id, contracts.customer_id, "
                                "contracts.installment_amount FROM contracts") +
                     where + QStringLiteral(" ORDER BY contracts.id"),
                 binds, [&](const ResultRow& row) {
                     contracts.push_back({std::get<std::int64_t>(row.at(0)),
                                          std::get<std::int64_t>(row.at(1)),
                                          std::get<std::int64_t>(row.at(2)),
                                          {},
                                          {}});
                 });
    QHash<std::int64_t, std::size_t> contractAt;
    contractAt.reserve(static_cast<qsizetype>(contracts.size()));
    for (std::size_t i = 0; i < contracts.size(); ++i)
        contractAt.insert(contracts[i].contractId, i);
    // Only the months an entry can use: the open ones and those with a note not marked done (a
    // note of white space alone is left out later). A shop with years of history has many more
    // closed months than these. They come in the order of the contract index; each contract's
    // months are put in number order after (a sort by the statement costs more than the read).
    db.queryEach(
        QStringLiteral("SELECT installment_rows.* FROM contracts CROSS JOIN installment_rows ON "
                       "installment_rows.contract_id = contracts.id") +
            where +
            QStringLiteral(" AND ((installment_rows.settled = 0 AND installment_rows.amount_paid < "
                           "installment_rows.amount_due) OR (installment_rows.note_done = 0 AND "
                           "installment_rows.note IS NOT NULL AND installment_rows.note != ''))"),
        binds, [&, memo = LocalDateTimeMemo()](const ResultRow& row) mutable {
            const InstallmentRow month = readInstallmentRow(row, memo);
            const auto it = contractAt.constFind(month.contractId);
            if (it == contractAt.constEnd()) return;
            // The stored instant beside the row, so that the entry compares due dates without
            // asking the zone for each.
            static const QString dueLabel = QStringLiteral("due_date");
            ActiveContractRows& c = contracts[*it];
            c.rows.push_back(scheduleRowFromInstallmentRow(month));
            c.dueMillis.push_back(std::get<std::int64_t>(*row.find(dueLabel, 3)) * 1000);
        });
    const auto byNumber = [](const ScheduleRow& a, const ScheduleRow& b) {
        return a.number < b.number;
    };
    for (ActiveContractRows& c : contracts) {
        if (std::is_sorted(c.rows.begin(), c.rows.end(), byNumber)) continue;
        std::vector<std::uint32_t> order(c.rows.size());
        std::iota(order.begin(), order.end(), 0u);
        std::stable_sort(order.begin(), order.end(), [&c](std::uint32_t a, std::uint32_t b) {
            return c.rows[a].number < c.rows[b].number;
        });
        Schedule rows;
        std::vector<std::int64_t> due;
        rows.reserve(order.size());
        due.reserve(order.size());
        for (const std::uint32_t k : order) {
            rows.push_back(std::move(c.rows[k]));
            due.push_back(c.dueMillis[k]);
        }
        c.rows = std::move(rows);
        c.dueMillis = std::move(due);
    }

    // Each customer's contracts, in the order read (by id): positions ordered by customer.
    std::vector<std::uint32_t> byCustomer(contracts.size());
    std::iota(byCustomer.begin(), byCustomer.end(), 0u);
    std::stable_sort(byCustomer.begin(), byCustomer.end(), [&](std::uint32_t a, std::uint32_t b) {
        return contracts[a].customerId < contracts[b].customerId;
    });
    struct ByCustomer {
        const std::vector<ActiveContractRows>& contracts;
        bool operator()(std::uint32_t a, std::int64_t id) const {
            return contracts[a].customerId < id;
        }
        bool operator()(std::int64_t id, std::uint32_t a) const {
            return id < contracts[a].customerId;
        }
    };
    std::vector<const ActiveContractRows*> his;
    for (CustomerListEntry& e : out) {
        his.clear();
        const auto [from, to] = std::equal_range(byCustomer.begin(), byCustomer.end(),
                                                 e.customer.id, ByCustomer{contracts});
        for (auto it = from; it != to; ++it) his.push_back(&contracts[*it]);
        e = customerListEntry(std::move(e.customer), his);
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
