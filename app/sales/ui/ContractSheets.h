#pragma once

#include <QCoroTask>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

#include "data/Rows.h"
#include "engine/ContractBundle.h"
#include "kit/ProviderView.h"
#include "shell/Providers.h"

class AppScope;
class MoneyField;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// The bottom sheets of a running contract and the handlers that open them. Every write asks
// again, at the moment it runs, that the signed-in user may edit contracts and that this
// computer holds the work (canWriteHere); a handler whose screen went away shows nothing.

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
    AppScope& scope_;
    std::int64_t contractId_;
    std::shared_ptr<FutureProvider<ContractBundle>> bundle_;
    bool busy_ = false;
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
    void refreshSettlementParts();
    std::int64_t waivedFees();

    AppScope& scope_;
    std::int64_t contractId_;
    std::int64_t remaining_;
    std::shared_ptr<FutureProvider<ContractBundle>> bundle_;
    Mode mode_ = Mode::settlement;
    bool modeSwitched_ = false;
    bool busy_ = false;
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

// The days 1 to 31 with the current one marked; a tap closes it with that day.
QWidget* dueDaySheet(std::int64_t current);

// The write gate of a contract change: the signed-in user still holds editContracts (else a
// red snack bar says so) and this computer may write.
QCoro::Task<bool> mayEditContractNow(AppScope& scope, QWidget* context);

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
};

// Opens the item-note sheet; true when a note was saved (the green message is shown here).
QCoro::Task<bool> openItemNoteSheet(AppScope& scope, QWidget* context, Contract contract);
