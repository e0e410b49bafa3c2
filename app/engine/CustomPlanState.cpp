/*
 * Turns what is typed in the custom plan card into numbers, fills its fields from the computed
 * plan and words the Arabic texts around it. The typed texts in CustomPlanState are what counts:
 * they are parsed again when piasters are needed, both for customPlanInputs and for the per-month
 * difference. The actions change the state in place, while the text functions only read their
 * arguments.
 */
#include "engine/CustomPlanState.h"

#include "shell/MoneyText.h"

namespace {

std::int64_t piastersOf(const QString& text) {
    return parseMoneyInput(text).value_or(0);
}

QString months(std::int64_t n) {
    return QString::number(n);
}

}  // namespace

CustomPlanInputs customPlanInputs(const CustomPlanState& s) {
    CustomPlanInputs in;
    in.enabled = s.enabled;
    in.mode = s.mode;
    in.fixedAmount = piastersOf(s.fixedAmountText);
    in.firstAmount = piastersOf(s.firstAmountText);
    in.monthsAfterFirst = s.monthsAfterFirst;
    in.mergeRemainder = s.mergeRemainder;
    for (const QString& t : s.monthTexts) in.monthAmounts.push_back(piastersOf(t));
    return in;
}

void switchCustomPlan(CustomPlanState& s, bool on, const PlanResult& plan) {
    s.enabled = on;
    // Only a blank field is filled, so an amount typed earlier survives switching off and on
    // again. Spaces alone count as blank.
    if (on && s.fixedAmountText.trimmed().isEmpty())
        s.fixedAmountText = wholePounds(plan.firstInstallment);
}

void chooseCustomPlanMode(CustomPlanState& s, CustomPlanMode mode, const PlanResult& plan) {
    // Choosing the current mode again must not reach the refill below, which would discard the
    // month amounts typed so far.
    if (mode == s.mode) return;
    s.mode = mode;
    if (mode == CustomPlanMode::perMonth) {
        // The month texts are rebuilt on each change into this mode, one per month of the computed
        // schedule, whatever they held before.
        s.monthTexts.clear();
        for (std::int64_t a : plan.schedule) s.monthTexts << wholePounds(a);
    } else if (mode == CustomPlanMode::firstDifferent) {
        // The first month is not counted here: a 12-month plan gives 11, and a plan of 0 or 1
        // months gives 1. A count already set is kept.
        if (s.monthsAfterFirst == 0) s.monthsAfterFirst = plan.months < 2 ? 1 : plan.months - 1;
        if (s.firstAmountText.trimmed().isEmpty())
            s.firstAmountText = wholePounds(plan.firstInstallment);
    }
}

std::int64_t perMonthDifference(const CustomPlanState& s, const PlanResult& plan) {
    std::int64_t sum = 0;
    for (const QString& t : s.monthTexts) sum += piastersOf(t);
    return plan.totalDeferred - sum;
}

bool putDifferenceOnLastMonth(CustomPlanState& s, const PlanResult& plan) {
    if (s.monthTexts.isEmpty()) return false;
    // The difference already counts the last month's present amount, so adding the two gives what
    // the other months leave over. With a total of 100000 and three months of 30000, the last
    // becomes 30000 + 10000 = 40000.
    const std::int64_t last = piastersOf(s.monthTexts.back()) + perMonthDifference(s, plan);
    if (last <= 0) return false;
    // The exact piasters: whole pounds would leave the remainder undistributed again.
    s.monthTexts.back() = plainAmountText(last);
    return true;
}

QString customPlanSwitchSubtitle(const PlanResult& plan, std::int64_t done) {
    if (plan.firstInstallment <= 0) return QStringLiteral("اكتب الأرقام الأول");
    const QString head = QStringLiteral("المحسوب دلوقتي ") + formatMoney(plan.firstInstallment) +
                         QStringLiteral(" على ") + months(plan.months);
    if (done < 1) return head + QStringLiteral(" شهر");
    // The months are numbered within the whole contract: with 3 done and 5 in the plan, the range
    // runs from 4 to 8.
    return head + QStringLiteral(" شهور فاضلة (من الشهر ") + months(done + 1) +
           QStringLiteral(" لـ ") + months(done + plan.months) + QStringLiteral(")");
}

QString customPlanHint(CustomPlanMode mode) {
    switch (mode) {
        case CustomPlanMode::perMonth:
            return QStringLiteral(
                "وزّع المبلغ على الشهور — لازم المجموع يطابق اللي على العميل بالظبط.");
        case CustomPlanMode::firstDifferent:
            return QStringLiteral(
                "اكتب أول قسط وعدد الشهور اللي بعده. لازم أول قسط يكون أقل من "
                "إجمالي الباقي على العميل.");
        case CustomPlanMode::fixed:
            break;
    }
    return QStringLiteral("اكتب القسط اللي العميل قادر عليه.");
}

QString perMonthDifferenceText(std::int64_t d) {
    if (d < 0)
        return QStringLiteral("وزّعت ") + formatMoney(-d) +
               QStringLiteral(" زيادة عن اللي على العميل");
    if (d > 0) return QStringLiteral("لسه فاضل ") + formatMoney(d) + QStringLiteral(" متوزعوش");
    return QStringLiteral("تمام — المجموع مظبوط.");
}

QStringList customPlanSummaryLines(const CustomPlanResult& c, const PlanResult& p,
                                   std::int64_t done) {
    QStringList lines;
    const QString word = done < 1 ? QStringLiteral("شهر") : QStringLiteral("شهور فاضلة");
    if (done < 1)
        lines << QStringLiteral("هيخلص في ") + months(c.months) + QStringLiteral(" شهر");
    else
        lines << QStringLiteral("هيخلص في ") + months(c.months) +
                     QStringLiteral(" شهر فاضلين — العقد ") + months(c.months + done) +
                     QStringLiteral(" شهر");
    // Equal lengths add no comparison line.
    if (c.months < p.months)
        lines << QStringLiteral("أقصر بـ ") + months(c.monthsSaved) + QStringLiteral(" شهر عن ") +
                     months(p.months) + QStringLiteral(" ") + word;
    else if (p.months < c.months)
        lines << QStringLiteral("أطول من ") + months(p.months) + QStringLiteral(" ") + word +
                     QStringLiteral(" — القسط أقل من المحسوب");
    lines << QStringLiteral("إجمالي العقد زي ما هو: ") + formatMoney(p.totalPaid);
    // The count leaves out the last month, which is named with its own amount.
    if (!c.amounts.empty() && c.lastInstallment != c.installmentAmount)
        lines << months(c.months - 1) + QStringLiteral(" قسط بـ ") +
                     formatMoney(c.installmentAmount) + QStringLiteral("، وآخر قسط ") +
                     formatMoney(c.lastInstallment);
    return lines;
}
