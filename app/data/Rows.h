#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>

#include "data/Enums.h"

// The typed forms of the database's rows: one immutable value per table row, fields in column
// order. Money is integer piasters; date-times are local date-times (whole seconds when read
// from the database); "or none" fields are std::optional. Rows compare field by field, the
// key included: reals numerically, date-times by the instant they denote.

using OptText = std::optional<QString>;

// A typed text trimmed, or none when nothing is left: how a form fills an optional text column.
inline OptText trimmedTextOrNull(const QString& text) {
    QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    return t;
}
using OptDateTime = std::optional<QDateTime>;
using OptInt = std::optional<std::int64_t>;

struct Customer {
    std::int64_t id = 0;
    QString name;
    QString phone1;
    OptText phone2;
    OptText nationalId;
    OptText address;
    OptText job;
    OptText guarantorName;
    OptText guarantorPhone;
    OptText guarantorNationalId;
    OptText photoPath;
    OptText idFrontPath;
    OptText idBackPath;
    OptText notes;
    QDateTime createdAt;
    bool archived = false;

    bool operator==(const Customer&) const = default;
};

struct Contract {
    std::int64_t id = 0;
    std::int64_t customerId = 0;
    QString deviceName;
    OptText deviceSerial;
    OptText supplierName;
    QDateTime saleDate;
    std::int64_t cost = 0;
    MarginType marginType = MarginType::percent;
    double marginValue = 0;
    std::int64_t margin = 0;
    std::int64_t cashPrice = 0;
    std::int64_t downPayment = 0;
    std::int64_t financed = 0;
    InterestMode interestMode = InterestMode::totalPercent;
    double interestValue = 0;
    std::int64_t interestAmount = 0;
    std::int64_t totalDeferred = 0;
    std::int64_t months = 0;
    std::int64_t installmentAmount = 0;
    std::int64_t roundingUnit = 500;
    std::int64_t dueDay = 0;
    ContractStatusKind status = ContractStatusKind::active;
    OptText notes;
    QDateTime createdAt;
    OptDateTime closedAt;
    std::optional<ContractClosureKind> closureKind;
    std::int64_t writeOff = 0;
    SaleKind saleKind = SaleKind::installment;
    OptText lookupCode;
    OptDateTime syncedAt;

    bool operator==(const Contract&) const = default;
};

struct InstallmentRow {
    std::int64_t id = 0;
    std::int64_t contractId = 0;
    std::int64_t number = 0;
    QDateTime dueDate;
    std::int64_t amountDue = 0;
    std::int64_t originalAmount = 0;
    std::int64_t amountPaid = 0;
    bool settled = false;
    OptDateTime paidAt;
    std::int64_t lateFeePaid = 0;
    OptText note;
    bool noteDone = false;
    bool missed = false;
    std::int64_t writtenOff = 0;
    OptDateTime writtenOffAt;
    OptDateTime promisedAt;

    bool operator==(const InstallmentRow&) const = default;
};

struct Payment {
    std::int64_t id = 0;
    std::int64_t contractId = 0;
    std::int64_t amount = 0;
    QDateTime paidAt;
    PaymentKind kind = PaymentKind::installment;
    PaymentMethod method = PaymentMethod::cash;
    OptText note;
    OptInt installmentNumber;
    QDateTime createdAt;

    bool operator==(const Payment&) const = default;
};

struct Expense {
    std::int64_t id = 0;
    QDateTime date;
    std::int64_t amount = 0;
    QString category;
    OptText description;
    QDateTime createdAt;

    bool operator==(const Expense&) const = default;
};

struct AppSetting {
    QString key;
    QString value;

    bool operator==(const AppSetting&) const = default;
};

struct AppUser {
    std::int64_t id = 0;
    QString name;
    QString pinHash;
    QString pinSalt;
    UserRole role = UserRole::employee;
    std::int64_t permissions = 0;
    bool active = true;
    QDateTime createdAt;
    OptDateTime lastLoginAt;
    std::int64_t pinFails = 0;
    OptDateTime pinLockedUntil;
    OptText recoveryQuestion;
    OptText recoveryAnswerHash;
    OptText recoveryAnswerSalt;

    bool operator==(const AppUser&) const = default;
};

struct AuditLogData {
    std::int64_t id = 0;
    QDateTime at;
    QString userName;
    QString action;
    OptInt contractId;
    OptInt paymentId;
    QString details;
    OptText snapshot;
    OptInt undoOf;

    bool operator==(const AuditLogData&) const = default;
};

struct SyncMark {
    std::int64_t contractId = 0;
    std::int64_t value = 0;

    bool operator==(const SyncMark&) const = default;
};

struct ExtraPhoto {
    std::int64_t id = 0;
    std::int64_t customerId = 0;
    QString path;
    QDateTime addedAt;

    bool operator==(const ExtraPhoto&) const = default;
};

struct LookupDeletion {
    QString lookupCode;
    QDateTime requestedAt;

    bool operator==(const LookupDeletion&) const = default;
};
