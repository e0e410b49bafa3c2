#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

#include "engine/ContractBundle.h"
#include "kit/BatchedBuild.h"
#include "kit/ProviderView.h"
#include "sales/ContractPageTitle.h"
#include "shell/Providers.h"

class AppScope;
class QDateTime;
class QPlainTextEdit;

// The contract page: where the customer stands, how the price was made, the item, the schedule
// month by month, the payments received and the shop's note on the item. It only reads; its
// app bar leads to the edit screen and to the contract's actions for users who may edit
// contracts. Its cards are built over a few turns (kit/BatchedBuild.h), the first at once.
class CustomerFileContractSheet : public ProviderView {
  public:
    CustomerFileContractSheet(AppScope& scope, std::int64_t contractId, QString title,
                              QWidget* parent = nullptr);
    std::int64_t contractId() const { return contractId_; }
    // The item-note block's save.
    QCoro::Task<void> submitNoteSheet();
    // The contract's actions: settlement, due day, undo of the last payment, deletion.
    QCoro::Task<void> openContractActions();
    // The editor of one month, with the rights read when the schedule was built.
    QCoro::Task<void> openMonthSheet(bool canRecord, bool canEdit, std::int64_t number);
    // The statement and the newest payment's receipt, for every user.
    QCoro::Task<void> openContractDocuments();

  protected:
    ViewState state() override;
    void buildData(QVBoxLayout* column) override;
    void buildLoading(QVBoxLayout* column) override;
    void buildError(QVBoxLayout* column, const std::exception_ptr& failure) override;

  private:
    void addAppBar(QVBoxLayout* column, const ContractBundle* bundle);
    QWidget* itemNoteBlock(const Contract& contract);
    QWidget* itemCard(const Contract& contract);
    QWidget* monthTile(const ContractBundle& bundle, const ScheduleRow& row, const QDateTime& today,
                       bool canRecord, bool canEdit);
    void refreshNoteButtons();

    AppScope& scope_;
    std::int64_t contractId_;
    QString title_;
    std::shared_ptr<FutureProvider<ContractBundle>> bundle_;
    // The note block's typed text and what was saved, kept across rebuilds.
    std::optional<QString> noteDraft_;
    OptText savedNote_;
    bool savingNote_ = false;
    BatchedBuild building_{this};
};
