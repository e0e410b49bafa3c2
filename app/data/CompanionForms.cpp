/*
 * Builds a changed copy of a user and the partial rows for three kinds of insert. Slots are passed
 * on whole, so the difference between absent, present with none and present with a value survives
 * from the caller to the companion. Nothing here touches the database.
 */
#include "data/CompanionForms.h"

namespace {

// Goes by presence and not by content: a slot present with none overwrites the field with none, an
// absent one leaves it alone.
template <class T>
void replaceIfPresent(T& field, const Value<T>& slot) {
    if (slot.present()) field = slot.value();
}

}  // namespace

AppUser copyAppUser(const AppUser& user, const AppUserReplacements& r) {
    // Starting from the whole user keeps every field that is not named below, also one added to
    // AppUser later.
    AppUser copy = user;
    // An empty optional falls back to the old value, but one holding an empty text replaces it.
    copy.name = r.name.value_or(user.name);
    copy.pinHash = r.pinHash.value_or(user.pinHash);
    copy.pinSalt = r.pinSalt.value_or(user.pinSalt);
    copy.permissions = r.permissions.value_or(user.permissions);
    copy.active = r.active.value_or(user.active);
    copy.pinFails = r.pinFails.value_or(user.pinFails);
    replaceIfPresent(copy.pinLockedUntil, r.pinLockedUntil);
    replaceIfPresent(copy.recoveryQuestion, r.recoveryQuestion);
    replaceIfPresent(copy.recoveryAnswerHash, r.recoveryAnswerHash);
    replaceIfPresent(copy.recoveryAnswerSalt, r.recoveryAnswerSalt);
    return copy;
}

InstallmentRowsCompanion installmentRowInsertCompanion(std::int64_t contractId, std::int64_t number,
                                                       const QDateTime& dueDate,
                                                       std::int64_t amountDue,
                                                       Value<std::int64_t> originalAmount,
                                                       const InstallmentRowInsertSlots& extra) {
    // All slots start absent, so a slot not assigned here stays out of the insert.
    InstallmentRowsCompanion c;
    c.contractId = contractId;
    c.number = number;
    c.dueDate = dueDate;
    c.amountDue = amountDue;
    c.originalAmount = std::move(originalAmount);
    // Copies the slot and not its value: an absent one stays absent.
    c.amountPaid = extra.amountPaid;
    c.settled = extra.settled;
    c.paidAt = extra.paidAt;
    c.lateFeePaid = extra.lateFeePaid;
    c.note = extra.note;
    c.noteDone = extra.noteDone;
    c.missed = extra.missed;
    c.writtenOff = extra.writtenOff;
    c.promisedAt = extra.promisedAt;
    return c;
}

AuditLogCompanion auditLogInsertCompanion(const QString& action, const AuditLogInsertSlots& extra) {
    AuditLogCompanion c;
    c.userName = extra.userName;
    c.action = action;
    c.contractId = extra.contractId;
    c.paymentId = extra.paymentId;
    c.details = extra.details;
    c.snapshot = extra.snapshot;
    c.undoOf = extra.undoOf;
    return c;
}

AppUsersCompanion appUserInsertCompanion(const QString& name, const QString& pinHash,
                                         const QString& pinSalt, UserRole role,
                                         Value<std::int64_t> permissions) {
    AppUsersCompanion c;
    c.name = name;
    c.pinHash = pinHash;
    c.pinSalt = pinSalt;
    c.role = role;
    c.permissions = std::move(permissions);
    return c;
}
