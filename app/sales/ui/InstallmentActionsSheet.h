#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QWidget>
#include <cstdint>
#include <optional>

#include "data/Rows.h"
#include "engine/ContractBundle.h"
#include "sales/MonthWrites.h"

class AppScope;
class MoneyField;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class InfoBox;

// "تعديل قسط N": pay now on this month, correct its last payment, leave it open as missed or
// close it as a loss, its note and the customer's promise, all saved together in one
// transaction. Each write asks again, when it runs, for the rights it needs and whether this
// computer may write. Closes with true after a save.
class InstallmentActionsSheet : public QWidget {
  public:
    InstallmentActionsSheet(AppScope& scope, InstallmentActionsInput input,
                            QWidget* parent = nullptr);

    // The derived values of the form.
    bool isMonthOpenForEdit() const;
    bool canPayNowOnMonth() const;
    std::optional<std::int64_t> parsedEditAmount() const;
    std::int64_t payNowAmount() const;
    bool lastPaymentEdited() const;
    bool monthModeChanged() const;
    bool installmentNoteChanged() const;
    bool promiseChanged() const;
    std::optional<QString> installmentAmountError() const;
    bool isInstallmentEditValid() const;
    bool canSaveInstallmentEdit() const;

    OpenChoice mode() const { return mode_; }
    void setMode(OpenChoice mode);
    void setMethod(PaymentMethod method);
    void setPromise(OptDateTime promise);
    bool isSaving() const { return saving_; }

    QCoro::Task<void> saveInstallmentEdit();
    QCoro::Task<void> pickInstallmentPromiseDate();
    QCoro::Task<void> pickEditedPaymentDate();

  private:
    QWidget* buildMoneySection();
    MoneyField* buildAmountField(const QString& label, QWidget* section);
    void addPaymentCorrection(QVBoxLayout* v, QWidget* section);
    void addPayNow(QVBoxLayout* v, QWidget* section);
    QWidget* buildNoteSection();
    QWidget* buildPromiseSection();
    QWidget* methodChoice();
    QWidget* paymentDateRow();
    void refresh();
    void refreshModeChoice();
    void refreshMethodChoices();

    AppScope& scope_;
    InstallmentActionsInput in_;
    QString amountText_;
    QDateTime paymentDate_;
    PaymentMethod method_ = PaymentMethod::cash;
    OptDateTime promise_;
    OptDateTime initialPromise_;
    OpenChoice mode_ = OpenChoice::regular;
    OpenChoice initialMode_ = OpenChoice::regular;
    QString initialNote_;
    bool saving_ = false;
    bool saved_ = false;

    MoneyField* amount_ = nullptr;
    QWidget* payNowDetails_ = nullptr;
    QWidget* payNowNotice_ = nullptr;
    InfoBox* correctionNotice_ = nullptr;
    QWidget* modeHolder_ = nullptr;
    QLabel* modeExplanation_ = nullptr;
    QPlainTextEdit* note_ = nullptr;
    QToolButton* noteClear_ = nullptr;
    QPushButton* promiseRow_ = nullptr;
    QToolButton* promiseClear_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* later_ = nullptr;
    std::vector<QWidget*> methodHolders_;
    std::vector<QPushButton*> dateRows_;
};

// Opens the sheet of one month of the contract; the sheet's result, or false when it was
// closed otherwise.
QCoro::Task<bool> openInstallmentActionsSheet(AppScope& scope, QWidget* context, bool mayCollect,
                                              bool mayEditContracts, const ContractBundle& bundle,
                                              const ScheduleRow& row);
