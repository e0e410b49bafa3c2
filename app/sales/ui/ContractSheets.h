#pragma once

#include <QCoroTask>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "data/Rows.h"
#include "engine/ContractBundle.h"
#include "engine/SettlementRules.h"
#include "kit/ProviderView.h"
#include "shell/Providers.h"

class AppScope;
class MoneyField;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
struct WriteAction;

// The bottom sheets of a running contract and the handlers that open them. Every write runs
// through the kit's write action (kit/WriteAction.h): the right asked again at the press, the
// hand-over gate, and nothing shown by a handler whose screen went away.

// "حذف العقد نهائيًا": what the contract brought in and cost, what deleting changes, and the
// deletion after a confirmation. Closes with true after a deletion.
class DeleteContractSheet : public ProviderView {
  public:
    DeleteContractSheet(AppScope& scope, std::int64_t contractId, QWidget* parent = nullptr);
    QCoro::Task<void> deleteNow();

  protected:
    ViewState state() override;
    void buildData(QVBoxLayout* column) override;

  private:
    // The delete button, or why there is none.
    void addDeleteAction(QVBoxLayout* column);

    AppScope& scope_;
    std::int64_t contractId_;
    std::shared_ptr<FutureProvider<ContractBundle>> bundle_;
    bool busy_ = false;
    bool deleted_ = false;
};

// "تسوية العقد": an early settlement (with quick amounts and the discount it gives) or the
// repossession of the item. Closes with true once the contract is closed.
class SettlementSheet : public ProviderView {
  public:
    enum class Mode { settlement, repossession };
    SettlementSheet(AppScope& scope, std::int64_t contractId, std::int64_t remaining,
                    QWidget* parent = nullptr);
    QCoro::Task<void> settle();
    QCoro::Task<void> repossess();
    void setMode(Mode mode);
    Mode mode() const { return mode_; }

  protected:
    ViewState state() override;
    void buildData(QVBoxLayout* column) override;
    bool updateData() override;

  private:
    QHBoxLayout* buildModeTiles();
    void buildSettlement(QVBoxLayout* column);
    void buildRepossession(QVBoxLayout* column);
    void refreshSettlementParts();
    void addSettlementPresets(QVBoxLayout* v, const std::vector<SettlementPreset>& presets,
                              const std::optional<std::int64_t>& typed);
    void refreshSettlementStatus(const std::optional<std::int64_t>& typed);
    std::int64_t waivedFees();

    AppScope& scope_;
    std::int64_t contractId_;
    std::int64_t remaining_;
    std::shared_ptr<FutureProvider<ContractBundle>> bundle_;
    Mode mode_ = Mode::settlement;
    bool modeSwitched_ = false;
    bool busy_ = false;
    bool closed_ = false;
    QString amountText_;
    QString noteText_;
    QWidget* dynamic_ = nullptr;
    QPushButton* action_ = nullptr;
};

// The handlers behind a contract's actions.
QCoro::Task<bool> openDeleteContractSheet(AppScope& scope, QWidget* context,
                                          std::int64_t contractId);
QCoro::Task<bool> openSettlementSheet(AppScope& scope, QWidget* context, std::int64_t contractId,
                                      std::int64_t remaining);
QCoro::Task<void> askDueDayChange(AppScope& scope, QWidget* screen, ContractBundle bundle);
QCoro::Task<void> confirmUndoLastPayment(AppScope& scope, QWidget* screen, Payment payment);
// The undo itself, once confirmed: the rights and the write gate asked again, the payment
// undone, the green notice or the refusal in red.
QCoro::Task<void> undoPaymentNow(AppScope& scope, QWidget* screen, Payment payment);

// The days 1 to 31 with the current one marked; a tap closes it with that day.
QWidget* dueDaySheet(std::int64_t current);

// A write that changes a contract, pressed on the view: the signed-in user must still hold
// editContracts at the press (else a red snack bar says so). Run by runWriteAction.
WriteAction contractWrite(AppScope& scope, QWidget* view);

// The sheet that edits the note on a sold item; its save closes it with true.
class ItemNoteSheet : public QWidget {
  public:
    ItemNoteSheet(AppScope& scope, const Contract& contract, QWidget* parent = nullptr);
    // The trimmed text differs from the saved note.
    bool isItemNoteChanged() const;
    QCoro::Task<void> submitItemNote();

  private:
    void refresh();

    AppScope& scope_;
    Contract contract_;
    class QPlainTextEdit* field_;
    QPushButton* save_;
    bool saving_ = false;
    bool saved_ = false;
};

// Opens the item-note sheet; true when a note was saved (the green message is shown here).
QCoro::Task<bool> openItemNoteSheet(AppScope& scope, QWidget* context, Contract contract);
