#pragma once

#include <QCoroTask>
#include <optional>

#include "backup/BackupFiles.h"
#include "backup/BackupProgress.h"
#include "backup/RestoreBackup.h"
#include "kit/ProviderView.h"

class AppScope;

// "نجيب نسختك منين؟": the first run's restore. The user picks where the backup comes from (the
// newest one on this computer, the newest on the Google Drive he signs in to, or a file he
// chooses), sees
// what it holds, and restores it only with a press of its own. While an action runs the page
// shows what it does and there is no way back; it ends in the restart dialog.
class RestoreSourceScreen : public ProviderView {
  public:
    explicit RestoreSourceScreen(AppScope& scope, QWidget* parent = nullptr);

    // The backup chosen and what it holds.
    struct Candidate {
        BackupFile backup;
        BackupPreview preview;
    };
    bool isWorking() const { return working_; }
    const std::optional<Candidate>& candidate() const { return candidate_; }

    QCoro::Task<void> showBackupPreview(BackupFile backup);
    QCoro::Task<void> pickFileForRestore();
    // Signs in to Google, lists the copies on Drive and previews the newest one.
    QCoro::Task<void> restoreNewestFromDrive();
    QCoro::Task<void> restoreFromPreview();
    // Back to the chooser, unless an action runs.
    void chooseAgain();

  protected:
    void buildData(QVBoxLayout* column) override;

  private:
    void buildWorking(QVBoxLayout* column);
    void buildChooser(QVBoxLayout* column);
    void buildPreview(QVBoxLayout* column, const Candidate& candidate);
    // The preview of a backup in the folder, or of a chosen file's copy just made (importedCopy:
    // removed when its preview is refused, previewImportedCopy).
    QCoro::Task<void> previewCandidate(BackupFile backup, bool importedCopy);
    void setWorking(bool working, const QString& message = {});
    // Working off and the red message, while the page exists.
    void showRestoreError(const QString& text);
    void showProgress(const BackupProgress& progress);
    void showTransfer(std::int64_t done, std::int64_t total);

    AppScope& scope_;
    bool working_ = false;
    bool restoreCommitted_ = false;
    QString message_;
    QString progressLine_;
    std::optional<Candidate> candidate_;
};
