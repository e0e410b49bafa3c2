#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QPushButton>
#include <cstdint>
#include <memory>
#include <optional>

#include "engine/ContractBundle.h"
#include "kit/ProviderView.h"
#include "sales/ContractEditForm.h"
#include "shell/Providers.h"

class AppScope;
class CustomPlanSection;
class QLabel;
class QLineEdit;
class QPushButton;
struct WriteAction;
class MoneyField;

// Corrects one contract after the sale: the item, the sale date and the money terms, with a
// live card of what the schedule becomes before anything is saved. The form is filled once from
// the first bundle; later reloads only refresh what is derived from it.
class ContractEditScreen : public ProviderView {
  public:
    ContractEditScreen(AppScope& scope, std::int64_t contractId, QWidget* parent = nullptr);
    const ContractEditForm& form() const { return form_; }
    bool isSaving() const { return saving_; }
    QCoro::Task<void> saveContractEdit();
    QCoro::Task<void> pickTermsMonths();
    QCoro::Task<void> pickTermsInterest();
    QCoro::Task<void> pickFirstDue();
    QCoro::Task<void> pickEditSaleDate();

  protected:
    ViewState state() override;
    void buildData(QVBoxLayout* column) override;
    void buildLoading(QVBoxLayout* column) override;
    void buildError(QVBoxLayout* column, const std::exception_ptr& failure) override;
    bool updateData() override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    QCoro::Task<void> saveContractTerms(ContractBundle captured, QString itemName);
    QCoro::Task<std::optional<bool>> askMoveInstallments();
    QCoro::Task<bool> confirmTermsEdit(const ContractBundle& b,
                                       const std::optional<ReplanPreview>& preview);
    QCoro::Task<void> showTermsEditResult(const ContractBundle& b,
                                          const std::optional<ReplanPreview>& preview);
    void refreshDerived();
    QWidget* buildItemCard();
    void buildTerms(QVBoxLayout* column, const ContractBundle& current);
    void addTermsFields(QVBoxLayout* column, const Contract& c, bool cash);
    void placeFloatingSave();
    void placeSaveButton();
    void fillTermsDerived(QVBoxLayout* v);
    void fillTermsTail(QVBoxLayout* v);
    void refreshCustomPlan();
    void fillAfterCard(QVBoxLayout* v, const ContractBundle& current);
    void stopSaving();
    // A save of the screen: the right asked again at the press; after it went through the
    // save never arms again.
    WriteAction editWrite();
    const Schedule& currentRows() const;

    AppScope& scope_;
    std::int64_t contractId_;
    std::shared_ptr<FutureProvider<ContractBundle>> bundle_;
    std::optional<ContractBundle> loaded_;
    ContractEditForm form_;
    bool saving_ = false;
    bool saved_ = false;
    bool built_ = false;
    QWidget* termsDerived_ = nullptr;
    // The custom plan card over the months that remain, and what follows it; the card is made
    // once so that its fields keep their typing while everything around it refreshes.
    QLabel* remainderLine_ = nullptr;
    CustomPlanSection* customSection_ = nullptr;
    QWidget* termsTail_ = nullptr;
    QWidget* afterHolder_ = nullptr;
    QWidget* saleDateNotice_ = nullptr;
    QPointer<QPushButton> saveButton_;
};
