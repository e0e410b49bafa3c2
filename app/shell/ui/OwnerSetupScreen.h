#pragma once

#include <QWidget>

class AppScope;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

// The first merchant screen of a shop without a manager: a new shop types the owner's name, a
// shop that worked before restores a backup.
class OwnerSetupScreen : public QWidget {
  public:
    explicit OwnerSetupScreen(AppScope& scope, QWidget* parent = nullptr);
    bool isBusy() const { return busy_; }

  private:
    // The first step, a new shop or a restore; then the owner's name with the submit button.
    QWidget* buildChoiceStep();
    QWidget* buildNameStep();
    QPushButton* buildSubmitButton();
    void showNameStep(bool show);
    void refresh();
    void submitOwnerAccount();
    AppScope& scope_;
    QStackedWidget* steps_;
    QLineEdit* name_;
    QPushButton* submit_;
    QPushButton* back_;
    QWidget* errorHolder_;
    QWidget* busyRing_;
    bool busy_ = false;
    bool committed_ = false;
    QString error_;
};
