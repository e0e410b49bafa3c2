#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <vector>

#include "data/Rows.h"
#include "engine/ScheduleRow.h"
#include "shell/AppEnums.h"

class Db;

// A customer's grade from his payment record: defaulted contracts, how late he paid the months
// he closed, and what is overdue now. Nothing of it is stored.

// CustomerGrade (shell/AppEnums.h) in the order of worry: its index orders the grading list;
// its label is customerGradeLabel (engine/EnumLabels.h).
// The text shown for a customer without contracts in place of a grade.
QString newCustomerText();

struct CustomerScore {
    CustomerGrade grade = CustomerGrade::excellent;
    std::int64_t contractCount = 0;   // row lists given
    std::int64_t defaultedCount = 0;  // as passed in
    std::int64_t onTimeCount = 0;     // closed months paid on or before their due day
    std::int64_t lateCount = 0;       // closed months paid after it, and written-off months
    double averageDaysLate = 0.0;     // over the months of lateCount
    std::int64_t maxDaysLate = 0;     // over late, written-off and overdue months
    std::int64_t overdueAmount = 0;   // open balance of the months overdue on the reference day

    bool operator==(const CustomerScore&) const = default;
};

CustomerScore gradeCustomer(std::int64_t defaultedCount, const std::vector<Schedule>& rowLists,
                            const QDateTime& reference);

// The one-line reason under a grade.
QString scoreReason(const CustomerScore& score);

struct CustomerScoreEntry {
    Customer customer;
    std::int64_t remainingTotal = 0;  // installmentRemaining over every month of every contract
    CustomerScore score;

    bool operator==(const CustomerScoreEntry&) const = default;
};

// The grading list's order: customers with contracts first, then the most worrying grade,
// the larger overdue amount, the longer delay, and the name. Negative when a comes first.
int orderCustomerScores(const CustomerScoreEntry& a, const CustomerScoreEntry& b);

// The summary over the graded entries (contracts > 0): the customers of grade danger or risky
// and what they still owe.
struct GradeSummary {
    bool allGood = true;
    QString text;
};
GradeSummary gradeSummaryText(const std::vector<CustomerScoreEntry>& entries);

// Every customer not archived with his score as of reference, in the order above.
std::vector<CustomerScoreEntry> loadCustomerScores(Db& db, const QDateTime& reference);

// The statement texts of the grading list after the customers are read, for the benchmarks'
// bare side; neither binds a value. contracts answers every contract's id, customer and status;
// months every stored month's contract, due and paid dates, amounts, settled flag and amount
// written off, in the order they are stored (monthColumns: the columns it names, which the list
// folds in parts with Db::foldInParts).
namespace gradingStatements {
const QString& contracts();
const QString& monthColumns();
const QString& months();
}  // namespace gradingStatements
