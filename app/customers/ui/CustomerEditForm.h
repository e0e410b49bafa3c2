#pragma once

#include <QCoroTask>
#include <QWidget>
#include <initializer_list>
#include <utility>

#include "data/Rows.h"

class AppScope;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// "تعديل بيانات العميل": nine of the customer's text fields in three sections and the floating
// save button. A save closes the page; a refusal or a failure keeps it open with what was typed.
// Every save needs manageCustomers, asked again at the press: without it nothing is written
// (the national id and the notes are shown read-only to a user who lacks it).
class CustomerEditForm : public QWidget {
  public:
    CustomerEditForm(AppScope& scope, Customer customer, QWidget* parent = nullptr);

    QCoro::Task<void> save();
    bool isSaving() const { return saving_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    // A field of the form (object name, label, hint, glyph, digits only) and the member that
    // holds it.
    struct FieldSpec;
    using FieldSlot = std::pair<FieldSpec, QLineEdit**>;
    void buildSections(QVBoxLayout* column);
    void buildSection(QVBoxLayout* column, const QString& title, char16_t glyph,
                      std::initializer_list<FieldSlot> fields);
    void fillFields();
    void buildSaveButton();
    QLineEdit* field(const char* name, const QString& text, bool digits);
    void setSaving(bool saving);
    void placeSaveButton();

    AppScope& scope_;
    Customer customer_;
    bool saving_ = false;
    bool saved_ = false;
    QLineEdit *name_, *phone1_, *phone2_, *nationalId_, *address_, *job_, *notes_, *guarantorName_,
        *guarantorPhone_;
    QPushButton* saveButton_;
};

// A snack bar of the form's outcome (4 seconds; red when error), when the context still exists.
void showFormMessage(QWidget* context, const QString& text, bool error = false);
