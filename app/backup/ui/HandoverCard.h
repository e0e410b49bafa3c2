#pragma once

#include <QCoroTask>
#include <optional>

#include "backup/GoogleHttp.h"
#include "kit/ProviderView.h"

class AppScope;
struct HandoverCardInfo;
struct WriteAction;
class ProgressCircle;
class QPushButton;
class QToolButton;

// "الشغل على أكتر من جهاز": who holds the shop's work, with the give and take buttons; shown
// only while a Drive account is linked. While one of its actions runs, or a restore is under
// way, both buttons are off, and the give button's busy circle fills with the share of the data
// sent or received while that transfer's size is known. Taking ends in the restart dialog.
class HandoverCard : public ProviderView {
  public:
    explicit HandoverCard(AppScope& scope, QWidget* parent = nullptr);

    bool isOccupied() const;
    QCoro::Task<void> giveWork();
    QCoro::Task<void> takeWork();

  protected:
    ViewState state() override;
    void buildData(QVBoxLayout* column) override;
    void buildLoading(QVBoxLayout*) override {}
    void buildError(QVBoxLayout*, const std::exception_ptr&) override {}

  private:
    // The steps of the card: the refresh button of its title, who holds the work, the give and
    // take buttons.
    QToolButton* buildRefreshButton();
    void buildStatus(QVBoxLayout* column, QWidget* parent, const HandoverCardInfo& info);
    void buildButtons(QVBoxLayout* column, QWidget* parent);
    // The write action of the section's actions, with its busy flag.
    WriteAction work(const QString& errorPrefix);
    void refreshButtons();
    // Reports the data file's upload or download to the busy circle while the card exists.
    TransferProgress transferReporter();

    AppScope& scope_;
    bool busy_ = false;
    bool committed_ = false;
    QPushButton* give_ = nullptr;
    QPushButton* take_ = nullptr;
    ProgressCircle* giveSpinner_ = nullptr;
    std::optional<double> transferShare_;  // none while no transfer's size is known
};
