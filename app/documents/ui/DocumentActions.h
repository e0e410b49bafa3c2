#pragma once

#include <QCoroTask>
#include <QWidget>
#include <cstdint>

#include "documents/PaymentReceipt.h"
#include "documents/ui/PaymentDoneDialog.h"

class AppScope;

// The actions that hand a receipt or a statement to the user. Each reads the settings and the
// contract's bundle when it starts, shows its messages in the window of context (also after the
// dialog it was started from has closed), and reports any failure in red after its own leading
// text; none of them writes to the database.

// The receipt of the payment, printed on A5 or on the receipt roll as the setting says.
QCoro::Task<> printPaymentReceipt(AppScope& scope, QWidget* context, ReceiptRequest request);
// The A5 receipt as a picture in "بيلومار-وصلات", its text on the clipboard.
QCoro::Task<> saveReceiptImage(AppScope& scope, QWidget* context, ReceiptRequest request);
// The A5 receipt as a PDF handed on.
QCoro::Task<> shareReceiptPdf(AppScope& scope, QWidget* context, ReceiptRequest request);

// The three receipt actions of one payment, for the payment-done dialog: all three show the
// same amount, late fee and month.
ReceiptActions paymentReceiptActions(AppScope& scope, QWidget* context, ReceiptRequest request);

// The account statement of a contract as a PDF handed on, printed, or as pictures of its pages
// in "بيلومار-كشوف-حسابات" with the statement's text (or, right after a sale, the welcome
// text) on the clipboard.
QCoro::Task<> shareStatementPdf(AppScope& scope, QWidget* context, std::int64_t contractId);
QCoro::Task<> printStatement(AppScope& scope, QWidget* context, std::int64_t contractId);
QCoro::Task<> saveStatementImages(AppScope& scope, QWidget* context, std::int64_t contractId,
                                  bool newContract = false);
