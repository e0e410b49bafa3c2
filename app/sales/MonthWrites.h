#pragma once

#include <QDateTime>
#include <QFuture>
#include <QString>
#include <cstdint>
#include <optional>

#include "data/Db.h"
#include "data/Enums.h"
#include "data/Errors.h"
#include "data/Rows.h"
#include "engine/ContractBundle.h"
#include "engine/ScheduleRow.h"

class AppDatabase;

// The writes the month sheets start, each one transaction that refuses loudly where the engine
// operation would quietly write nothing.

// The contract a reschedule was asked for is gone, or has nothing left to spread: the sheet that
// asked has nothing more to do.
class NothingToRescheduleError : public AppError {
    using AppError::AppError;
};

// Spreads what remains of a stored contract over months new months (rescheduleRemaining). A
// missing contract fails with "العقد مش موجود", a contract with nothing left to spread (closed,
// or no open month) with "مفيش باقي يتجدول على العقد ده", both NothingToRescheduleError. Either way
// nothing is written.
Schedule rescheduleStoredContract(Db& db, const QString& userName, std::int64_t contractId,
                                  std::int64_t months, const QDateTime& now);
QFuture<Schedule> rescheduleStoredContract(AppDatabase& database, const QString& userName,
                                           std::int64_t contractId, std::int64_t months,
                                           const QDateTime& now);

// What an open month is to become in the installment editor.
enum class OpenChoice { regular, pending, writeOff };

// The changes the installment editor saves on one month, each present only when it changed.
struct InstallmentEdit {
    std::int64_t contractId = 0;
    std::int64_t number = 0;                         // the month
    std::optional<std::int64_t> correctedPaymentId;  // the last payment, corrected to the amount
    std::int64_t amount = 0;                         // the corrected amount, or what is paid now
    PaymentMethod method = PaymentMethod::cash;
    QDateTime paidAt;
    std::optional<OpenChoice> mode;
    std::optional<QString> note;         // trimmed; empty clears the month's note
    std::optional<OptDateTime> promise;  // none inside clears the promise
};

// How a save ended: a refusal (then nothing at all was written), or the message to show and
// whether money moved (a payment posted or corrected).
struct InstallmentEditOutcome {
    std::optional<QString> refusal;
    QString message;
    bool moneyMoved = false;
    bool operator==(const InstallmentEditOutcome&) const = default;
};

// Saves the editor's changes in one transaction, in this order: the corrected last payment or
// the payment now on this month, the month's mode, the note when no earlier step took it, the
// promise. A refusal of the correction, or of the write-off when nothing is paid now, rolls back
// every step; a write-off refused after a payment now is passed over. Any error rolls back every
// step and reaches the caller.
InstallmentEditOutcome saveInstallmentEdit(Db& db, const InstallmentEdit& edit,
                                           const QString& userName, const QDateTime& now);
QFuture<InstallmentEditOutcome> saveInstallmentEdit(AppDatabase& database,
                                                    const InstallmentEdit& edit,
                                                    const QString& userName, const QDateTime& now);

// What the editor of one month is given by its opener.
struct InstallmentActionsInput {
    std::int64_t contractId = 0;
    ScheduleRow row;
    std::optional<Payment> editablePayment;  // the last payment, when it may be corrected here
    std::int64_t maxAmount = 0;              // what remains, plus the editable payment
    bool canRecordPayments = false;
    bool canEditContracts = false;
    bool showLastPaymentOnlyHint = false;
};

// The input of the month's sheet from the contract's bundle: the month's newest installment
// payment is editable only for a user who may edit contracts and only when it is also the
// contract's newest installment payment.
InstallmentActionsInput installmentActionsInput(bool mayCollect, bool mayEditContracts,
                                                const ContractBundle& bundle,
                                                const ScheduleRow& row);
