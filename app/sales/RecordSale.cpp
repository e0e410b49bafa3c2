/*
 * Carries a sale from typed text to stored rows, and words the wizard's and the calculator's
 * results. Typed fields become a PlanInput; the PlanResult made from it, with a custom plan laid
 * over it if there is one, feeds the summaries and goes into a SaleRequest. recordSale then writes
 * the customer, when new, and the contract together. Apart from recordSale and insertCustomer, the
 * functions only compute from their arguments.
 */
#include "sales/RecordSale.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

#include "data/AppDatabase.h"
#include "data/CompanionForms.h"
#include "data/Db.h"
#include "data/Rows.h"
#include "data/Schema.h"
#include "engine/Calendar.h"
#include "engine/SafeMath.h"
#include "sales/InterestChoice.h"
#include "shell/DateText.h"
#include "shell/Dates.h"
#include "shell/MoneyText.h"

namespace {

// Text that doesn't read as money counts as 0, so a half-typed form still gives a plan input.
std::int64_t moneyOrZero(const QString& text) {
    return parseMoneyInput(text).value_or(0);
}

}  // namespace

// The optional fields go through trimmedTextOrNull, while name and phone are stored trimmed even
// when empty. No check is made here; wizardCanGoNext is what holds back a blank name.
CustomersCompanion newCustomerCompanion(const NewCustomerFields& fields) {
    CustomersCompanion c;
    c.name = fields.name.trimmed();
    c.phone1 = fields.phone.trimmed();
    c.guarantorName = trimmedTextOrNull(fields.guarantorName);
    c.guarantorPhone = trimmedTextOrNull(fields.guarantorPhone);
    c.notes = trimmedTextOrNull(fields.note);
    return c;
}

std::int64_t insertCustomer(Db& db, const CustomersCompanion& customer) {
    return db.insert(schema::customers(), columnValues(customer));
}

RecordedSale recordSale(Db& db, const QString& userName, const SaleRequest& r) {
    // One transaction for both inserts: if createSale throws, a customer added just before it is
    // not left behind without a contract.
    return db.transaction([&] {
        RecordedSale out;
        // A given id wins, and the newCustomer fields are then ignored.
        out.customerId =
            r.customerId ? *r.customerId : insertCustomer(db, newCustomerCompanion(r.newCustomer));
        out.contractId = createSale(db, userName, out.customerId, r.deviceName.trimmed(),
                                    trimmedTextOrNull(r.deviceSerial), r.dueDay, r.planInput,
                                    r.plan, r.saleDate, r.options);
        return out;
    });
}

QFuture<RecordedSale> recordSale(AppDatabase& database, const QString& userName,
                                 const SaleRequest& request) {
    // Copies the user name and the request, since the work may run after the caller's objects are
    // gone.
    return database.run([userName, request](Db& db) { return recordSale(db, userName, request); });
}

// Replaces only the months, the installments and the schedule. Down payment, cash price and total
// stay those of the computed plan.
PlanResult withCustomPlan(PlanResult plan, const std::optional<CustomPlanResult>& custom) {
    if (!custom) return plan;
    plan.months = custom->months;
    plan.firstInstallment = custom->installmentAmount;
    plan.lastInstallment = custom->lastInstallment;
    plan.schedule = custom->amounts;
    return plan;
}

// The margin is always an amount here, in piasters like the cost. interestValue must match mode: a
// percentage, or piasters for a fixed amount.
PlanInput wizardPlanInput(const QString& costText, const QString& marginText,
                          const QString& downText, std::int64_t months, InterestMode mode,
                          double interestValue, std::int64_t roundingUnit) {
    PlanInput in;
    in.cost = moneyOrZero(costText);
    in.marginType = MarginType::amount;
    in.marginValue = static_cast<double>(moneyOrZero(marginText));
    in.downPayment = moneyOrZero(downText);
    in.months = months;
    in.interestMode = mode;
    in.interestValue = interestValue;
    in.roundingUnit = roundingUnit;
    return in;
}

// Step 0 needs a picked customer or, in new customer mode, a name that isn't blank. Step 1 needs a
// device name and a plan without errors, and looks at customPlanValid only while the custom plan
// is on. Later steps hold nothing back.
bool wizardCanGoNext(int step, const WizardStepFacts& f) {
    switch (step) {
        case 0:
            return f.customerPicked || (f.newCustomerMode && !f.customerName.trimmed().isEmpty());
        case 1:
            return !f.deviceName.trimmed().isEmpty() && !f.planHasErrors &&
                   (!f.customPlanOn || f.customPlanValid);
        default:
            return true;
    }
}

// A chosen date loses its time of day; without one the first month falls due one month after the
// sale.
QDateTime wizardFirstDue(const QDateTime& saleDate, const std::optional<QDateTime>& override) {
    return override ? dateOnly(*override) : addMonths(saleDate, 1);
}

// The monthly part takes one of three wordings: 500, 500, 500 is told as one amount for 3 months;
// 500, 500, 430 as 500 for 2 months and a last one of 430; 500, 430 or 300, 500, 500 only as a
// total over the months.
QString wizardSummaryText(const QString& customerName, const QString& deviceName,
                          const PlanResult& plan) {
    const std::vector<std::int64_t>& months = plan.schedule;
    QString monthly;
    const auto allEqualFirst = [&](std::size_t count) {
        return std::all_of(months.begin(), months.begin() + static_cast<std::ptrdiff_t>(count),
                           [&](std::int64_t a) { return a == months.front(); });
    };
    // An empty schedule also lands here and is told from the plan's own fields. This test must
    // come first, because the code below reads front() and back().
    if (months.empty() || allEqualFirst(months.size())) {
        monthly = formatMoney(plan.firstInstallment) + QStringLiteral(" كل شهر لمدة ") +
                  countText(plan.months) + QStringLiteral(" شهر");
    } else if (months.size() >= 3 && allEqualFirst(months.size() - 1)) {
        monthly = formatMoney(months.front()) + QStringLiteral(" كل شهر لمدة ") +
                  countText(std::int64_t(months.size() - 1)) +
                  QStringLiteral(" شهر، والقسط الأخير ") + formatMoney(months.back());
    } else {
        std::int64_t total = 0;
        // Added through safemath rather than a plain +, as signed overflow is undefined in C++.
        for (const std::int64_t a : months) total = safemath::add(total, a);
        monthly = formatMoney(total) + QStringLiteral(" على ") +
                  countText(std::int64_t(months.size())) + QStringLiteral(" شهر");
    }
    return customerName + QStringLiteral(" هياخد ") + deviceName + QStringLiteral("\nدفع مقدم ") +
           formatMoney(plan.downPayment) + QStringLiteral("\nوهيدفع ") + monthly;
}

double calculatorInterestValue(const CalculatorInputs& in) {
    if (in.interestMode == InterestMode::fixedAmount)
        return static_cast<double>(moneyOrZero(in.fixedText));
    return typedInterest(in.rateText);
}

PlanInput calculatorPlanInput(const CalculatorInputs& in) {
    PlanInput p;
    p.cost = moneyOrZero(in.priceText);
    p.marginType = MarginType::amount;
    // The typed price already is the selling price, so it goes in as the cost with no margin on
    // top.
    p.marginValue = 0;
    p.downPayment = moneyOrZero(in.downText);
    p.months = in.months;
    p.interestMode = in.interestMode;
    p.interestValue = calculatorInterestValue(in);
    p.roundingUnit = in.roundingUnit;
    return p;
}

QList<int> calculatorMonthOptions(std::int64_t current) {
    QList<int> options{3, 6, 9, 12, 18, 24, 36};
    // The current count must be among the options to be shown as selected: 10 is added and sorted
    // in between 9 and 12.
    if (!options.contains(int(current))) {
        options << int(current);
        std::sort(options.begin(), options.end());
    }
    return options;
}

CalculatorSuggestionText calculatorSuggestionText(const RoundingSuggestion& s,
                                                  std::int64_t downPayment) {
    // The subtraction is turned round in each branch so that the amount shown isn't negative: from
    // 100000, a suggestion of 95000 reads as 5000 less and one of 105000 as 5000 more.
    const QString change =
        s.downPayment - downPayment < 1
            ? QStringLiteral("قلّل المقدم ") + formatMoney(downPayment - s.downPayment)
            : QStringLiteral("زوّد المقدم ") + formatMoney(s.downPayment - downPayment);
    const QString tail = s.lastInstallment == s.firstInstallment
                             ? QString()
                             : QStringLiteral("، والقسط الأخير ") + formatMoney(s.lastInstallment);
    return {QStringLiteral("القسط يبقى ") + formatMoney(s.firstInstallment),
            QStringLiteral("بمقدم ") + formatMoney(s.downPayment) + QStringLiteral(" — ") + change +
                tail};
}

// The chosen and last texts are filled in every case; showsChosen and showsLast tell whether they
// apply.
CalculatorCardText calculatorCardText(const PlanResult& p, std::int64_t chosenMonths) {
    CalculatorCardText text;
    text.months = QStringLiteral("لمدة ") + countText(p.months) + QStringLiteral(" شهر");
    text.chosen =
        QStringLiteral("بدل ") + countText(chosenMonths) + QStringLiteral(" شهر — القسط المخصص");
    // A custom plan can end with another count than the one chosen, such as 10 months instead of
    // 12.
    text.showsChosen = p.months != chosenMonths;
    text.last = QStringLiteral("والأخير ") + formatMoney(p.lastInstallment);
    text.showsLast = lastDiffersFromFirst(p);
    return text;
}

QString calculatorShareText(const PlanResult& p, const QDateTime& today) {
    QStringList lines;
    lines << QStringLiteral("سعر الجهاز: ") + formatMoney(p.cashPrice);
    // Left out when nothing is paid up front, as the last installment is below when it equals the
    // others.
    if (p.downPayment > 0) lines << QStringLiteral("المقدم: ") + formatMoney(p.downPayment);
    lines << QStringLiteral("القسط الشهري: ") + formatMoney(p.firstInstallment);
    lines << QStringLiteral("عدد الأقساط: ") + countText(p.months) + QStringLiteral(" شهر");
    if (lastDiffersFromFirst(p))
        lines << QStringLiteral("القسط الأخير: ") + formatMoney(p.lastInstallment);
    // The calculator has no sale date, so the first installment is counted one month from today.
    lines << QStringLiteral("أول قسط: ") + formatDateArabic(addMonths(today, 1));
    lines << QStringLiteral("الإجمالي: ") + formatMoney(p.totalPaid);
    return lines.join(u'\n');
}
