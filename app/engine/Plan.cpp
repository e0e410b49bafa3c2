/*
 * Turns the typed terms of an installment sale into prices, interest, a schedule and messages.
 * computePlan is the core and keeps no state; downPaymentSuggestions runs it repeatedly with other
 * down payments and keeps those whose installments come out rounder. The remaining functions work
 * back from a wanted installment to a rate, or format rates and numbers as text.
 */
#include "engine/Plan.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

#include "engine/Calendar.h"
#include "engine/SafeMath.h"
#include "shell/MoneyText.h"

namespace {

// percentOfAmount held to the int64 range; a non-finite percent or product counts as 0.
std::int64_t planPercent(std::int64_t amount, double percent) {
    return safemath::roundSaturated(static_cast<double>(amount) * safemath::finiteOrZero(percent) /
                                    100.0);
}

bool isWhole(double x) {
    return std::isfinite(x) && x == std::trunc(x);
}

}  // namespace

// Each figure builds on the ones before it, and an error does not stop the run. With cost 100,000,
// margin 20 percent, down payment 20,000 and 10 percent total interest: cashPrice 120,000,
// financed 100,000, interestAmount 10,000, totalDeferred 110,000, totalPaid 130,000, profit
// 30,000.
PlanResult computePlan(const PlanInput& in) {
    PlanResult r;
    r.cost = std::max<std::int64_t>(in.cost, 0);
    if (in.cost < 1) r.errors << QStringLiteral("اكتب سعر الجهاز من محل الجملة");

    r.margin = in.marginType == MarginType::amount
                   ? safemath::roundSaturated(safemath::finiteOrZero(in.marginValue))
                   : planPercent(r.cost, in.marginValue);
    if (r.margin < 0) r.errors << QStringLiteral("مكسبك مينفعش يكون بالسالب");

    r.downPayment = std::max<std::int64_t>(in.downPayment, 0);
    if (in.downPayment < 0) r.errors << QStringLiteral("المقدم مينفعش يكون بالسالب");

    r.cashPrice = safemath::add(r.cost, r.margin);
    if (r.cashPrice >= 1 && r.downPayment > r.cashPrice)
        r.errors << QStringLiteral("المقدم أكبر من سعر الجهاز");

    // std::clamp needs its upper bound at or above the lower one, so a cashPrice below 1, possible
    // with a negative margin, takes the 0 branch instead.
    r.financed = r.cashPrice >= 1 ? std::clamp<std::int64_t>(
                                        safemath::sub(r.cashPrice, r.downPayment), 0, r.cashPrice)
                                  : 0;

    r.months = in.months;
    // A month count beyond any schedule the program can hold is as unusable as none.
    const bool monthsValid = in.months >= 1 && in.months <= kMaxScheduleMonths;
    if (!monthsValid) r.errors << QStringLiteral("حدد عدد الشهور");

    switch (in.interestMode) {
        case InterestMode::fixedAmount:
            r.interestAmount = safemath::roundSaturated(safemath::finiteOrZero(in.interestValue));
            break;
        case InterestMode::monthlyPercent:
            // The monthly rate is multiplied by the months without compounding: 2 percent over 10
            // months is 20 percent of financed. A negative month count is taken as 0, so it cannot
            // flip the sign of the interest.
            r.interestAmount = planPercent(
                r.financed, safemath::finiteOrZero(in.interestValue) *
                                static_cast<double>(std::max<std::int64_t>(in.months, 0)));
            break;
        case InterestMode::totalPercent:
            r.interestAmount = planPercent(r.financed, in.interestValue);
            break;
    }
    if (r.interestAmount < 0) r.errors << QStringLiteral("النسبة مينفعش تكون بالسالب");

    r.totalDeferred = safemath::add(r.financed, r.interestAmount);
    // Splitting waits for a valid month count and something to pay; otherwise schedule stays empty
    // and both installments stay 0.
    if (monthsValid && r.totalDeferred >= 1)
        r.schedule = splitAmount(r.totalDeferred, in.months, in.roundingUnit);
    if (!r.schedule.empty()) {
        r.firstInstallment = r.schedule.front();
        r.lastInstallment = r.schedule.back();
    }

    if (r.financed == 0 && r.cashPrice >= 1 && r.downPayment >= r.cashPrice)
        r.warnings << QStringLiteral("العميل دفع السعر كامل — مفيش أقساط على العقد ده");

    r.totalPaid = safemath::add(r.downPayment, r.totalDeferred);
    if (in.cost >= 1) {
        if (r.totalPaid < in.cost)
            r.warnings << QStringLiteral("انتبه: العقد ده بخسارة");
        else if (r.totalPaid == in.cost)
            r.warnings << QStringLiteral("انتبه: العقد ده مفيش فيه مكسب");
    }
    if (r.downPayment == 0 && r.cashPrice >= 1)
        r.warnings << QStringLiteral("من غير مقدم — كل المبلغ على أقساط");
    if (in.months > 36)
        r.warnings << QStringLiteral("مدة طويلة جدًا (") + countText(in.months) +
                          QStringLiteral(" شهر)");

    r.profit = safemath::sub(r.totalPaid, r.cost);
    return r;
}

bool lastDiffersFromFirst(const PlanResult& plan) {
    return !plan.schedule.empty() && plan.lastInstallment != plan.firstInstallment;
}

std::vector<RoundingSuggestion> downPaymentSuggestions(const PlanInput& input) {
    constexpr std::int64_t kRound = 1000;     // ten pounds
    constexpr std::int64_t kReach = 100'000;  // a thousand pounds either way
    const PlanResult r = computePlan(input);
    if (!r.errors.isEmpty() || r.firstInstallment <= 0 || input.months <= 0) return {};
    // Nothing to improve when the first installment is already a multiple of kRound and the last
    // one equals it.
    if (r.firstInstallment % kRound == 0 && !lastDiffersFromFirst(r)) return {};

    const std::int64_t down = input.downPayment;  // >= 0: a negative one is an error above
    auto accept = [&](std::int64_t c) -> std::optional<RoundingSuggestion> {
        // At cashPrice or above nothing would be left to finance.
        if (c < 0 || c == down || c >= r.cashPrice) return std::nullopt;
        const PlanResult p = computePlan(input.withDownPayment(c));
        if (!p.errors.isEmpty()) return std::nullopt;
        const std::int64_t f = p.firstInstallment;
        if (f <= 0 || f % kRound != 0) return std::nullopt;
        // An unchanged first installment is worth offering only when the last one now matches it
        // too.
        if (f == r.firstInstallment && p.lastInstallment != p.firstInstallment) return std::nullopt;
        return RoundingSuggestion{c, f, p.lastInstallment};
    };
    auto search = [&](bool upwards, std::int64_t step) -> std::optional<RoundingSuggestion> {
        // Candidates are wide so stepping past the ends of int64 cannot overflow.
        __int128 c = static_cast<__int128>(down / step) * step;
        if (upwards) {
            // c starts at down cut to a multiple of step: for 12,340 and step 1000 it is 12,000,
            // so the upward search begins at 13,000 and the downward one at 12,000.
            c += step;
        } else if (c == down) {
            // An exact multiple is the typed value itself, so the downward search starts one step
            // lower.
            c -= step;
        }
        while (true) {
            if (c < 0) return std::nullopt;
            const __int128 distance = c > down ? c - down : down - c;
            if (distance > kReach) return std::nullopt;
            if (upwards && c >= r.cashPrice) return std::nullopt;
            if (auto s = accept(static_cast<std::int64_t>(c))) return s;
            c += upwards ? step : -step;
        }
    };

    std::vector<RoundingSuggestion> out;
    auto larger = search(true, 1000);
    // The step of 100 can try ten times as many plans, so it runs only when the step of 1000 finds
    // nothing within kReach.
    if (!larger) larger = search(true, 100);
    auto smaller = search(false, 1000);
    if (!smaller) smaller = search(false, 100);
    if (larger) out.push_back(*larger);
    if (smaller) out.push_back(*smaller);
    return out;
}

std::optional<double> impliedInterestRate(std::int64_t cashPrice, std::int64_t downPayment,
                                          std::int64_t months, std::int64_t wanted) {
    if (months <= 0 || wanted <= 0 || cashPrice <= 0) return std::nullopt;
    const __int128 financed = static_cast<__int128>(cashPrice) - downPayment;
    const __int128 total = static_cast<__int128>(wanted) * months;
    // A total below financed would mean a negative rate; an equal one gives 0. With cashPrice
    // 120,000, downPayment 20,000 and 10 months of 12,000, total is 120,000 and the result 20.
    if (financed <= 0 || total < financed) return std::nullopt;
    return static_cast<double>(total - financed) / static_cast<double>(financed) * 100.0;
}

QString interestLabel(InterestMode mode, double rate) {
    const QString rateText = QString::number(rate, 'f', isWhole(rate) ? 0 : 1);
    switch (mode) {
        case InterestMode::fixedAmount:
            return QStringLiteral("فايدة التقسيط");
        case InterestMode::monthlyPercent:
            return QStringLiteral("فايدة التقسيط ") + rateText + QStringLiteral("% شهريًا");
        case InterestMode::totalPercent:
            break;
    }
    return QStringLiteral("فايدة التقسيط ") + rateText + QStringLiteral("%");
}

QString decimalText(double x) {
    if (isWhole(x)) return QString::number(x, 'f', 0);
    QString s = QString::number(x, 'f', 6);
    if (!std::isfinite(x)) return s;
    while (s.endsWith(QLatin1Char('0'))) s.chop(1);
    // The point stops the loop above from eating zeros of the whole part: 10.0000001 prints as
    // 10.000000, shrinks to "10." and ends as 10.
    if (s.endsWith(QLatin1Char('.'))) s.chop(1);
    return s;
}

QString wholeOrPlainText(double x) {
    // The 'f' format keeps large whole numbers in plain digits, where 'g' can switch to an
    // exponent.
    if (std::isfinite(x) && std::fmod(x, 1.0) == 0.0) return QString::number(x, 'f', 0);
    return QString::number(x, 'g', QLocale::FloatingPointShortest);
}
