#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "lookup/LookupContract.h"
#include "lookup/LookupService.h"

class AppScope;
class QHBoxLayout;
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
    // What a lookup heard from the background refresh, shared with its two reports.
    struct Heard {
        std::optional<QString> blocked;
        bool updated = false;
    };

    // The app bar (customer mode's, with its settings button, or one with a way back), then the
    // form: the note, the code field and the lookup and paste buttons.
    QWidget* buildAppBar();
    QWidget* buildFormCard();
    QLineEdit* buildCodeField();
    QHBoxLayout* buildButtons();
    // The background refresh's reports for the code, heard while the field still names it.
    LookupService::BlockedCallback blockedReport(const QString& code, std::shared_ptr<Heard> heard);
    LookupService::UpdatedCallback updatedReport(const QString& code, std::shared_ptr<Heard> heard);
    // The result, or the error that stands in its place, once the lookup has its answer.
    void showOutcome(const LookupOutcome& outcome, const Heard& heard);
    // The message in the error box, in place of any result.
    void showLookupError(const QString& message);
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
