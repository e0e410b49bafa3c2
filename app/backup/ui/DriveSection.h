#pragma once

#include <QCoroTask>

#include "backup/GoogleHttp.h"
#include "kit/ProviderView.h"

struct AppSettings;
struct DriveBackupFile;
class AppScope;
struct WriteAction;

// "جوجل درايف" on the backup screen: links and unlinks the Google account, sets how often a
// backup goes up, uploads on demand, lists the copies on Drive and restores one. Nothing while
// the settings load or fail. While one of its actions runs, or a restore is under way, every
// button of the section is off.
class DriveSection : public ProviderView {
  public:
    explicit DriveSection(AppScope& scope, QWidget* parent = nullptr);

    bool isOccupied() const;
    QCoro::Task<void> link();
    QCoro::Task<void> unlink();
    QCoro::Task<void> uploadNow();
    QCoro::Task<void> restoreCopy(DriveBackupFile copy);

  protected:
    ViewState state() override;
    void buildData(QVBoxLayout* column) override;
    void buildLoading(QVBoxLayout*) override {}
    void buildError(QVBoxLayout*, const std::exception_ptr&) override {}

  private:
    // The write action of the section's actions, with its busy flag.
    WriteAction work(const QString& errorPrefix);
    // The steps of the card: the link button (or why there is none) while no account is linked
    // here; else the account, how often, the upload's state, the buttons and the copies.
    void buildLinkOffer(QVBoxLayout* column, QWidget* parent);
    void buildAccount(QVBoxLayout* column, QWidget* parent, const AppSettings& settings);
    void buildInterval(QVBoxLayout* column, QWidget* parent, const AppSettings& settings);
    void buildUploadState(QVBoxLayout* column, QWidget* parent, const AppSettings& settings);
    void buildActions(QVBoxLayout* column, QWidget* parent);
    void buildCopies(QVBoxLayout* column, QWidget* parent);
    QWidget* copyRow(const DriveBackupFile& copy, QWidget* parent);
    void refreshButtons();
    // Reports an upload's or a download's progress to the section's bar while it exists.
    TransferProgress transferReporter();

    AppScope& scope_;
    bool busy_ = false;
    bool committed_ = false;
};
