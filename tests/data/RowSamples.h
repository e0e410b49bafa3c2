/*
 * Supplies the fixed rows that the JSON and reader tests write, read and compare, and wraps lists
 * of column values into the ResultRow that the readers take. Instants are offsets from t0 passed
 * through at, and differ within a row where mixed-up date fields should show. The golden JSON
 * texts repeat these values literally, so a changed sample needs its expected text changed too.
 */
#pragma once

// Sample rows of every class for the data tests: full ones with every optional field set and
// sparse ones with every optional field none. Date-times are whole seconds built from fixed
// instants, so their JSON and column forms do not depend on the zone the tests run in.

#include <QString>
#include <memory>
#include <ostream>
#include <vector>

#include "data/DateTimeValues.h"
#include "data/Rows.h"
#include "data/SqlValue.h"
#include "testkit/QtPrinters.h"

namespace samples {

// Takes seconds, while the JSON form counts milliseconds. The tests expect the dates to be in
// local time.
inline QDateTime at(std::int64_t unixSeconds) {
    return dateTimeFromUnixSeconds(unixSeconds);
}

// 2024-03-05 10:00:00 UTC and a few later instants.
inline constexpr std::int64_t t0 = 1709632800;

// Filled by position, so the values must follow the field order of Customer; two swapped texts
// would still compile. The texts all differ, which lets the golden test catch a swap, and the
// quotes in notes exercise escaping.
inline Customer fullCustomer() {
    return Customer{7,
                    QStringLiteral("علي حسن"),
                    QStringLiteral("01001234567"),
                    QStringLiteral("01117654321"),
                    QStringLiteral("29001011234567"),
                    QStringLiteral("شارع النيل"),
                    QStringLiteral("نجار"),
                    QStringLiteral("حسن"),
                    QStringLiteral("0123"),
                    QStringLiteral("2800"),
                    QStringLiteral("/p/photo.jpg"),
                    QStringLiteral("/p/front.jpg"),
                    QStringLiteral("/p/back.jpg"),
                    QStringLiteral("notes \"quoted\""),
                    at(t0),
                    true};
}

// phone1 and archived keep their defaults, an empty text and false.
inline Customer sparseCustomer() {
    Customer c;
    c.id = 8;
    c.name = QStringLiteral("Ali");
    c.createdAt = at(t0 + 60);
    return c;
}

// The figures agree with each other: 10% of 1000000 is 100000, giving a cash price of 1100000;
// less 100000 down leaves 1000000. Interest of 2.5% over 12 months is 30%, or 300000, so 1300000
// is owed. A twelfth is about 108333, rounded up to a multiple of 500 as 108500.
inline Contract fullContract() {
    return Contract{12,
                    7,
                    QStringLiteral("Phone X"),
                    QStringLiteral("SN-1"),
                    QStringLiteral("Supplier"),
                    at(t0),
                    1'000'000,
                    MarginType::percent,
                    10.0,
                    100'000,
                    1'100'000,
                    100'000,
                    1'000'000,
                    InterestMode::monthlyPercent,
                    2.5,
                    300'000,
                    1'300'000,
                    12,
                    108'500,
                    500,
                    5,
                    ContractStatusKind::completed,
                    QStringLiteral("n"),
                    at(t0 + 1),
                    at(t0 + 2),
                    ContractClosureKind::repossession,
                    2'000,
                    SaleKind::cash,
                    QStringLiteral("AB12CD"),
                    at(t0 + 3)};
}

// Starts from the full contract, so required fields such as writeOff keep their values. An
// optional field added to Contract has to be cleared here as well.
inline Contract sparseContract() {
    Contract c = fullContract();
    c.id = 13;
    c.deviceSerial = std::nullopt;
    c.supplierName = std::nullopt;
    c.notes = std::nullopt;
    c.closedAt = std::nullopt;
    c.closureKind = std::nullopt;
    c.lookupCode = std::nullopt;
    c.syncedAt = std::nullopt;
    return c;
}

// amountDue, originalAmount and amountPaid all differ, and noteDone is false between true flags,
// so neighbouring fields cannot be swapped unnoticed.
inline InstallmentRow fullInstallmentRow() {
    return InstallmentRow{31,
                          12,
                          3,
                          at(t0),
                          108'500,
                          108'000,
                          50'000,
                          true,
                          at(t0 + 10),
                          1'500,
                          QStringLiteral("call"),
                          false,
                          true,
                          700,
                          at(t0 + 11),
                          at(t0 + 12)};
}

// The amounts, flags and optional fields not set here rely on the defaults of InstallmentRow: 0,
// false and none.
inline InstallmentRow sparseInstallmentRow() {
    InstallmentRow r;
    r.id = 32;
    r.contractId = 12;
    r.number = 4;
    r.dueDate = at(t0 + 86400);
    r.amountDue = 108'500;
    return r;
}

// The 3 is the optional installment number, which the reading tests remove to get none.
inline Payment fullPayment() {
    return Payment{41,
                   12,
                   25'000,
                   at(t0),
                   PaymentKind::lateFee,
                   PaymentMethod::instapay,
                   QStringLiteral("late"),
                   3,
                   at(t0 + 5)};
}

// Uses the enumerators with index 0, so zero values are covered along with the nulls.
inline Payment sparsePayment() {
    return Payment{
        42,           12,           10'000, at(t0), PaymentKind::downPayment, PaymentMethod::cash,
        std::nullopt, std::nullopt, at(t0)};
}

inline Expense fullExpense() {
    return Expense{5, at(t0), 7'500, QStringLiteral("rent"), QStringLiteral("March"), at(t0 + 9)};
}

inline AppSetting sampleSetting() {
    return AppSetting{QStringLiteral("currency"), QStringLiteral("EGP")};
}

// The three instants lie 100 seconds apart and the short texts all differ, so each value in the
// JSON can be traced to its field.
inline AppUser fullAppUser() {
    return AppUser{3,
                   QStringLiteral("Mona"),
                   QStringLiteral("h"),
                   QStringLiteral("s"),
                   UserRole::employee,
                   5,
                   true,
                   at(t0),
                   at(t0 + 100),
                   2,
                   at(t0 + 200),
                   QStringLiteral("q"),
                   QStringLiteral("ah"),
                   QStringLiteral("as")};
}

// The snapshot is itself JSON kept as text, and its quotes need escaping when the row is written.
inline AuditLogData fullAuditLog() {
    return AuditLogData{9,  at(t0), QStringLiteral("Mona"),  QStringLiteral("payment"),
                        12, 41,     QStringLiteral("250 ج"), QStringLiteral("{\"a\":1}"),
                        8};
}

// The two QString() values are required texts and appear as empty strings in JSON, whereas each
// std::nullopt appears as null.
inline AuditLogData sparseAuditLog() {
    return AuditLogData{10,           at(t0),    QString(),    QStringLiteral("x"), std::nullopt,
                        std::nullopt, QString(), std::nullopt, std::nullopt};
}

inline SyncMark sampleSyncMark() {
    return SyncMark{7, 3};
}

inline ExtraPhoto sampleExtraPhoto() {
    return ExtraPhoto{12, 3, QStringLiteral("/p/x.jpg"), at(t0)};
}

// Identified by its code and not by a number; the code is the one fullContract carries.
inline LookupDeletion sampleLookupDeletion() {
    return LookupDeletion{QStringLiteral("AB12CD"), at(t0)};
}

// A result row holding the given labels and values.
inline ResultRow resultRow(const ColumnValues& values, const QString& prefix = {}) {
    // Labels and values are separate lists matched by position, so both must grow together in the
    // loop.
    auto labels = std::make_shared<std::vector<QString>>();
    std::vector<SqlValue> sqlValues;
    for (const auto& [name, value] : values) {
        // Prefix c and name id give the label c.id; an empty prefix adds no dot.
        labels->push_back(prefix.isEmpty() ? name : prefix + QLatin1Char('.') + name);
        sqlValues.push_back(value);
    }
    return ResultRow(std::move(labels), std::move(sqlValues));
}

}  // namespace samples
