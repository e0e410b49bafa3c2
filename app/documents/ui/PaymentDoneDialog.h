#pragma once

#include <QCoroTask>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "kit/Actions.h"

class QPushButton;
class QVBoxLayout;

// What the collect page tells the payment-done dialog about the payment just recorded.
struct PaymentDoneSummary {
    QString customerName;
    std::int64_t amountApplied = 0;  // piasters applied to installments
    std::int64_t remaining = 0;      // the contract's balance after the payment
    // The allocation's amount minus the balance of the month it went to: below 0 when short,
    // above 0 when over.
    std::int64_t difference = 0;
    // A short last month whose remainder was then spread over new months: what was spread and
    // over how many months.
    struct Reschedule {
        std::int64_t amount = 0;
        std::int64_t months = 0;
    };
    std::optional<Reschedule> rescheduled;
    // Of an over-payment: what paid months already due (or missed), what lowered the last
    // months and how many of them. Nothing paid in: it all went off the last month.
    struct Surplus {
        std::int64_t paidIn = 0;
        std::int64_t lowered = 0;
        int monthsLowered = 0;
    };
    Surplus surplus;

    bool finished() const { return remaining < 1; }
};

// The three ways of handing over the receipt, each bound to the payment; each shows its own
// messages and failures.
struct ReceiptActions {
    std::function<QCoro::Task<>()> print;
    std::function<QCoro::Task<>()> image;
    std::function<QCoro::Task<>()> pdf;
};

// "تمام، اتسجل": the payment in one line, the short or over note, the balance left, and the
// receipt as print, image or PDF. One action runs at a time; while it runs every button,
// "تمام" too, is disabled.
class PaymentDoneDialog : public QWidget {
  public:
    enum Action { print = 0, image = 1, pdf = 2 };

    PaymentDoneDialog(PaymentDoneSummary summary, ReceiptActions actions,
                      QWidget* parent = nullptr);

    // The action running now, or none.
    std::optional<int> running() const { return mark_.running; }

  private:
    // The done mark, "تمام، اتسجل" and what was collected from whom.
    void buildHeading(QVBoxLayout* column, const PaymentDoneSummary& summary);
    // The short or over note, then the contract finished or the balance left.
    void buildNotes(QVBoxLayout* column, const PaymentDoneSummary& summary);
    // The divider, "وصل السداد:" and the receipt's three buttons.
    void buildReceiptButtons(QVBoxLayout* column);
    QPushButton* makeActionButton(Action action, const QString& label, char16_t glyph);
    QCoro::Task<> start(Action action);
    void refresh();

    ReceiptActions actions_;
    BusyMark mark_;
    std::array<QPushButton*, 3> buttons_{};
    std::array<QWidget*, 3> icons_{};
    std::array<QWidget*, 3> spinners_{};
    QPushButton* done_ = nullptr;
};

// Shows the dialog over context and waits until it is closed.
QCoro::Task<> showPaymentDoneDialog(QWidget* context, PaymentDoneSummary summary,
                                    ReceiptActions actions);
