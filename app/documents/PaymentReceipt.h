#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>

#include "data/Rows.h"
#include "documents/PdfDocs.h"
#include "engine/ScheduleRow.h"
#include "security/AppSettings.h"

struct ContractBundle;

// The receipt of one payment, in its three forms: the A5 page "إيصال استلام", the roll page
// "وصل سداد قسط" (80 or 57 mm as the receipt-paper setting says) and the plain text for
// messages. All three are made from one ReceiptData, so the printed, shared and saved receipts
// of a payment always show the same amount, late fee and month.
//
// Amounts are shown exact, with their piasters, in figures (formatMoneyExact) and in words
// (exactAmountInWords): 150.50 is never printed as 151, nor 0.49 as zero.

// What one receipt shows.
struct ReceiptData {
    std::int64_t amount = 0;   // piasters applied to installments
    std::int64_t lateFee = 0;  // piasters of late fee taken with it
    AppSettings settings;
    Contract contract;
    Customer customer;
    std::optional<std::int64_t> installmentNumber;
    std::optional<ScheduleRow> nextRow;  // the next month to pay after the payment
    QDateTime paidAt;
    QString receiptNumber;
    std::int64_t remaining = 0;  // what the contract still owes after the payment
    std::optional<QString> link;
    QString receivedBy;  // the signed-in user's name, empty when nobody is signed in

    std::int64_t total() const { return amount + lateFee; }
};

// The payment a receipt is made for, as the collection recorded it.
struct ReceiptRequest {
    std::int64_t contractId = 0;
    std::int64_t amount = 0;
    std::int64_t lateFee = 0;
    // The month the payment went to; when none, the month of the contract's latest payment.
    std::optional<std::int64_t> installmentNumber = std::nullopt;
    QDateTime paidAt;
};

// The contract's id, "-", and the largest id among its payments (of any kind), or "0".
QString receiptNumber(const ContractBundle& bundle);

// The installment number of the newest payment (by paid-at, then by id) that has one.
std::optional<std::int64_t> latestInstallmentNumber(const ContractBundle& bundle);

// The text between U+2066 and U+2069, so that a code or number keeps its order in Arabic text.
QString isolateLtr(const QString& text);

// The receipt of the request from the bundle as loaded after the payment: remaining balance and
// next month from the bundle's statistics, the number from its payments, the lookup link (with
// the build's lookup server) from the contract's code and the publishing setting; the link's
// amount is the receipt's total, the installment and the late fee, as its face shows it.
ReceiptData makeReceiptData(const ReceiptRequest& request, const AppSettings& settings,
                            const ContractBundle& bundle, const QString& receivedBy);

// The request of one stored installment or down payment of the bundle: its amount, date and
// month, and the late fee recorded with it in the same collection (the late-fee payment that
// follows it directly, of the same day). None when the bundle has no such payment or the
// payment is itself a late fee.
std::optional<ReceiptRequest> receiptRequestForPayment(const ContractBundle& bundle,
                                                       std::int64_t paymentId);

// What tells one payment's receipt from another's in the files it is saved in: the contract,
// the moment of the payment, its amount, late fee and month. Carried by the saved PDF (its
// metadata) and picture (a text chunk).
QString receiptKey(const ReceiptData& receipt);

// The name of the receipt's file of that extension (".png", ".pdf") in folder: "وصل-سداد-" and
// the customer's safe name, or, when a file of that name holds another payment's receipt (or
// a file that is no receipt of this program), the day of the payment after it, "-2" ... after
// that when that is taken too (paperFileName). The same payment's own file is replaced.
QString receiptFileName(const QString& folder, const ReceiptData& receipt,
                        const QString& extension);

// The A5 page (one page, PDF bytes), carrying receiptKey.
QByteArray buildA5Receipt(const ReceiptData& receipt);
// The same page laid out, for the printer.
PaperPagesPtr a5ReceiptPages(const ReceiptData& receipt);

// The roll page, as long as its content, on the roll of the receipt-paper setting.
QByteArray buildRollReceipt(const ReceiptData& receipt);
// The same page laid out, for the printer.
PaperPagesPtr rollReceiptPages(const ReceiptData& receipt);

// The receipt as a message, lines joined by "\n".
QString receiptMessageText(const ReceiptData& receipt);
