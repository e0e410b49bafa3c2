#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>

// Lets the user choose a backup file to bring in: the path chosen, or none when the user
// cancelled. notOffered: files that are no backups (the live database and its companions),
// which the chooser does not show. Throws when the chooser cannot be opened.
class BackupFilePicker {
  public:
    virtual ~BackupFilePicker() = default;
    virtual QCoro::Task<std::optional<QString>> pickBackupFile(QStringList notOffered) = 0;
};

// Where the chooser of a backup file opens: the user's Downloads folder (where a backup sent
// from another device lands), else Documents.
QString backupPickerStartFolder();

// The system's open-file dialog with two type groups, "نسخة بيلومار" (zip and sqlite) and
// "كل الملفات", opening in backupPickerStartFolder(), with the default confirm text. The dialog
// is in ui/BackupFileDialog.cpp, with the widgets.
class FileDialogBackupFilePicker final : public BackupFilePicker {
  public:
    QCoro::Task<std::optional<QString>> pickBackupFile(QStringList notOffered) override;

  private:
    static std::optional<QString> chooseFile(const QStringList& notOffered);
};
