#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

#include "customers/CustomerList.h"
#include "kit/LongList.h"
#include "shell/Providers.h"

class AppScope;
class CustomersListView;
class QLineEdit;
class QPushButton;

// The rows of the customers table: one per entry, in the order given. Each row shows the
// collect button (when the column is shown), the name and phone, the monthly total, the next due
// day, then the status and note lines.
class CustomerListModel : public LongListRows<CustomerListEntry> {
  public:
    enum Role {
        nameRole = Qt::UserRole + 1,
        amountTextRole,
        dateTextRole,
        statusTextRole,       // the line under the cells, or empty
        noteTextRole,         // the note line, or empty
        collectContractRole,  // the contract the collect button opens, or invalid
    };
    explicit CustomerListModel(bool collectColumn = false, QObject* parent = nullptr);
    // The rows share their entries with the provider: nothing is copied but the positions.
    void setRows(CustomerListRows rows, const QDateTime& today);
    const CustomerListEntry& entryAt(int row) const { return rowAt(row); }
    const QDateTime& today() const { return *today_; }
    // The collect button's circle in a row's rectangle (right to left: at the right edge).
    static QRect collectRect(const QRect& row, Qt::LayoutDirection direction);
    static constexpr int collectWidth = 56;

  private:
    CustomerListModel(bool collectColumn, std::shared_ptr<QDateTime> today, QObject* parent);
    std::shared_ptr<QDateTime> today_;
};

// "العملاء": the search over name, phones and national id, the order and note-filter pills,
// and the table of customerListProvider for the typed text and the options.
class CustomersScreen : public QWidget {
  public:
    explicit CustomersScreen(AppScope& scope, QWidget* parent = nullptr);

    QCoro::Task<void> chooseSort();
    QCoro::Task<void> chooseFilter();

  private:
    friend class CustomersListView;
    void refreshOptionsBar();
    AppScope& scope_;
    QLineEdit* search_;
    QPushButton* sortPill_;
    QPushButton* filterPill_;
    CustomersListView* list_;
};

// The choice sheets of the list's options; none when dismissed.
QCoro::Task<std::optional<NoteFilter>> pickNoteFilter(QWidget* context, NoteFilter current);
QCoro::Task<std::optional<CustomerSort>> pickCustomerSort(QWidget* context, CustomerSort current);
