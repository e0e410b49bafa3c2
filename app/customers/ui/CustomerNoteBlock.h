#pragma once

#include <QCoroTask>
#include <QPointer>
#include <memory>

#include "customers/CustomerFileData.h"
#include "data/Rows.h"
#include "kit/ProviderView.h"
#include "shell/Providers.h"

class AppScope;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QWidget;

// The card "ملاحظة" of the customer's own note. A user who may manage customers edits it in
// place (the save and cancel buttons only while the trimmed text differs from the saved note);
// anybody else reads it, and an empty note then takes no space at all. It follows the customer
// file's data: a note changed elsewhere comes into the field unless the user has typed there.
class CustomerNoteBlock : public ProviderView {
  public:
    CustomerNoteBlock(AppScope& scope, const Customer& customer, QWidget* parent = nullptr);

    // The customer row as the page now has it (after a reload).
    void setCustomer(const Customer& customer);
    bool isCustomerNoteChanged() const;
    void revertCustomerNote();
    QCoro::Task<void> saveCustomerNote();
    const QString& savedNote() const { return saved_; }

  protected:
    void buildData(QVBoxLayout* column) override;
    bool updateData() override;
    void afterRebuild() override;

  private:
    // A new saved note; the field takes it unless the user has typed there.
    void takeStoredNote(const QString& note);
    // The note of the customer row as the page or the file's fresh data has it: taken only when
    // it differs from the row seen before (the previous data kept while a reload runs is not).
    void takeRowNote(const QString& note);
    void takeFileData();
    void refreshButtons();
    bool editable() const;

    AppScope& scope_;
    std::int64_t customerId_;
    std::shared_ptr<FutureProvider<CustomerFileData>> file_;
    QString saved_;
    QString draft_;    // the field's text, kept across rebuilds
    QString rowNote_;  // the note of the last customer row seen
    bool saving_ = false;
    bool builtEditable_ = false;
    QPointer<QPlainTextEdit> field_;
    QPointer<QWidget> buttons_;
    QPointer<QPushButton> save_;
    QPointer<QPushButton> cancel_;
    QPointer<QLabel> readOnly_;
};
