#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>

#include "engine/CustomPlanState.h"

class MoneyField;
class SwitchRow;
class QLabel;
class QVBoxLayout;

// The card "العميل عايز يدفع قسط مختلف؟": the switch, the mode, the amounts of the chosen mode
// and the summary against the computed plan. Every control changes the state and then calls
// onChanged; the owner computes again and hands the new plan to setPlan, which refreshes the
// texts without touching the fields being typed in.
class CustomPlanSection : public QWidget {
  public:
    CustomPlanSection(CustomPlanState& state, const PlanResult& plan, std::int64_t roundingUnit,
                      std::function<void()> onChanged, std::int64_t monthsDone = 0,
                      QWidget* parent = nullptr);
    void setPlan(const PlanResult& plan);
    // The same with the months of the contract already behind it (the month fields are named
    // again when that count changes).
    void setPlan(const PlanResult& plan, std::int64_t monthsDone);

  private:
    void rebuildBody();
    void addModeChoice();
    MoneyField* addAmountField(const QString& label, const QString& hint, QString* text,
                               const QString& name);
    void addFixedFields();
    void addFirstDifferentFields();
    void addPerMonthFields();
    void refreshTexts();
    void changed();

    CustomPlanState& state_;
    PlanResult plan_;
    std::int64_t roundingUnit_;
    std::function<void()> onChanged_;
    std::int64_t monthsDone_;
    SwitchRow* switch_;
    QLabel* subtitle_;
    QWidget* body_;
    QVBoxLayout* bodyColumn_;
    QLabel* difference_ = nullptr;
    QWidget* differenceButton_ = nullptr;
    QLabel* hint_ = nullptr;
    QLabel* summary_ = nullptr;
    SwitchRow* merge_ = nullptr;
};
