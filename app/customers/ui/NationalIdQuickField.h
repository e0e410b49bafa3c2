#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "data/Rows.h"

class AppScope;
class QLineEdit;
class QToolButton;

// The customer's national id in the card section: typed in place (digits only) and saved by
// the save icon that shows while the text differs from the stored one. Without manageCustomers
// the field only shows.
class NationalIdQuickField : public QWidget {
  public:
    NationalIdQuickField(AppScope& scope, const Customer& customer, QWidget* parent = nullptr);
    bool isChanged() const;
    bool isSaving() const { return saving_; }
    QCoro::Task<> saveNationalId();

  private:
    void refresh();

    QPointer<AppScope> scope_;
    std::int64_t customerId_;
    QString stored_;
    bool saving_ = false;
    QLineEdit* edit_;
    QToolButton* save_;
    QWidget* spinner_;
};
