#include "customers/CustomerList.h"

#include <QHash>
#include <algorithm>

#include "data/AppDatabase.h"
#include "data/Db.h"
#include "data/FieldValues.h"
#include "data/LocalDateTimeMemo.h"
#include "data/RowReaders.h"
#include "sales/CustomerSearch.h"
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
        for (const ScheduleRow& row : c->rows) {
            if (hasPendingNote(row)) entry.hasPendingNote = true;
            if (!isRowOpen(row)) continue;
            const qint64 due = row.dueDate.toMSecsSinceEpoch();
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

// Plain code-unit order of the names.
bool nameBefore(const CustomerListEntry& a, const CustomerListEntry& b) {
    return QString::compare(nameOf(a), nameOf(b), Qt::CaseSensitive) < 0;
}

}  // namespace

namespace {

// Sorts the entries stably by before, a comparison of two positions. An entry is a large value,
// so the order is found on their positions and each entry then moved once; a list already in
// order (the list read by name and shown by name) is left as it is.
template <class Before>
void sortEntriesBy(std::vector<CustomerListEntry>& entries, Before before) {
    const auto n = static_cast<std::uint32_t>(entries.size());
    bool inOrder = true;
    for (std::uint32_t i = 1; i < n && inOrder; ++i) inOrder = !before(i, i - 1);
    if (inOrder) return;
    std::vector<std::uint32_t> order(n);
    for (std::uint32_t i = 0; i < n; ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), before);
    std::vector<CustomerListEntry> sorted;
    sorted.reserve(n);
    for (std::uint32_t i : order) sorted.push_back(std::move(entries[i]));
    entries = std::move(sorted);
}

}  // namespace

void sortEntries(std::vector<CustomerListEntry>& entries, CustomerSort sort) {
    const auto& e = entries;
    switch (sort) {
        case CustomerSort::nameAsc:
            sortEntriesBy(
                entries, [&e](std::uint32_t a, std::uint32_t b) { return nameBefore(e[a], e[b]); });
            return;
        case CustomerSort::dueSoonest:
        case CustomerSort::dueLatest: {
            // The instants of the next months, worked out once rather than at every comparison.
            std::vector<qint64> due(entries.size());
            for (std::size_t i = 0; i < entries.size(); ++i)
                if (entries[i].nextRow) due[i] = entries[i].nextRow->dueDate.toMSecsSinceEpoch();
            const bool soonest = sort == CustomerSort::dueSoonest;
            sortEntriesBy(entries, [&e, &due, soonest](std::uint32_t a, std::uint32_t b) {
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
            sortEntriesBy(entries, [&e, desc](std::uint32_t a, std::uint32_t b) {
                return desc ? e[a].monthlyTotal > e[b].monthlyTotal
                            : e[a].monthlyTotal < e[b].monthlyTotal;
            });
            return;
        }
    }
}

std::vector<CustomerListEntry> filterAndSortEntries(std::vector<CustomerListEntry> entries,
                                                    const CustomerListOptions& options) {
    if (options.filter != NoteFilter::all) {
        const bool wanted = options.filter == NoteFilter::withNote;
        std::erase_if(entries,
                      [wanted](const CustomerListEntry& e) { return e.hasPendingNote != wanted; });
    }
    sortEntries(entries, options.sort);
    return entries;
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
    std::vector<Customer> customers = searchCustomers(db, text);
    if (customers.empty()) return {};
    // Every customer not archived when nothing is typed; else the (at most 50) found, by id.
    const bool everyone = text.trimmed().isEmpty();
    Db::Binds binds = {toSqlValue(ContractStatusKind::active)};
    if (!everyone) {
        std::vector<std::int64_t> customerIds;
        customerIds.reserve(customers.size());
        for (const Customer& c : customers) customerIds.push_back(c.id);
        binds.push_back(idListJson(customerIds));
    }
    // All listed: the contracts are scanned by status and their customer reached by id, cheaper
    // than a look-up of every customer's contracts.
    const QString joins = everyone ? QStringLiteral(
                                         " CROSS JOIN customers ON customers.id = "
                                         "contracts.customer_id")
                                   : QString();
    const QString where =
        everyone ? QStringLiteral(" WHERE contracts.status = ?1 AND customers.archived = 0")
                 : QStringLiteral(
                       " WHERE contracts.status = ?1 AND contracts.customer_id IN "
                       "(SELECT value FROM json_each(?2))");

    std::vector<ActiveContractRows> contracts;
    db.queryEach(QStringLiteral("SELECT contracts.id, contracts.customer_id, "
                                "contracts.installment_amount FROM contracts") +
                     joins + where + QStringLiteral(" ORDER BY contracts.id"),
                 binds, [&](const ResultRow& row) {
                     contracts.push_back({std::get<std::int64_t>(row.at(0)),
                                          std::get<std::int64_t>(row.at(1)),
                                          std::get<std::int64_t>(row.at(2)),
                                          {}});
                 });
    if (contracts.empty()) {
        std::vector<CustomerListEntry> out;
        out.reserve(customers.size());
        for (Customer& customer : customers)
            out.push_back(customerListEntry(std::move(customer), {}));
        return out;
    }

    QHash<std::int64_t, std::size_t> contractAt;
    contractAt.reserve(static_cast<qsizetype>(contracts.size()));
    for (std::size_t i = 0; i < contracts.size(); ++i)
        contractAt.insert(contracts[i].contractId, i);
    // Only the months an entry can use: the open ones and those with a note not marked done (a
    // note of white space alone is left out later). A shop with years of history has many more
    // closed months than these.
    db.queryEach(
        QStringLiteral("SELECT installment_rows.* FROM contracts") + joins +
            QStringLiteral(" CROSS JOIN installment_rows ON installment_rows.contract_id = "
                           "contracts.id") +
            where +
            QStringLiteral(" AND ((installment_rows.settled = 0 AND installment_rows.amount_paid < "
                           "installment_rows.amount_due) OR (installment_rows.note_done = 0 AND "
                           "installment_rows.note IS NOT NULL AND installment_rows.note != ''))"
                           " ORDER BY contracts.id, installment_rows.number"),
        binds, [&, memo = LocalDateTimeMemo()](const ResultRow& row) mutable {
            const InstallmentRow month = readInstallmentRow(row, memo);
            const auto it = contractAt.constFind(month.contractId);
            if (it != contractAt.constEnd())
                contracts[*it].rows.push_back(scheduleRowFromInstallmentRow(month));
        });

    QHash<std::int64_t, std::vector<const ActiveContractRows*>> byCustomer;
    for (const auto& c : contracts) byCustomer[c.customerId].push_back(&c);
    std::vector<CustomerListEntry> out;
    out.reserve(customers.size());
    static const std::vector<const ActiveContractRows*> none;
    for (Customer& customer : customers) {
        const auto it = byCustomer.constFind(customer.id);
        out.push_back(
            customerListEntry(std::move(customer), it == byCustomer.constEnd() ? none : *it));
    }
    return out;
}

QFuture<std::vector<CustomerListEntry>> loadCustomerListEntries(AppDatabase& database,
                                                                const QString& text) {
    return database.run([text](Db& db) { return loadCustomerListEntries(db, text); });
}

QString dayAndMonthText(const QDateTime& date) {
    const QDate d = date.date();
    return QString::number(d.day()) + QLatin1Char(' ') + arabicMonthName(d.month());
}
