#include "platform/ui/BackupFileDialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QPointer>

#include "platform/BackupFilePicker.h"
#include "platform/ui/QtFileDialogs.h"

QFileDialog* newBackupFileDialog(QWidget* parent) {
    auto* dialog = new QFileDialog(
        parent, QString(), backupPickerStartFolder(),
        QStringLiteral("نسخة بيلومار (*.zip *.sqlite *.ZIP *.SQLITE);;كل الملفات (*)"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    if (!parent) dialog->setLayoutDirection(QApplication::layoutDirection());
    dressQtFileDialog(dialog);
    return dialog;
}

std::optional<QString> FileDialogBackupFilePicker::chooseFile() {
    QPointer<QFileDialog> dialog = newBackupFileDialog(QApplication::activeWindow());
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
