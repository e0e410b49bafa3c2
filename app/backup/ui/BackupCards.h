#pragma once

#include <QCoroTask>
#include <QRect>
#include <functional>
#include <memory>

#include "backup/BackupFiles.h"
#include "backup/RestoreBackup.h"
#include "kit/ProviderView.h"

class AppScope;
class LongListView;
class QWidget;

// The parts of the backup screen that show provider data, and its restore confirmation.

// How old the newest ordinary backup is: red without one, orange after more than 6 days, else
// green; nothing while the list loads or when it fails.
class BackupStatusBanner : public ProviderView {
  public:
    explicit BackupStatusBanner(AppScope& scope, QWidget* parent = nullptr);

  protected:
    ViewState state() override;
    void buildData(QVBoxLayout* column) override;
    void buildLoading(QVBoxLayout*) override {}
    void buildError(QVBoxLayout*, const std::exception_ptr&) override {}

  private:
    AppScope& scope_;
};

// "النسخ التلقائي": the interval of the automatic backup, a warning while it is off, and the
// size of the photos a backup carries; nothing while the settings load or fail to load.
class AutoBackupCard : public ProviderView {
  public:
    explicit AutoBackupCard(AppScope& scope, QWidget* parent = nullptr);

  protected:
    ViewState state() override;
    void buildData(QVBoxLayout* column) override;
    void buildLoading(QVBoxLayout*) override {}
    void buildError(QVBoxLayout*, const std::exception_ptr&) override {}

  private:
    AppScope& scope_;
};

// "النسخ محفوظة فين؟": the backup folder's path with its copy button.
class BackupLocationCard : public ProviderView {
  public:
    BackupLocationCard(AppScope& scope, std::function<void()> copyPath, QWidget* parent = nullptr);

  protected:
    void buildData(QVBoxLayout* column) override;

  private:
    AppScope& scope_;
    std::function<void()> copyPath_;
};

// The saved backups, newest first, each with its share and restore buttons.
class SavedBackupsView : public ProviderView {
  public:
    using Action = std::function<void(const BackupFile&)>;
    SavedBackupsView(AppScope& scope, Action share, Action restore, QWidget* parent = nullptr);

    // The list of the data slot, or null.
    LongListView* list() const;
    // Off while the screen is busy: the buttons are drawn faint and do nothing.
    void setActionsEnabled(bool enabled);
    // Where a row's buttons stand, in the list's viewport.
    QRect shareButtonRect(int row) const;
    QRect restoreButtonRect(int row) const;

  protected:
    ViewState state() override;
    void buildData(QVBoxLayout* column) override;
    void buildEmpty(QVBoxLayout* column) override;
    // The share button's tooltip, over the painted rows.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void buildError(QVBoxLayout* column, const std::exception_ptr& failure) override;

  private:
    AppScope& scope_;
    Action share_;
    Action restore_;
    std::shared_ptr<bool> enabled_;
};

// "ترجّع النسخة دي؟" with what the backup holds: true only for "أيوة، رجّعها" (a dismissed
// dialog, or a context that went away, is no).
QCoro::Task<bool> confirmRestore(QWidget* context, BackupFile backup, BackupPreview preview);
