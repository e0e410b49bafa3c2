/*
 * Reads the typed texts of the edit screen against the stored contract and works out what a save
 * would change. Most answers rest on editFormPlan, which parses the form into a plan; the replan,
 * the custom plan, the preview and the final ContractTermsEdit build on it. Nothing is cached, so
 * each call parses the form again. Two schedules travel through: loadedRows, as first loaded,
 * feeds the custom plan, while rows is what the preview replans.
 */
#include "sales/ContractEditForm.h"

#include <algorithm>

#include "engine/Calendar.h"
#include "shell/MoneyText.h"

// An empty field and a zero amount mean the same in this form, since parsedOrZero reads the empty
// text back as 0.
QString moneyEditText(std::int64_t piasters) {
    return piasters == 0 ? QString() : plainAmountText(piasters);
}

ContractEditForm contractEditFormFrom(const Contract& contract, const Schedule& rows) {
    ContractEditForm f;
    f.itemName = contract.deviceName;
    f.serial = contract.deviceSerial.value_or(QString());
    f.supplier = contract.supplierName.value_or(QString());
    f.saleDate = contract.saleDate;
    f.cost = moneyEditText(contract.cost);
    f.margin = moneyEditText(contract.margin);
    f.cashPrice = moneyEditText(contract.cashPrice);
    // The terms edit stores 0 months for a cash sale, so the form falls back to 12 instead of
    // showing 0.
    f.months = contract.months > 0 ? contract.months : 12;
    f.interestMode = contract.interestMode;
    f.interestValue = contract.interestValue;
    f.roundingUnit = contract.roundingUnit;
    std::optional<QDateTime> first;
    for (const ScheduleRow& r : rows)
        if (r.number == 1) first = r.dueDate;
    if (!first) {
        for (const ScheduleRow& r : rows)
            if (!first || r.dueDate < *first) first = r.dueDate;
    }
    if (!first) first = addMonths(contract.saleDate, 1);
    f.firstDue = first;
    // A second copy that stays put while firstDue is edited; termsChanged compares against it,
    // because the date may have been derived here and the contract itself is not asked for one.
    f.firstDueAsLoaded = first;
    return f;
}

bool isCashSale(const Contract& contract) {
    return contract.saleKind == SaleKind::cash;
}

namespace {

// Text that does not parse counts as 0, so a half-typed field still yields a plan; complaints come
// from the plan's errors.
std::int64_t parsedOrZero(const QString& text) {
    return parseMoneyInput(text).value_or(0);
}

}  // namespace

std::int64_t extraDownPayment(const ContractEditForm& form, const Contract& contract) {
    if (isCashSale(contract)) return 0;
    return parsedOrZero(form.extraDown);
}

PlanInput termsPlanInput(const ContractEditForm& form, const Contract& contract) {
    PlanInput in;
    in.cost = parsedOrZero(form.cost);
    in.marginType = MarginType::amount;
    in.marginValue = static_cast<double>(parsedOrZero(form.margin));
    // The stored down payment stays fixed and only the top-up is added: 100000 stored and 20000
    // typed give 120000. editContractTerms refuses an installment plan whose down payment is not
    // exactly this sum.
    in.downPayment = contract.downPayment + extraDownPayment(form, contract);
    in.months = form.months;
    in.interestMode = form.interestMode;
    in.interestValue = form.interestValue;
    in.roundingUnit = form.roundingUnit;
    return in;
}

PlanResult editFormPlan(const ContractEditForm& form, const Contract& contract) {
    if (isCashSale(contract))
        return cashPlan(parsedOrZero(form.cost), parsedOrZero(form.cashPrice));
    return computePlan(termsPlanInput(form, contract));
}

QDateTime effectiveFirstDue(const ContractEditForm& form) {
    return form.firstDue ? *form.firstDue : addMonths(form.saleDate, 1);
}

// Compares the computed plan, not the typed text, so two spellings that parse to one amount are no
// change. An enabled custom plan counts as a change even if its amounts match the present ones.
// With firstDue empty, the date follows the sale date, so moving the sale date can then change the
// terms too.
bool termsChanged(const ContractEditForm& form, const Contract& contract) {
    const PlanResult plan = editFormPlan(form, contract);
    if (isCashSale(contract))
        return plan.cost != contract.cost || plan.cashPrice != contract.cashPrice;
    return plan.cost != contract.cost || plan.margin != contract.margin ||
           extraDownPayment(form, contract) >= 1 || plan.months != contract.months ||
           form.customPlan.enabled || form.interestMode != contract.interestMode ||
           form.interestValue != contract.interestValue ||
           form.roundingUnit != contract.roundingUnit ||
           effectiveFirstDue(form) != form.firstDueAsLoaded;
}

// Only the form's side is trimmed, so a stored name with outer blanks reads as changed.
bool itemChanged(const ContractEditForm& form, const Contract& contract) {
    return form.itemName.trimmed() != contract.deviceName ||
           trimmedTextOrNull(form.serial) != contract.deviceSerial ||
           trimmedTextOrNull(form.supplier) != contract.supplierName;
}

bool saleDateChanged(const ContractEditForm& form, const Contract& contract) {
    return form.saleDate.date() != contract.saleDate.date();
}

// editContractTerms repeats both checks on the stored rows inside its transaction; a new blocking
// state has to be added in both places.
std::optional<QString> editBlockMessage(const Contract& contract, const Schedule& rows) {
    if (contract.closedAt || contract.closureKind ||
        contract.status == ContractStatusKind::defaulted ||
        contract.status == ContractStatusKind::cancelled)
        return QStringLiteral(
            "العقد ده مقفول (تسوية أو سحب)، فحسابه مبيتعدّلش من هنا. لو عايز تعدّله اتراجع عن "
            "القفل من سجل العمليات الأول.");
    if (std::any_of(rows.begin(), rows.end(),
                    [](const ScheduleRow& r) { return r.writtenOff > 0; }))
        return QStringLiteral(
            "فيه شهر متشطب كخسارة على العقد ده. الشطب قرار على مبلغ بعينه ومينفعش يتنقل على "
            "أرقام تانية — اتراجع عنه من سجل العمليات الأول وبعدين عدّل الحساب.");
    return std::nullopt;
}

std::optional<ReplanPreview> formBaseReplan(const ContractEditForm& form, const Contract& contract,
                                            const Schedule& loadedRows) {
    return baseReplan(!isCashSale(contract), editFormPlan(form, contract), effectiveFirstDue(form),
                      form.saleDate, loadedRows, form.roundingUnit);
}

std::optional<PlanResult> formRemainderPlan(const ContractEditForm& form, const Contract& contract,
                                            const Schedule& loadedRows) {
    return remainderPlan(editFormPlan(form, contract), formBaseReplan(form, contract, loadedRows));
}

// The preview and the save both take their custom amounts from here, which keeps the amounts shown
// equal to the amounts written for the same form and loadedRows.
std::optional<CustomPlanResult> formCustomPlan(const ContractEditForm& form,
                                               const Contract& contract,
                                               const Schedule& loadedRows) {
    if (!form.customPlan.enabled) return std::nullopt;
    return editCustomPlan(customPlanInputs(form.customPlan),
                          formRemainderPlan(form, contract, loadedRows), form.roundingUnit);
}

// None from formCustomPlan can also mean that the switch is off, so the switch is tested here as
// well to single out an agreement that fails.
bool customPlanIncomplete(const ContractEditForm& form, const Contract& contract,
                          const Schedule& loadedRows) {
    return !isCashSale(contract) && form.customPlan.enabled &&
           !formCustomPlan(form, contract, loadedRows);
}

std::optional<ReplanPreview> editPreview(const ContractEditForm& form, const Contract& contract,
                                         const Schedule& rows, const Schedule& loadedRows) {
    if (!termsChanged(form, contract)) return std::nullopt;
    const PlanResult plan = editFormPlan(form, contract);
    if (!plan.errors.isEmpty()) return std::nullopt;
    const QDateTime first = effectiveFirstDue(form);
    // Calendar days are compared, not times: a sale at 09:00 and a first due date at 18:00 on the
    // same day give no preview. The save applies the same rule through dateOnly.
    if (!isCashSale(contract) && !(first.date() > form.saleDate.date())) return std::nullopt;
    std::optional<std::vector<std::int64_t>> custom;
    // When the agreement fails, custom stays empty and the preview is made without custom amounts;
    // customPlanIncomplete is what reports that case.
    if (const auto c = formCustomPlan(form, contract, loadedRows)) custom = c->amounts;
    return replanContract(rows, first, plan, form.roundingUnit, custom);
}

// These are the same two replan results that editContractTerms turns into refusals, so the screen
// can stop before calling it.
bool previewBlocksSave(const std::optional<ReplanPreview>& preview) {
    return preview && (preview->overpaid > 0 || preview->minMonths.has_value());
}

// Changed terms on a blocked contract fall through to the second path: item and sale date can
// still be saved, while the typed terms are left out.
ContractSavePath contractSavePath(const ContractEditForm& form, const Contract& contract,
                                  const Schedule& rows) {
    if (termsChanged(form, contract) && !editBlockMessage(contract, rows))
        return ContractSavePath::terms;
    return ContractSavePath::itemAndSaleDate;
}

ContractTermsEdit contractTermsEdit(const ContractEditForm& form, const Contract& contract,
                                    const Schedule& loadedRows) {
    ContractTermsEdit e;
    e.itemName = form.itemName.trimmed();
    e.serial = trimmedTextOrNull(form.serial);
    e.supplier = trimmedTextOrNull(form.supplier);
    e.extraDownPayment = extraDownPayment(form, contract);
    e.planResult = editFormPlan(form, contract);
    // editContractTerms copies the margin, interest and rounding fields of planInput into the
    // contract row, so a cash sale gets fixed values here instead of whatever the form still
    // holds. firstDue and customAmounts stay empty.
    if (isCashSale(contract)) {
        PlanInput in;
        in.cost = e.planResult.cost;
        in.marginType = MarginType::percent;
        in.marginValue = 0;
        in.downPayment = 0;
        in.months = 0;
        in.interestMode = InterestMode::totalPercent;
        in.interestValue = 0;
        in.roundingUnit = 1000;
        e.planInput = in;
    } else {
        e.planInput = termsPlanInput(form, contract);
        e.firstDue = effectiveFirstDue(form);
        if (const auto c = formCustomPlan(form, contract, loadedRows)) e.customAmounts = c->amounts;
    }
    e.saleDate = form.saleDate;
    return e;
}

// The notices keep a fixed order: top-up, moved notes, removed pending months. Each appears only
// when it applies, so an empty list means there is nothing to tell.
QStringList replanNotices(const ReplanPreview& p, std::int64_t extra) {
    QStringList out;
    if (extra > 0)
        out << QStringLiteral("زيادة المقدم ") + formatMoneyExact(extra) +
                   QStringLiteral(
                       " هتتسجّل كدفعة مقدم بتاريخ النهاردة — سجل مقدم يوم البيع "
                       "مبيتلمسش.");
    if (!p.movedNotes.isEmpty())
        out << QStringLiteral("ملاحظة كانت على شهر اتشال من الجدول هتتنقل لأول شهر مفتوح.");
    if (!p.removedPendingMonths.empty()) {
        QStringList numbers;
        for (auto n : p.removedPendingMonths) numbers << QString::number(n);
        // Removed months 4 and 5 are joined into one notice as "4 و5", not listed one by one.
        out << QStringLiteral("شهر «في انتظار الدفع» رقم ") + numbers.join(QStringLiteral(" و")) +
                   QStringLiteral(" اتشال من الجدول — لو لسه مدفعش، سجّله تاني على شهره الجديد.");
    }
    return out;
}
