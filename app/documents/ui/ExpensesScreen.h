#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "data/Rows.h"
#include "documents/Expenses.h"
#include "kit/OutputAction.h"
#include "kit/ProviderView.h"
#include "kit/WriteAction.h"

class AppScope;
class LongListView;
class MoneyField;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class ChoiceTile;

// The expenses of the period shared with the profit report: the period's total, one painted row
// per expense (newest date first), each opening its edit sheet; the export of the list.
class ExpensesView : public ProviderView {
  public:
    explicit ExpensesView(AppScope& scope, QWidget* parent = nullptr);
    // The period on screen and its rows as last read (none while the first read runs).
    DateRange range() const { return range_; }
    PeriodExpenses shownExpenses() const { return shown_; }
    LongListView* list() const { return list_; }

    // Output::pdf shares the PDF, any other output writes the CSV.
    QCoro::Task<> exportExpensesReport(Output output);
    QCoro::Task<> exportExpensesCsv(PeriodExpenses expenses, DateRange range);
    QCoro::Task<> shareExpensesPdf(PeriodExpenses expenses, DateRange range);

  protected:
    ViewState state() override;
    void buildLoading(QVBoxLayout* column) override;
    void buildData(QVBoxLayout* column) override;

  private:
    // Follows the period provider to the entry of its range.
    void followPeriod();
    QWidget* buildSummary(std::int64_t total);

    QPointer<AppScope> scope_;
    DateRange range_;
    std::shared_ptr<FutureProvider<PeriodExpenses>> expenses_;
    std::vector<std::shared_ptr<FutureProvider<PeriodExpenses>>> kept_;
    PeriodExpenses shown_;
    QPointer<LongListView> list_;
};

// The screen "المصاريف": the app bar with the export menu, the list and the floating
// "مصروف جديد".
class ExpensesScreen : public QWidget {
  public:
    explicit ExpensesScreen(AppScope& scope, QWidget* parent = nullptr);
    ExpensesView* view() const { return view_; }
    QPushButton* addButton() const { return add_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void placeAddButton();

    AppScope& scope_;
    ExpensesView* view_;
    QPushButton* add_;
};

// The sheet of one expense: the category chips, the amount, the note and the day, and its save.
// The add sheet starts empty; the edit sheet starts from a stored expense and adds the deletion.
// Each closes with true once its write went through.
class ExpenseSheet : public QWidget {
  public:
    // The chosen category and the typed texts as they stand.
    QString category() const { return category_; }
    QDateTime date() const { return date_; }
    // The typed amount in piasters, 0 when it reads as nothing.
    std::int64_t amount() const;
    bool isSaving() const { return saving_; }

    // Opens the calendar and takes the picked day.
    QCoro::Task<> pickExpenseDate();
    void chooseCategory(const QString& name);

  protected:
    ExpenseSheet(AppScope& scope, const QString& title, const QString& category,
                 const QString& amountText, const QString& note, const QDateTime& date,
                 bool focusAmount, QWidget* parent);
    // The save button's label for an amount above 0.
    virtual QString saveLabel(std::int64_t amount) const = 0;
    virtual void save() = 0;
    // Below the save button (the edit sheet's deletion).
    QVBoxLayout* column() const { return column_; }
    // Redraws the parts that follow the state: chips, date, button.
    virtual void refresh();
    // The write's common parts: scope, view, busy flag, the right at the press, no hand-over
    // question (an expense is not part of the work handed over).
    WriteAction writeAction(const QString& errorPrefix);

    AppScope& scope_;
    bool saving_ = false;
    bool done_ = false;
    QString note() const;

  private:
    void refreshChips();

    QString category_;
    QDateTime date_;
    QVBoxLayout* column_;
    QWidget* chips_;
    MoneyField* amount_;
    QLineEdit* note_;
    QPushButton* dateButton_;
    QPushButton* save_;
    QWidget* spinner_;
};

class AddExpenseSheet : public ExpenseSheet {
  public:
    explicit AddExpenseSheet(AppScope& scope, QWidget* parent = nullptr);
    QCoro::Task<> saveNewExpense();

  protected:
    QString saveLabel(std::int64_t amount) const override;
    void save() override { saveNewExpense(); }
};

class ExpenseEditSheet : public ExpenseSheet {
  public:
    ExpenseEditSheet(AppScope& scope, const Expense& expense, QWidget* parent = nullptr);
    QCoro::Task<> saveExpenseChange();
    QCoro::Task<> removeExpense();

  protected:
    QString saveLabel(std::int64_t amount) const override;
    void save() override { saveExpenseChange(); }
    void refresh() override;

  private:
    Expense expense_;
    QPushButton* remove_ = nullptr;
};

// Opens the add sheet, or the edit sheet of the expense, over the screen of context.
QCoro::Task<> openAddExpenseSheet(AppScope& scope, QWidget* context);
QCoro::Task<> openExpenseEditSheet(AppScope& scope, QWidget* context, Expense expense);
