#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "data/Enums.h"
#include "engine/ContractBundle.h"
#include "kit/ProviderView.h"
#include "sales/CollectPreview.h"
#include "shell/Providers.h"

class AppScope;
class CollectNoteSection;
class MoneyField;
class QLabel;
class QPushButton;
struct WriteAction;

// "استلام قسط" for one contract: where the contract stands, how much the customer paid (the
// ready amounts or a typed one), how and when, the late fee taken or forgiven, and in words what
// the amount does to the schedule before anything is saved. Confirming records the payment in
// one transaction and ends in the payment-done dialog; an amount of exactly 0 records the month
// as missed or written off instead. After a write has committed the page never arms its confirm
// again: it leaves, whatever a later step does.
class CollectPaymentPage : public ProviderView {
  public:
    // changeCustomer: the app bar's "غيّر", given only when the collect screen opened on the
    // picker.
    CollectPaymentPage(AppScope& scope, std::int64_t contractId,
                       std::function<void()> changeCustomer = {}, QWidget* parent = nullptr);

    std::int64_t contractId() const { return contractId_; }
    bool isSaving() const { return saving_; }
    QString amountText() const { return amountText_; }
    QString noteText() const { return noteText_; }
    MissedDecision decision() const { return decision_; }
    PaymentMethod method() const { return method_; }
    QDateTime paymentDate() const { return paymentDate_; }
    bool takesLateFee() const { return takeLateFee_; }

    // The confirm button.
    QCoro::Task<> confirmCollectPayment();
    // The confirm with an amount of 0: the next month marked missed or written off.
    QCoro::Task<> recordMissedOrLostMonth();
    QCoro::Task<> pickPaymentDate();
    // Sets the payment day as the picker would (a day outside 2015 .. today is refused).
    void setPaymentDate(const QDateTime& day);

  protected:
    ViewState state() override;
    void buildLoading(QVBoxLayout* column) override;
    void buildError(QVBoxLayout* column, const std::exception_ptr& failure) override;
    void buildData(QVBoxLayout* column) override;
    bool updateData() override;

  private:
    QWidget* appBar();
    // Builds the page again on the next turn with what the user chose.
    void rebuildForChoice();
    void buildFinished(QVBoxLayout* column, const ContractBundle& b);
    QWidget* buildSummary(const ContractBundle& b, const LateFeeSummary& fees);
    QWidget* buildAmountSection(const ContractBundle& b);
    QWidget* buildDecisionSection();
    QWidget* buildLateFeeSection(const LateFeeSummary& fees);
    QWidget* buildDetailsSection();
    CollectNoteSection* buildNoteSection(const ContractBundle& b);
    QWidget* buildConfirmBar();
    void onAmountEdited(const QString& text);
    // Refreshes what follows the typed amount, the note and the decision, without rebuilding
    // the fields being typed in.
    void refreshDerived();
    void setSaving(bool saving);
    // The page's write with the right it needs (the refusal shown when it is gone): saving on
    // while it runs, and after it went through the confirm never arms again.
    WriteAction pageWrite(Permission right, QString refusal);
    LateFeeSummary currentLateFees(const ContractBundle& b) const;
    std::int64_t lateFeeTaken(const ContractBundle& b) const;
    OptText noteArgument() const;
    // After the payment committed: the reschedule offer when it left the last month short, then
    // the payment-done dialog with the receipt's actions, until it closes. Ends early when the
    // page goes meanwhile.
    QCoro::Task<> tellPaymentDone(ContractBundle b, PaymentAllocation allocation,
                                  std::int64_t amount, std::int64_t feeTaken, QDateTime paidAt);
    // Closes the collect screen this page is shown in (with whatever stands above it).
    void leave();

    AppScope& scope_;
    std::int64_t contractId_;
    std::function<void()> changeCustomer_;
    std::shared_ptr<FutureProvider<ContractBundle>> bundle_;

    QString amountText_;
    QString noteText_;
    QString loadedNote_;
    MissedDecision decision_ = MissedDecision::pending;
    PaymentMethod method_ = PaymentMethod::cash;
    QDateTime paymentDate_;
    bool saving_ = false;
    bool initialised_ = false;
    bool takeLateFee_ = false;
    bool committed_ = false;  // a write went through: nothing arms the confirm again
    bool choiceChanged_ = false;
    std::optional<ContractBundle> builtBundle_;  // what the shown page was built from
    LateFeeSummary builtFees_;

    QPointer<MoneyField> amountField_;
    QPointer<QWidget> previewHolder_;
    QPointer<QWidget> decisionHolder_;
    QPointer<QWidget> feeWarning_;
    QPointer<QPushButton> confirm_;
    QPointer<QLabel> confirmLabel_;
    QPointer<QLabel> confirmLine_;
    QPointer<QWidget> confirmIcon_;
    QPointer<QWidget> confirmSpinner_;
    QPointer<CollectNoteSection> noteSection_;
};

// After a payment that left the last month short: offers the reschedule sheet for what remains
// (only to a user who may edit contracts, and only when something remains) and waits until it
// closes. Answers the months the remainder was spread over, or none.
QCoro::Task<std::optional<std::int64_t>> offerRescheduleIfShort(
    AppScope& scope, QPointer<QWidget> context, std::int64_t contractId,
    const PaymentAllocation& allocation);
