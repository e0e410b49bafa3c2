// The file dialog of the backup file picker.
#include <QApplication>
#include <QFileDialog>
#include <QPointer>

#include "platform/BackupFilePicker.h"

std::optional<QString> FileDialogBackupFilePicker::chooseFile() {
    QPointer<QFileDialog> dialog = new QFileDialog(
        QApplication::activeWindow(), QString(), QString(),
        QStringLiteral("نسخة بيلومار (*.zip *.sqlite *.ZIP *.SQLITE);;كل الملفات (*)"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    if (!dialog->parentWidget()) dialog->setLayoutDirection(QApplication::layoutDirection());
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (!dialog) return std::nullopt;
    const QStringList files = accepted ? dialog->selectedFiles() : QStringList();
    delete dialog;
    if (files.isEmpty()) return std::nullopt;
    return files.first();
}

QCoro::Task<std::optional<QString>> FileDialogBackupFilePicker::pickBackupFile() {
    co_return chooseFile();
}
