#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "backup/BackupFiles.h"
#include "backup/BackupProgress.h"
#include "backup/RestoreBackup.h"

class AppScope;
class GradientAppBar;
class LongListView;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class SavedBackupsView;
struct WriteAction;

// "النسخة الاحتياطية": how old the newest backup is, the automatic backup, Drive, where the
// backups lie, the buttons that take, share and import a backup, and the saved backups with
// their share and restore. One action at a time: while one runs (and for good once a restore
// has begun) every button is off, and during a restore the way back too.
class BackupScreen : public QWidget {
  public:
    explicit BackupScreen(AppScope& scope, QWidget* parent = nullptr);

    // The screen's own action runs, or a restore has begun in this run.
    bool isBusy() const;

    QCoro::Task<void> takeBackupNow();
    QCoro::Task<void> takeBackupAndShare();
    QCoro::Task<void> importBackupFile();
    QCoro::Task<void> restoreFromList(BackupFile backup);
    // Hands a backup to the system's share sheet (the backup right asked at the press).
    QCoro::Task<void> shareBackup(BackupFile backup);
    void copyBackupFolderPath();

  private:
    // The steps of the screen: the progress panel under the bar, the cards, the three buttons.
    QWidget* buildProgressPanel();
    QWidget* buildCards();
    void buildButtons(QVBoxLayout* column);
    // The write action of the screen's backup work, with the screen's busy flag and the backup
    // right asked at the press.
    WriteAction work();
    // Takes a backup through the write action: the backup, or none after a failure (shown).
    QCoro::Task<std::optional<BackupFile>> takeBackup();
    // Where a backup to restore comes from: the saved list, or a chosen file just copied in.
    enum class CopyOrigin { listed, imported };
    // The preview, the refusals and the restore's question; an imported copy the preview refuses
    // is removed (previewImportedCopy) and the lists read the folder again in both cases.
    QCoro::Task<void> previewThenRestore(BackupFile backup, CopyOrigin origin);
    QCoro::Task<void> restoreNow(BackupFile backup, BackupPreview preview);
    void setBusy(bool busy);
    void refreshBusy();
    void showProgress(const BackupProgress& progress);
    void hideProgress();
    // Reports each step to the screen while it exists.
    BackupProgressCallback progressReporter();

    AppScope& scope_;
    bool busy_ = false;
    bool restoreCommitted_ = false;
    bool progressWanted_ = false;
    GradientAppBar* appBar_;
    QWidget* progressPanel_;
    QLabel* progressText_;
    QProgressBar* progressBar_;
    QPushButton* takeButton_;
    QWidget* takeSpinner_;
    QPushButton* shareButton_;
    QPushButton* importButton_;
    QWidget* cards_;
    SavedBackupsView* saved_;
};
