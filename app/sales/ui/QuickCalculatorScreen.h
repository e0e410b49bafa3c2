/*
 * Keeps what the user entered in one struct, in_, and hands out the plans as values through const
 * methods, so asking for a result leaves the inputs as they are. The protected overrides plug the
 * screen into ProviderView, and the private methods split building and refreshing by block.
 * Widgets that later calls have to reach are kept in members.
 */
#pragma once

#include <QPointer>
#include <optional>

#include "engine/CustomPlanState.h"
#include "kit/ProviderView.h"
#include "sales/RecordSale.h"

class AppScope;
class CustomPlanSection;
class QLabel;
class QLineEdit;
class QLayout;
class MoneyField;

// The quick calculator: price, down payment, months and interest in, the installment and the
// totals out at once; nothing is saved.
class QuickCalculatorScreen : public ProviderView {
  public:
    explicit QuickCalculatorScreen(AppScope& scope, QWidget* parent = nullptr);

    const CalculatorInputs& inputs() const { return in_; }
    PlanResult plainPlan() const;
    // Empty when there is no custom plan to give, so test it before reading.
    std::optional<CustomPlanResult> customPlan() const;
    PlanResult plan() const;
    bool showsResults() const;
    bool defaultsApplied() const { return defaultsApplied_; }

  protected:
    ViewState state() override;
    bool updateData() override;
    void buildData(QVBoxLayout* column) override;

  private:
    void applyCalculatorDefaults();
    void applyImpliedRate();
    void refreshImpliedRate();
    void refresh();
    void refreshNotice();
    void addNoResult(QLayout* out, const PlanResult& plain);
    QWidget* buildBreakdown(const PlanResult& p, const QDateTime& now);
    QWidget* buildSuggestions(const PlanResult& p);
    QWidget* buildShareActions(const PlanResult& p, const QDateTime& now);
    void refreshResultCard(const PlanResult& p);
    void rebuildInterest();
    // The builders of the months and interest blocks, one per part.
    void rebuildMonthsChoice();
    void addInterestModes();
    void addNoticeBox();
    void addWantedInterest();
    void addFixedInterest();
    void addPercentInterest();
    void rebuildInterestSoon();
    QWidget* buildNotice();
    QWidget* buildNumbersCard();
    void rebuildDownField(QWidget* holder);
    QWidget* buildResultCard();

    // Turns null by itself once the scope is destroyed, so test it before use.
    QPointer<AppScope> scope_;
    CalculatorInputs in_;
    bool defaultsApplied_ = false;
    bool wantedMode_ = false;
    QString wantedText_;
    CustomPlanState customPlan_;

    // Unlike scope_, these plain pointers do not clear themselves when Qt deletes a widget. Code
    // that tears down a block has to renew or null the pointers into it before anything reads them
    // again.
    MoneyField* down_ = nullptr;
    QWidget* monthsBox_ = nullptr;
    QWidget* interestBox_ = nullptr;
    QWidget* noticeBox_ = nullptr;
    QWidget* results_ = nullptr;
    CustomPlanSection* customSection_ = nullptr;
    QWidget* resultCard_ = nullptr;
    QLabel* cardAmount_ = nullptr;
    QLabel* cardMonths_ = nullptr;
    QLabel* cardChosen_ = nullptr;
    QLabel* cardLast_ = nullptr;
    QLabel* cardTotal_ = nullptr;
    QLineEdit* rateField_ = nullptr;
    MoneyField* fixedField_ = nullptr;
};
