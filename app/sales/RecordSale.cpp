#include "sales/RecordSale.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

#include "data/AppDatabase.h"
#include "data/CompanionForms.h"
#include "data/Db.h"
#include "data/Schema.h"
#include "engine/Calendar.h"
#include "shell/DateText.h"
#include "shell/Dates.h"
#include "shell/MoneyText.h"

namespace {

OptText trimmedOrNull(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    return t;
}

std::int64_t moneyOrZero(const QString& text) {
    return parseMoneyInput(text).value_or(0);
}

// x written with four decimals and read back.
double roundedTo4(double x) {
    return QString::number(x, 'f', 4).toDouble();
}

}  // namespace

CustomersCompanion newCustomerCompanion(const NewCustomerFields& fields) {
    CustomersCompanion c;
    c.name = fields.name.trimmed();
    c.phone1 = fields.phone.trimmed();
    c.guarantorName = trimmedOrNull(fields.guarantorName);
    c.guarantorPhone = trimmedOrNull(fields.guarantorPhone);
    c.notes = trimmedOrNull(fields.note);
    return c;
}

std::int64_t insertCustomer(Db& db, const CustomersCompanion& customer) {
    return db.insert(schema::customers(), columnValues(customer));
}

RecordedSale recordSale(Db& db, const QString& userName, const SaleRequest& r) {
    return db.transaction([&] {
        RecordedSale out;
        out.customerId =
            r.customerId ? *r.customerId : insertCustomer(db, newCustomerCompanion(r.newCustomer));
        out.contractId = createSale(db, userName, out.customerId, r.deviceName.trimmed(),
                                    trimmedOrNull(r.deviceSerial), r.dueDay, r.planInput, r.plan,
                                    r.saleDate, r.options);
        return out;
    });
}

QFuture<RecordedSale> recordSale(AppDatabase& database, const QString& userName,
                                 const SaleRequest& request) {
    return database.run([userName, request](Db& db) { return recordSale(db, userName, request); });
}

PlanResult withCustomPlan(PlanResult plan, const std::optional<CustomPlanResult>& custom) {
    if (!custom) return plan;
    plan.months = custom->months;
    plan.firstInstallment = custom->installmentAmount;
    plan.lastInstallment = custom->lastInstallment;
    plan.schedule = custom->amounts;
    return plan;
}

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

QDateTime wizardFirstDue(const QDateTime& saleDate, const std::optional<QDateTime>& override) {
    return override ? dateOnly(*override) : addMonths(saleDate, 1);
}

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

QString interestSheetStartText(InterestMode mode, double value) {
    if (mode != InterestMode::fixedAmount) return wholeOrPlainText(value);
    const auto piasters = static_cast<std::int64_t>(std::llround(value));
    // The amount exactly, so that confirming without a change keeps every piaster.
    return piasters > 0 ? plainAmountText(piasters) : QString();
}

double typedRate(const QString& text) {
    bool ok = false;
    const double v = normalizeDigits(text.trimmed()).toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

QString interestSheetSwitchedText(InterestMode from, InterestMode to, const QString& text,
                                  std::int64_t months) {
    if (from == to) return text;
    if (from == InterestMode::fixedAmount || to == InterestMode::fixedAmount) return QString();
    const double m = months < 1 ? 1.0 : static_cast<double>(months);
    const double v = typedRate(text);
    return wholeOrPlainText(roundedTo4(to == InterestMode::monthlyPercent ? v / m : v * m));
}

double interestSheetValue(InterestMode mode, const QString& text) {
    if (mode == InterestMode::fixedAmount)
        return static_cast<double>(parseMoneyInput(normalizeDigits(text.trimmed())).value_or(0));
    const double v = typedRate(text);
    return v < 0 ? 0.0 : v;
}

QString monthlyRateExplanation(double monthlyRate, std::int64_t months) {
    const double m = months < 1 ? 1.0 : static_cast<double>(months);
    return QStringLiteral("يعني ") + wholeOrPlainText(roundedTo4(monthlyRate * m)) +
           QStringLiteral("% على المبلغ كله لمدة ") + QString::number(months) +
           QStringLiteral(" شهر");
}

double calculatorInterestValue(const CalculatorInputs& in) {
    if (in.interestMode == InterestMode::fixedAmount)
        return static_cast<double>(moneyOrZero(in.fixedText));
    return typedRate(in.rateText);
}

PlanInput calculatorPlanInput(const CalculatorInputs& in) {
    PlanInput p;
    p.cost = moneyOrZero(in.priceText);
    p.marginType = MarginType::amount;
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
    if (!options.contains(int(current))) {
        options << int(current);
        std::sort(options.begin(), options.end());
    }
    return options;
}

QString calculatorShareText(const PlanResult& p, const QDateTime& today) {
    QStringList lines;
    lines << QStringLiteral("سعر الجهاز: ") + formatMoney(p.cashPrice);
    if (p.downPayment > 0) lines << QStringLiteral("المقدم: ") + formatMoney(p.downPayment);
    lines << QStringLiteral("القسط الشهري: ") + formatMoney(p.firstInstallment);
    lines << QStringLiteral("عدد الأقساط: ") + QString::number(p.months) + QStringLiteral(" شهر");
    if (lastDiffersFromFirst(p))
        lines << QStringLiteral("القسط الأخير: ") + formatMoney(p.lastInstallment);
    lines << QStringLiteral("أول قسط: ") + formatDateArabic(addMonths(today, 1));
    lines << QStringLiteral("الإجمالي: ") + formatMoney(p.totalPaid);
    return lines.join(u'\n');
}
