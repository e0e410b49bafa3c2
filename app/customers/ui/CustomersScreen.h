#pragma once

#include <QAbstractListModel>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QWidget>
#include <memory>
#include <vector>

#include "customers/CustomerList.h"
#include "shell/Providers.h"

class AppScope;
class CustomersListView;
class QLineEdit;
class QListView;
class QPushButton;

// The rows of the customers table: one per entry, in the order given.
class CustomerListModel : public QAbstractListModel {
  public:
    enum Role {
        entryRole = Qt::UserRole + 1,  // const CustomerListEntry* as quintptr
        nameRole,
        amountTextRole,
        dateTextRole,
        statusTextRole,       // the line under the cells, or empty
        noteTextRole,         // the note line, or empty
        collectContractRole,  // the contract the collect button opens, or invalid
    };
    using QAbstractListModel::QAbstractListModel;
    // The rows share their entries with the provider: nothing is copied but the positions.
    void setRows(CustomerListRows rows, const QDateTime& today);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    const CustomerListEntry& entryAt(int row) const { return rows_.at(std::size_t(row)); }
    const QDateTime& today() const { return today_; }

  private:
    CustomerListRows rows_;
    QDateTime today_;
};

// Paints one customer row: the collect button (when shown), the name and phone, the monthly
// total, the next due day, then the status and note lines.
class CustomerRowDelegate : public QStyledItemDelegate {
  public:
    CustomerRowDelegate(bool collectColumn, QObject* parent)
        : QStyledItemDelegate(parent), collectColumn_(collectColumn) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The collect button's circle in a row's rectangle (right to left: at the right edge).
    static QRect collectRect(const QRect& row, Qt::LayoutDirection direction);
    static constexpr int collectWidth = 56;

  private:
    bool collectColumn_;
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
