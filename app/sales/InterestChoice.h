#pragma once

#include <QList>
#include <QString>
#include <cstdint>

#include "data/Enums.h"

// What the interest sheet answers: how the interest is counted and its value (a percentage, or
// piasters for a fixed amount).
struct InterestChoice {
    InterestMode mode = InterestMode::totalPercent;
    double value = 0;
    bool operator==(const InterestChoice&) const = default;
};

// The short text by which the forms show a choice: an amount in pounds, or a percentage
// ("% شهري" when monthly).
QString interestChoiceText(InterestMode mode, double value);
// The value field's first text: the percentage, or a fixed amount exactly in pounds (empty for
// none).
QString interestFieldText(InterestMode mode, double value);
// The typed text read as a real (Arabic-Indic and Persian digits as their Western values), 0
// when it does not parse.
double typedInterest(const QString& text);
// The field's text after switching from one mode to another over months (held to at least 1):
// a percentage spread over the months or gathered from them (rounded to four decimals), and
// empty on any switch to or from a fixed amount.
QString switchedInterestText(InterestMode from, InterestMode to, const QString& text,
                             std::int64_t months);
// The choice "تمام" gives: a negative percentage becomes 0; a fixed amount is read as money
// (0 when it does not read).
InterestChoice interestChoiceOf(InterestMode mode, const QString& text);
// The line under a monthly percentage: the percentage over the whole term, or empty.
QString monthlyInterestExplanation(const QString& text, std::int64_t months);

// One quick value offered as a tile beside the interest field.
struct InterestPreset {
    int value = 0;
    QString label;  // "بدون" for none, otherwise the percentage with "%"
    bool operator==(const InterestPreset&) const = default;
};
// The quick values offered for a mode, in the order shown: none for a fixed amount.
QList<InterestPreset> interestPresets(InterestMode mode);
