#pragma once

#include <QCoroTask>
#include <QString>
#include <QWidget>
#include <optional>

#include "data/Rows.h"
#include "security/EmployeeSaveRule.h"
#include "security/Permissions.h"

class AppScope;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// Creates one employee (no row) or changes one: name, PIN and permissions. Nothing is written
// before the save; a successful save closes the page.
class EmployeeEditor : public QWidget {
  public:
    EmployeeEditor(AppScope& scope, std::optional<AppUser> row, QWidget* parent = nullptr);

    bool isNewEmployee() const { return !row_.has_value(); }
    bool canSave() const;
    PermissionSet workingSet() const { return set_; }
    QLineEdit* nameInput() const { return name_; }
    QPushButton* saveButton() const { return save_; }
    void setNewPin(const QString& pin);
    QCoro::Task<void> pickEmployeePin();
    QCoro::Task<void> saveEmployee();

  private:
    // The two cards: the name and the PIN ("بياناته"), and the permission switches.
    QWidget* buildDetailsCard();
    QWidget* buildPermissionsCard();
    void refresh();
    AppScope& scope_;
    std::optional<AppUser> row_;
    PermissionSet set_;
    std::optional<QString> newPin_;
    bool saving_ = false;
    bool saved_ = false;
    QLineEdit* name_;
    QLabel* pinTileText_;
    QWidget* pinWarning_;
    QPushButton* save_;
    QVBoxLayout* switches_;
};
