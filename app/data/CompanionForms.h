#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>

#include "data/Companions.h"
#include "data/Rows.h"
#include "data/Value.h"

// Ready-made forms built from rows and companions: the copy of a user with some fields
// replaced, and the insert companions of a schedule row, an operations-log entry and a user.

// Fields of a user that copyAppUser may replace. A plain field replaces when it holds a value;
// a slot replaces when present, and present with none clears the field.
struct AppUserReplacements {
    std::optional<QString> name{};
    std::optional<QString> pinHash{};
    std::optional<QString> pinSalt{};
    std::optional<std::int64_t> permissions{};
    std::optional<bool> active{};
    std::optional<std::int64_t> pinFails{};
    Value<OptDateTime> pinLockedUntil{};
    Value<OptText> recoveryQuestion{};
    Value<OptText> recoveryAnswerHash{};
    Value<OptText> recoveryAnswerSalt{};
};

// A new user equal to the given one but for the replaced fields; id, role, createdAt and
// lastLoginAt are always kept.
AppUser copyAppUser(const AppUser& user, const AppUserReplacements& replacements = {});

// Optional slots of a new schedule row; absent unless set.
struct InstallmentRowInsertSlots {
    Value<std::int64_t> amountPaid{};
    Value<bool> settled{};
    Value<OptDateTime> paidAt{};
    Value<std::int64_t> lateFeePaid{};
    Value<OptText> note{};
    Value<bool> noteDone{};
    Value<bool> missed{};
    Value<std::int64_t> writtenOff{};
    Value<OptDateTime> promisedAt{};
};

// A companion for a new schedule row: contractId, number, dueDate and amountDue present,
// originalAmount as given, the optional slots as given, id and writtenOffAt absent.
InstallmentRowsCompanion installmentRowInsertCompanion(std::int64_t contractId, std::int64_t number,
                                                       const QDateTime& dueDate,
                                                       std::int64_t amountDue,
                                                       Value<std::int64_t> originalAmount,
                                                       const InstallmentRowInsertSlots& extra = {});

// Slots of a new operations-log entry given by the caller, each present or absent.
struct AuditLogInsertSlots {
    Value<QString> userName{};
    Value<OptInt> contractId{};
    Value<OptInt> paymentId{};
    Value<QString> details{};
    Value<OptText> snapshot{};
    Value<OptInt> undoOf{};
};

// A companion for a new operations-log entry: action present, the slots as given; id and at
// stay absent so the database assigns them.
AuditLogCompanion auditLogInsertCompanion(const QString& action,
                                          const AuditLogInsertSlots& extra = {});

// The insert form of a user: name, pinHash, pinSalt and role present, permissions as given,
// every other slot absent so active, createdAt and pinFails take their column defaults.
AppUsersCompanion appUserInsertCompanion(const QString& name, const QString& pinHash,
                                         const QString& pinSalt, UserRole role,
                                         Value<std::int64_t> permissions = {});
