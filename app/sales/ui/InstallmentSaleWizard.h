#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <functional>
#include <optional>

#include "data/Rows.h"
#include "engine/CustomPlanState.h"
#include "kit/ProviderView.h"
#include "sales/RecordSale.h"
#include "sales/ui/SaleFormPieces.h"

class AppScope;
class CustomPlanSection;
class QLabel;
class QPushButton;
class SaveButton;

// The installment sale in three steps: the customer, the device and its terms, the review; the
// last step's button records the sale and the screen gives way to the customer's file.
class InstallmentSaleWizard : public ProviderView {
  public:
    explicit InstallmentSaleWizard(AppScope& scope, QWidget* parent = nullptr);

    int step() const { return step_; }
    bool isSaving() const { return saving_; }
    bool defaultsApplied() const { return defaultsApplied_; }
    std::int64_t months() const { return months_; }
    std::int64_t roundingUnit() const { return roundingUnit_; }
    double interestValue() const { return interestValue_; }
    QString marginText() const { return marginText_; }

    PlanInput planInput() const;
    PlanResult plainPlan() const;
    std::optional<CustomPlanResult> customPlan() const;
    PlanResult plan() const;
    QDateTime firstDue() const;
    Schedule reviewSchedule() const;
    bool canGoNext() const;

    QCoro::Task<> saveInstallmentSale();

    // Runs after a sale is stored, before its follow-ups; a test makes it throw.
    static inline std::function<void()> followUpFault;

  protected:
    ViewState state() override;
    bool updateData() override;
    void buildData(QVBoxLayout* column) override;

  private:
    // Builds the screen again from its state on the next turn (a step, a choice, a picker).
    void restructure() {
        restructure_ = true;
        scheduleRebuild();
    }
    bool restructure_ = false;
    void applySaleDefaults();
    void goTo(int step);
    void refreshFigures();
    QWidget* buildCustomerStep();
    QWidget* buildNewCustomerForm();
    QWidget* buildDeviceStep();
    void buildFigureLines();
    QWidget* buildTermsTiles();
    // A wizard field (showing options.text) whose every change is written to target and
    // refreshes the figures.
    QWidget* boundField(SaleTextField::Options options, QString* target, const char* name);
    QWidget* buildReviewStep();
    QWidget* buildSummaryBar();
    QWidget* buildButtonBar();
    QCoro::Task<> pickMonths();
    QCoro::Task<> pickInterest();
    QCoro::Task<> pickSaleDate();
    QCoro::Task<> pickFirstDue();
    QCoro::Task<> askEarlierPayments(std::int64_t contractId, std::int64_t monthsAgo);
    // The app bar's back: closes the screen, after asking when a sale has been typed.
    QCoro::Task<> leaveAsking();
    bool hasTypedSale() const;

    QPointer<AppScope> scope_;
    int step_ = 0;
    std::optional<int> goingTo_;  // the step the next rebuild shows
    std::optional<Customer> picked_;
    bool newCustomerMode_ = false;
    NewCustomerFields customer_;
    QString searchText_;
    QString deviceName_, deviceSerial_;
    QString costText_, marginText_, downText_;
    std::int64_t months_ = 8;
    InterestMode interestMode_ = InterestMode::totalPercent;
    double interestValue_ = 20.0;
    std::optional<QDateTime> firstDueOverride_;
    CustomPlanState customPlan_;
    QDateTime saleDate_;
    bool showProfit_ = false;
    bool saving_ = false;
    bool saved_ = false;
    std::int64_t roundingUnit_ = 1000;
    bool defaultsApplied_ = false;
    std::optional<bool> builtAllowed_;

    // The views that follow the typing.
    QLabel* priceBox_ = nullptr;
    QLabel* financedNote_ = nullptr;
    QLabel* interestLine_ = nullptr;
    QWidget* notes_ = nullptr;
    QLabel* barAmount_ = nullptr;
    QLabel* barMonths_ = nullptr;
    QLabel* barNotes_ = nullptr;
    CustomPlanSection* customSection_ = nullptr;
    QPushButton* back_ = nullptr;
    SaveButton* next_ = nullptr;
};
