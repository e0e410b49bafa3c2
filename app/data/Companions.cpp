/*
 * Turns companions into a readable text and into the column values for a statement. Two templates
 * do the work by walking the slots with forEachSlot, with CompanionMeta supplying the class name
 * and whether there is a rowid slot. The overloads below only give each companion type a callable
 * name, since the templates are local to this file. A slot's handling is therefore changed once,
 * in the template, for all types.
 */
#include "data/Companions.h"

#include <QStringList>

#include "data/FieldValues.h"
#include "data/RowMeta.h"

namespace {

// Lists absent slots too, unlike companionColumnValues, so the text shows what was left unset.
template <class Companion>
QString companionText(const Companion& companion) {
    using Meta = CompanionMeta<Companion>;
    QStringList parts;
    forEachSlot(companion, [&](const ColumnDef& column, const auto& slot) {
        parts << column.field + QStringLiteral(": ") + slotText(slot);
    });
    // The rowid slot is added apart from the walk over the columns. The check must be if
    // constexpr, because the other companions have no rowid member and the line would not compile
    // for them.
    if constexpr (Meta::hasRowid) parts << QStringLiteral("rowid: ") + slotText(companion.rowid);
    const auto name = Meta::className;
    // The length is passed along, so the name needs no terminating zero.
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())) +
           QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

template <class Companion>
ColumnValues companionColumnValues(const Companion& companion) {
    using Meta = CompanionMeta<Companion>;
    ColumnValues out;
    forEachSlot(companion, [&](const ColumnDef& column, const auto& slot) {
        // Tests presence only: a slot present with none still gives an entry, which writes NULL,
        // while an absent slot gives none and leaves the column out of the statement.
        if (slot.present()) out.emplace_back(column.name, toSqlValue(slot.value()));
    });
    // Added last, after the real columns, and only when the caller set it.
    if constexpr (Meta::hasRowid) {
        if (companion.rowid.present())
            out.emplace_back(QStringLiteral("rowid"), SqlValue{companion.rowid.value()});
    }
    return out;
}

}  // namespace

QString toString(const CustomersCompanion& companion) {
    return companionText(companion);
}
ColumnValues columnValues(const CustomersCompanion& companion) {
    return companionColumnValues(companion);
}
// Streams the UTF-8 bytes of the text form, which lets tests and logs print a companion directly.
std::ostream& operator<<(std::ostream& out, const CustomersCompanion& companion) {
    return out << toString(companion).toStdString();
}

QString toString(const ContractsCompanion& companion) {
    return companionText(companion);
}
ColumnValues columnValues(const ContractsCompanion& companion) {
    return companionColumnValues(companion);
}
std::ostream& operator<<(std::ostream& out, const ContractsCompanion& companion) {
    return out << toString(companion).toStdString();
}

QString toString(const InstallmentRowsCompanion& companion) {
    return companionText(companion);
}
// A companion from installmentRowInsertCompanion has id and writtenOffAt absent, so neither column
// appears in the result.
ColumnValues columnValues(const InstallmentRowsCompanion& companion) {
    return companionColumnValues(companion);
}
std::ostream& operator<<(std::ostream& out, const InstallmentRowsCompanion& companion) {
    return out << toString(companion).toStdString();
}

QString toString(const PaymentsCompanion& companion) {
    return companionText(companion);
}
ColumnValues columnValues(const PaymentsCompanion& companion) {
    return companionColumnValues(companion);
}
std::ostream& operator<<(std::ostream& out, const PaymentsCompanion& companion) {
    return out << toString(companion).toStdString();
}

QString toString(const ExpensesCompanion& companion) {
    return companionText(companion);
}
ColumnValues columnValues(const ExpensesCompanion& companion) {
    return companionColumnValues(companion);
}
std::ostream& operator<<(std::ostream& out, const ExpensesCompanion& companion) {
    return out << toString(companion).toStdString();
}

// With only key set to a, the text is AppSettingsCompanion(key: Value(a), value: Value.absent(),
// rowid: Value.absent()).
QString toString(const AppSettingsCompanion& companion) {
    return companionText(companion);
}
ColumnValues columnValues(const AppSettingsCompanion& companion) {
    return companionColumnValues(companion);
}
std::ostream& operator<<(std::ostream& out, const AppSettingsCompanion& companion) {
    return out << toString(companion).toStdString();
}

QString toString(const AppUsersCompanion& companion) {
    return companionText(companion);
}
ColumnValues columnValues(const AppUsersCompanion& companion) {
    return companionColumnValues(companion);
}
std::ostream& operator<<(std::ostream& out, const AppUsersCompanion& companion) {
    return out << toString(companion).toStdString();
}

QString toString(const AuditLogCompanion& companion) {
    return companionText(companion);
}
// With id and at absent, as auditLogInsertCompanion leaves them, both are missing here and the
// database fills them.
ColumnValues columnValues(const AuditLogCompanion& companion) {
    return companionColumnValues(companion);
}
std::ostream& operator<<(std::ostream& out, const AuditLogCompanion& companion) {
    return out << toString(companion).toStdString();
}

QString toString(const ExtraPhotosCompanion& companion) {
    return companionText(companion);
}
ColumnValues columnValues(const ExtraPhotosCompanion& companion) {
    return companionColumnValues(companion);
}
std::ostream& operator<<(std::ostream& out, const ExtraPhotosCompanion& companion) {
    return out << toString(companion).toStdString();
}

QString toString(const LookupDeletionsCompanion& companion) {
    return companionText(companion);
}
// Like the settings companion, this one can end with a rowid entry.
ColumnValues columnValues(const LookupDeletionsCompanion& companion) {
    return companionColumnValues(companion);
}
std::ostream& operator<<(std::ostream& out, const LookupDeletionsCompanion& companion) {
    return out << toString(companion).toStdString();
}
