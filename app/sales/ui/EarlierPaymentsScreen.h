#pragma once

#include <QCoroTask>
#include <QFrame>
#include <QMap>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "data/Enums.h"
#include "data/Rows.h"
#include "engine/ContractBundle.h"
#include "kit/ProviderView.h"
#include "shell/Providers.h"

class AppScope;
class IconLabel;
class QLabel;
class QPushButton;

// One open month of the earlier-payments screen: tapping the card ticks it or takes it out;
// the "اتدفع" line of a ticked month opens the day it was paid.
class EarlierPaymentRow : public QFrame {
  public:
    EarlierPaymentRow(const ScheduleRow& row, std::function<void()> onTap,
                      std::function<void()> onDateTap, QWidget* parent = nullptr);
    void setChosen(const OptDateTime& paidAt);
    std::int64_t number() const { return number_; }
    bool isChosen() const { return chosen_; }

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    std::int64_t number_;
    std::function<void()> onTap_;
    bool chosen_ = false;
    IconLabel* box_;
    QLabel* due_;
    QPushButton* paidLine_;
    QLabel* amount_;
};

// "أقساط اتدفعت قبل كده": the months of an old contract that its customer paid before it was
// entered, ticked with the day each was paid and recorded together as installment payments.
// Paid days lie between 1 January 2015 and today. The save asks again that the user may record
// payments and that this computer may write.
class EarlierPaymentsScreen : public ProviderView {
  public:
    EarlierPaymentsScreen(AppScope& scope, std::int64_t contractId, QWidget* parent = nullptr);

    // The open months as last shown.
    const Schedule& openRows() const { return openRows_; }
    // Installment number -> the day it was paid.
    const QMap<std::int64_t, QDateTime>& chosen() const { return chosen_; }
    PaymentMethod method() const { return method_; }
    bool isSaving() const { return saving_; }

    void markPaidUpTo(std::int64_t number);
    void togglePastInstallment(std::int64_t number);
    void setPastInstallmentDate(std::int64_t number, const QDateTime& paidAt);
    QCoro::Task<void> pickPastInstallmentDate(std::int64_t number);
    std::int64_t pastInstallmentsTotal() const;
    QCoro::Task<void> recordPastInstallments();

  protected:
    ViewState state() override;
    void buildData(QVBoxLayout* column) override;
    void buildLoading(QVBoxLayout* column) override;
    void buildError(QVBoxLayout* column, const std::exception_ptr& failure) override;
    bool updateData() override;

  private:
    void addAppBar(QVBoxLayout* column);
    // Keeps the open months of b, and drops from the choice a month no longer open.
    void keepOpenRows(const ContractBundle& b);
    QWidget* buildQuickCount();
    QWidget* buildTotalAndSave();
    void refreshChoice();
    void refreshMethod();

    AppScope& scope_;
    std::int64_t contractId_;
    std::shared_ptr<FutureProvider<ContractBundle>> bundle_;
    Schedule openRows_;
    QMap<std::int64_t, QDateTime> chosen_;
    PaymentMethod method_ = PaymentMethod::cash;
    bool saving_ = false;
    bool saved_ = false;
    std::vector<EarlierPaymentRow*> rows_;
    QWidget* methodHolder_ = nullptr;
    QWidget* totalBar_ = nullptr;
    QLabel* totalCount_ = nullptr;
    QLabel* totalAmount_ = nullptr;
    QPushButton* save_ = nullptr;
};
