#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

#include "data/Rows.h"
#include "engine/CustomPlanState.h"
#include "engine/Plan.h"
#include "engine/ScheduleRow.h"
#include "sales/ContractEdits.h"
#include "sales/InterestChoice.h"
#include "sales/Replan.h"

// What the contract edit screen holds while the user types, and the rules that read it against
// the contract as it was first loaded. The texts are the fields' texts as typed.
struct ContractEditForm {
    QString itemName;
    QString serial;
    QString supplier;
    QString cost;
    QString margin;
    QString extraDown;
    QString cashPrice;
    std::int64_t months = 12;
    InterestMode interestMode = InterestMode::totalPercent;
    double interestValue = 20.0;
    std::int64_t roundingUnit = 1000;
    std::optional<QDateTime> firstDue;
    std::optional<QDateTime> firstDueAsLoaded;
    CustomPlanState customPlan;  // the agreement on the months that remain
    QDateTime saleDate;
};

// Empty for 0, whole pounds when the piasters make whole pounds, else pounds with two decimals.
QString moneyEditText(std::int64_t piasters);

// The form filled from a contract and its schedule: the first due date is month 1's, else the
// earliest month's, else a month after the sale.
ContractEditForm contractEditFormFrom(const Contract& contract, const Schedule& rows);

bool isCashSale(const Contract& contract);
// The typed top-up of the down payment; 0 when empty, not a number, or a cash sale.
std::int64_t extraDownPayment(const ContractEditForm& form, const Contract& contract);
// The terms as the form gives them: the margin is always an amount after an edit.
PlanInput termsPlanInput(const ContractEditForm& form, const Contract& contract);
// The plan of the form: computePlan of the terms, or the cash plan of cost and price.
PlanResult editFormPlan(const ContractEditForm& form, const Contract& contract);
// The first due date, or a month after the sale date when there is none.
QDateTime effectiveFirstDue(const ContractEditForm& form);

// Whether the money terms differ from the stored ones (the sale date is not a term).
bool termsChanged(const ContractEditForm& form, const Contract& contract);
bool itemChanged(const ContractEditForm& form, const Contract& contract);
// The sale date moved to another calendar day.
bool saleDateChanged(const ContractEditForm& form, const Contract& contract);
// Why the terms of this contract cannot be edited here, or none.
std::optional<QString> editBlockMessage(const Contract& contract, const Schedule& rows);

// The schedule of the new terms before any custom plan, on the rows as first loaded: what the
// custom plan card divides (none for a cash sale, plan errors or a first due date not after the
// sale date).
std::optional<ReplanPreview> formBaseReplan(const ContractEditForm& form, const Contract& contract,
                                            const Schedule& loadedRows);
// The form plan narrowed to the unpaid remainder the new months share, or none.
std::optional<PlanResult> formRemainderPlan(const ContractEditForm& form, const Contract& contract,
                                            const Schedule& loadedRows);
// The custom plan over that remainder while the switch is on and the agreement holds, or none.
std::optional<CustomPlanResult> formCustomPlan(const ContractEditForm& form,
                                               const Contract& contract,
                                               const Schedule& loadedRows);
// The switch is on but the agreement makes no plan: nothing may be saved until it does.
bool customPlanIncomplete(const ContractEditForm& form, const Contract& contract,
                          const Schedule& loadedRows);

// The schedule the changed terms would give on rows (with the custom amounts, when they hold); none
// when the terms did not change, the plan has errors, or (installments) the first due date is not
// after the sale date.
std::optional<ReplanPreview> editPreview(const ContractEditForm& form, const Contract& contract,
                                         const Schedule& rows, const Schedule& loadedRows);
// A preview the save refuses: more paid than the new total, or too few months.
bool previewBlocksSave(const std::optional<ReplanPreview>& preview);

// The two ways a save goes: the terms edit (which also saves item and sale date), or the item
// and sale-date writes.
enum class ContractSavePath { terms, itemAndSaleDate };
ContractSavePath contractSavePath(const ContractEditForm& form, const Contract& contract,
                                  const Schedule& rows);

// What editContractTerms is given for the form; the item fields trimmed, the cash sale's plan
// input in its fixed form, the custom amounts when the agreement holds.
ContractTermsEdit contractTermsEdit(const ContractEditForm& form, const Contract& contract,
                                    const Schedule& loadedRows);

// The texts of the "بعد التعديل" card's schedule lines for a preview; shared by the card and the
// confirmation.
QStringList replanNotices(const ReplanPreview& preview, std::int64_t extraDownPayment);
