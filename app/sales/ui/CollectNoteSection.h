#pragma once

// The note on the customer and the promise block of the collect page, with the writes they
// start. The page owns the note text and the saving flag; this section shows them and calls
// back.
#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>

#include "data/Rows.h"
#include "engine/ContractBundle.h"

class AppScope;
class QHBoxLayout;
class QPlainTextEdit;
class QToolButton;

// "ملاحظة على العميل": the pending note's month, the note field (2 lines, 200 characters) with
// its clear button, the help line and, when the contract has a promise target, the promise
// block.
class CollectNoteSection : public QWidget {
  public:
    static constexpr int maxNoteLength = 200;
    struct Actions {
        std::function<void(const QString&)> noteEdited;  // every change of the field
        std::function<void()> clearNote;
        std::function<void()> pickPromise;
        std::function<void()> removePromise;
    };
    CollectNoteSection(const ContractBundle& bundle, const QString& noteText, bool saving,
                       const QDateTime& today, Actions actions, QWidget* parent = nullptr);
    QPlainTextEdit* field() const { return field_; }
    // Shows or hides the clear button as the field's text says.
    void refreshClearButton();

  private:
    QHBoxLayout* buildNoteField(const QString& noteText, bool pending, QWidget* body);
    void keepNoteShort();
    QWidget* buildPromiseBlock(const ContractBundle& bundle, const QDateTime& today);

    Actions actions_;
    bool saving_;
    QPlainTextEdit* field_ = nullptr;
    QToolButton* clear_ = nullptr;
};

// The writes of the section. Each asks again that the signed-in user may record payments and
// that this computer holds the work, runs the after-write callback and shows its snack bar in
// the window of context while context is shown; a failure shows the friendly error in red.

// Clears the pending note of month number (nothing without one).
QCoro::Task<> clearCollectNote(AppScope& scope, QPointer<QWidget> context, std::int64_t contractId,
                               std::optional<std::int64_t> number);
// Asks the day the customer promised (today .. today + 365) and gives it to applyPromiseDate.
QCoro::Task<> pickPromiseDate(AppScope& scope, QPointer<QWidget> context, ContractBundle bundle);
// Puts the promise on the promise target (the open month holding one, else the next month), or
// takes it off with none.
QCoro::Task<> applyPromiseDate(AppScope& scope, QPointer<QWidget> context, ContractBundle bundle,
                               OptDateTime date);
