#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include "data/Rows.h"

class AppScope;
class EmployeesListView;
class QPushButton;

// The manager's list of users: his own card, then one card per employee with its actions, and
// the button that adds an employee.
class EmployeesScreen : public QWidget {
  public:
    explicit EmployeesScreen(AppScope& scope, QWidget* parent = nullptr);

    // "موظف جديد": a manager without a PIN is first offered to set one (an employee cannot be
    // added before); then the editor opens and is awaited.
    QCoro::Task<void> addEmployee();
    QCoro::Task<void> resetPin(AppUser row);
    QCoro::Task<void> toggleActive(AppUser row);
    QCoro::Task<void> confirmDeleteEmployee(AppUser row);

  private:
    friend class EmployeesListView;
    // The floating button "موظف جديد" over the list, at the reading end's bottom corner; only
    // while a manager is signed in.
    void showNewEmployeeButton(bool shown);
    void placeNewEmployeeButton();
    AppScope& scope_;
    EmployeesListView* list_;
    QPointer<QPushButton> fab_;
};
