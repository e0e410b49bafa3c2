/*
 * Reads what is typed in the interest sheet into a value and turns stored values back into text.
 * Percentages pass through typedInterest; fixed amounts pass through parseMoneyInput and are
 * piasters carried in a double, so they are rounded back to whole numbers before being shown.
 * Nothing is kept between calls.
 */
#include "sales/InterestChoice.h"

#include <cmath>

#include "engine/Plan.h"
#include "shell/MoneyText.h"

namespace {

// Goes through decimal text and back, so 10 / 3 becomes 3.3333.
double roundedTo4(double x) {
    return QString::number(x, 'f', 4).toDouble();
}

}  // namespace

QString interestChoiceText(InterestMode mode, double value) {
    switch (mode) {
        case InterestMode::fixedAmount:
            return formatMoney(static_cast<std::int64_t>(std::llround(value)));
        case InterestMode::monthlyPercent:
            return wholeOrPlainText(value) + QStringLiteral("% شهري");
        case InterestMode::totalPercent:
            break;
    }
    return wholeOrPlainText(value) + QStringLiteral("%");
}

QString interestFieldText(InterestMode mode, double value) {
    if (mode != InterestMode::fixedAmount) return wholeOrPlainText(value);
    // The amount exactly, so that "تمام" without a change keeps every piaster.
    const auto piasters = static_cast<std::int64_t>(std::llround(value));
    return piasters > 0 ? plainAmountText(piasters) : QString();
}

double typedInterest(const QString& text) {
    bool ok = false;
    const double v = normalizeDigits(text.trimmed()).toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0;
}

// 24 over 12 months becomes 2 monthly, and 2 becomes 24 again. Rounding can make the way back
// inexact: 10 over 3 months gives 3.3333, which returns as 9.9999.
QString switchedInterestText(InterestMode from, InterestMode to, const QString& text,
                             std::int64_t months) {
    if (from == to) return text;
    if (from == InterestMode::fixedAmount || to == InterestMode::fixedAmount) return QString();
    const double m = static_cast<double>(months < 1 ? 1 : months);
    const double v = typedInterest(text);
    return wholeOrPlainText(roundedTo4(to == InterestMode::monthlyPercent ? v / m : v * m));
}

InterestChoice interestChoiceOf(InterestMode mode, const QString& text) {
    if (mode == InterestMode::fixedAmount)
        return {mode, static_cast<double>(parseMoneyInput(text.trimmed()).value_or(0))};
    const double v = typedInterest(text);
    return {mode, v < 0 ? 0.0 : v};
}

// The negated test covers zero, negative and unreadable text alike. With 2 typed and 12 months the
// line speaks of 24%.
QString monthlyInterestExplanation(const QString& text, std::int64_t months) {
    const double v = typedInterest(text);
    if (!(v > 0)) return QString();
    const double m = static_cast<double>(months < 1 ? 1 : months);
    return QStringLiteral("يعني ") + wholeOrPlainText(roundedTo4(v * m)) +
           QStringLiteral("% على المبلغ كله لمدة ") + countText(months) + QStringLiteral(" شهر");
}

QList<InterestPreset> interestPresets(InterestMode mode) {
    if (mode == InterestMode::fixedAmount) return {};
    const QList<int> values = mode == InterestMode::monthlyPercent
                                  ? QList<int>{0, 1, 2, 3, 4, 5}
                                  : QList<int>{0, 10, 15, 20, 25, 30};
    QList<InterestPreset> out;
    for (int n : values)
        out << InterestPreset{
            n, n == 0 ? QStringLiteral("بدون") : QString::number(n) + QStringLiteral("%")};
    return out;
}
