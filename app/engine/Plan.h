#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

#include "data/Enums.h"

// The terms of an installment sale as typed.
struct PlanInput {
    std::int64_t cost = 0;  // wholesale cost, piasters
    MarginType marginType = MarginType::percent;
    double marginValue = 0;  // percent of the cost, or piasters
    std::int64_t downPayment = 0;
    std::int64_t months = 0;
    InterestMode interestMode = InterestMode::totalPercent;
    double interestValue = 0;  // percent (whole term or per month), or piasters
    std::int64_t roundingUnit = 1;

    PlanInput withDownPayment(std::int64_t d) const {
        PlanInput copy = *this;
        copy.downPayment = d;
        return copy;
    }
};

// Every figure of a contract computed from its terms, with the lines shown under the form.
struct PlanResult {
    std::int64_t cost = 0;
    std::int64_t margin = 0;
    std::int64_t cashPrice = 0;
    std::int64_t downPayment = 0;
    std::int64_t financed = 0;
    std::int64_t interestAmount = 0;
    std::int64_t totalDeferred = 0;
    std::int64_t months = 0;
    std::int64_t firstInstallment = 0;
    std::int64_t lastInstallment = 0;
    std::vector<std::int64_t> schedule;
    std::int64_t totalPaid = 0;
    std::int64_t profit = 0;
    QStringList errors;    // the plan is accepted only when empty
    QStringList warnings;  // shown, not blocking
};

// Another down payment and the installments it would give.
struct RoundingSuggestion {
    std::int64_t downPayment = 0;
    std::int64_t firstInstallment = 0;
    std::int64_t lastInstallment = 0;
    bool operator==(const RoundingSuggestion&) const = default;
};

// Never fails: invalid input shows in errors, and every figure is still filled. A real that is
// not finite counts as 0; figures beyond the int64 range are held at its ends; a month count
// above kMaxScheduleMonths is refused like a missing one.
PlanResult computePlan(const PlanInput& input);

// Down payments near the typed one that make the first installment a multiple of ten pounds;
// at most two, the larger first.
std::vector<RoundingSuggestion> downPaymentSuggestions(const PlanInput& input);

// The whole-term interest rate in percent that a wanted installment implies, or none.
std::optional<double> impliedInterestRate(std::int64_t cashPrice, std::int64_t downPayment,
                                          std::int64_t months, std::int64_t wanted);

// The caption of the interest line.
QString interestLabel(InterestMode mode, double rate);

// x without decimals when whole, else with up to six decimals, trailing zeros dropped.
QString decimalText(double x);

// x without decimals when whole, else the shortest text that reads back as the same double.
QString wholeOrPlainText(double x);

// The schedule is not empty and its last installment differs from its first.
bool lastDiffersFromFirst(const PlanResult& plan);
