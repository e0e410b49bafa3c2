#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <vector>

#include "lookup/LookupContract.h"
#include "lookup/LookupService.h"

class AppScope;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// The lookup screen: a customer types the code from his contract paper and sees where he
// stands. As customer mode's home (saveResults) it keeps the codes found in a short list, shown
// while no result is, and leads to customer mode's settings; opened from the shop's settings it
// keeps nothing and has a way back.
class LookupScreen : public QWidget {
  public:
    LookupScreen(AppScope& scope, bool saveResults, QWidget* parent = nullptr);

    bool saveResults() const { return saveResults_; }
    bool isBusy() const { return busy_; }
    const std::optional<LookupContract>& result() const { return result_; }
    bool isFromCache() const { return fromCache_; }
    const std::optional<QString>& error() const { return error_; }
    const std::vector<SavedLookupCode>& savedCodes() const { return saved_; }
    QLineEdit* codeField() const { return field_; }

    // The lookup of the field's text (the button, Enter, a saved tile, paste).
    QCoro::Task<void> lookUp();
    // The clipboard's trimmed text into the field, then the lookup; nothing for an empty one.
    void paste();
    // Reloads the saved codes and shows them while the screen is still there.
    QCoro::Task<void> refreshSavedLookups();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void openSettings();
    QCoro::Task<void> removeSaved(QString code);
    void lookUpSaved(const QString& code);
    // Whether a report of the background refresh still applies: the field still names the
    // code it was made for.
    bool reportApplies(const QString& code) const;
    void showBusy();
    void showError();
    void showSaved();
    void showResult();
    LookupService& service();

    AppScope& scope_;
    const bool saveResults_;
    bool busy_ = false;
    bool focusedOnce_ = false;
    std::optional<LookupContract> result_;
    bool fromCache_ = false;
    std::optional<QString> error_;
    std::vector<SavedLookupCode> saved_;

    QLineEdit* field_ = nullptr;
    QPushButton* lookupButton_ = nullptr;
    QPushButton* pasteButton_ = nullptr;
    QWidget* lookupSpinner_ = nullptr;
    QVBoxLayout* errorSlot_ = nullptr;
    QVBoxLayout* savedSlot_ = nullptr;
    QVBoxLayout* resultSlot_ = nullptr;
    QPointer<QWidget> errorView_;
    QPointer<QWidget> savedView_;
    QPointer<QWidget> resultView_;
};
