#pragma once

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

#include "data/Companions.h"
#include "engine/CustomPlan.h"
#include "engine/Plan.h"
#include "sales/CreateSale.h"

class AppDatabase;
class Db;

// The sale screens' rules that sit under their widgets: the new customer, the one transaction
// of a sale, the wizard's figures and its step rule, and the calculator's figures.

// What the new-customer form holds, as typed.
struct NewCustomerFields {
    QString name;
    QString phone;
    QString guarantorName;
    QString guarantorPhone;
    QString note;
};

// The row of a new customer: the trimmed name and phone (which may be empty), the trimmed note,
// guarantor name and guarantor phone or NULL; every other column by its default.
CustomersCompanion newCustomerCompanion(const NewCustomerFields& fields);

// Inserts the customer and answers the new id.
std::int64_t insertCustomer(Db& db, const CustomersCompanion& customer);

// Everything one sale writes: the customer (an existing one, or a new one inserted with the
// sale) and the terms createSale records.
struct SaleRequest {
    std::optional<std::int64_t> customerId;  // none: newCustomer is inserted
    NewCustomerFields newCustomer;
    QString deviceName;
    QString deviceSerial;
    std::int64_t dueDay = 1;
    PlanInput planInput;
    PlanResult plan;
    QDateTime saleDate;
    SaleOptions options;
};

struct RecordedSale {
    std::int64_t customerId = 0;
    std::int64_t contractId = 0;
    bool operator==(const RecordedSale&) const = default;
};

// The customer and the sale in one transaction: a failure leaves neither behind.
RecordedSale recordSale(Db& db, const QString& userName, const SaleRequest& request);
QFuture<RecordedSale> recordSale(AppDatabase& database, const QString& userName,
                                 const SaleRequest& request);

// The plan with a custom division in place of its months, first and last installment and
// schedule; every other figure stays.
PlanResult withCustomPlan(PlanResult plan, const std::optional<CustomPlanResult>& custom);

// The wizard's plan input: typed cost, fixed margin and down payment (0 when unreadable).
PlanInput wizardPlanInput(const QString& costText, const QString& marginText,
                          const QString& downText, std::int64_t months, InterestMode mode,
                          double interestValue, std::int64_t roundingUnit);

// What the wizard's next button needs on each step.
struct WizardStepFacts {
    bool customerPicked = false;
    bool newCustomerMode = false;
    QString customerName{};
    QString deviceName{};
    bool planHasErrors = false;
    bool customPlanOn = false;
    bool customPlanValid = false;
};
bool wizardCanGoNext(int step, const WizardStepFacts& facts);

// The first due date: the override, or a month after the sale date.
QDateTime wizardFirstDue(const QDateTime& saleDate, const std::optional<QDateTime>& override);

// The review's summary, three lines: who takes what, the down payment, and what he pays each
// month. A schedule of one amount reads "… كل شهر لمدة 10 شهر"; one of three months or more
// whose last month alone differs says that month apart ("… كل شهر لمدة 9 شهر، والقسط الأخير
// 180 ج"); any other schedule gives its total over its months.
QString wizardSummaryText(const QString& customerName, const QString& deviceName,
                          const PlanResult& plan);

// The quick calculator's figures.
struct CalculatorInputs {
    QString priceText;
    QString downText;
    std::int64_t months = 12;
    std::int64_t roundingUnit = 1000;
    InterestMode interestMode = InterestMode::totalPercent;
    QString rateText = QStringLiteral("20");
    QString fixedText;
};
double calculatorInterestValue(const CalculatorInputs& in);
PlanInput calculatorPlanInput(const CalculatorInputs& in);
// The month options: 3, 6, 9, 12, 18, 24, 36 and the current count, sorted.
QList<int> calculatorMonthOptions(std::int64_t current);
// The text copied or shared: price, down payment (when any), installment, months, last
// installment (when it differs), first due date and total, one a line.
QString calculatorShareText(const PlanResult& plan, const QDateTime& today);
// The texts of one down-payment suggestion of the calculator: the installment it gives, and the
// down payment with the change from the one typed (and the last installment when it differs).
struct CalculatorSuggestionText {
    QString title;
    QString detail;
};
CalculatorSuggestionText calculatorSuggestionText(const RoundingSuggestion& suggestion,
                                                  std::int64_t downPayment);
// The lines under the installment on the calculator's result card: the months, the months
// chosen when a custom plan changed them, and the last installment when it differs.
struct CalculatorCardText {
    QString months;
    QString chosen;
    bool showsChosen = false;
    QString last;
    bool showsLast = false;
};
CalculatorCardText calculatorCardText(const PlanResult& plan, std::int64_t chosenMonths);
