/*
 * Asks for one backup file: the chooser gets an unshown dialog from the builder, runs it over the
 * active window and returns the picked path, or nothing on cancel. The coroutine awaits nothing,
 * so it finishes once the dialog closes.
 */
#include "platform/ui/BackupFileDialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>

#include "platform/BackupFilePicker.h"
#include "platform/ui/QtFileDialogs.h"

QFileDialog* newBackupFileDialog(QWidget* parent, const QStringList& notOffered) {
    auto* dialog = new QFileDialog(
        parent, QString(), backupPickerStartFolder(),
        QStringLiteral("نسخة بيلومار (*.zip *.sqlite *.ZIP *.SQLITE);;كل الملفات (*)"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    if (!parent) dialog->setLayoutDirection(QApplication::layoutDirection());
    QStringList hidden;
    // Both sides of the comparison are made absolute, so a relative entry still matches the full
    // path the dialog passes.
    for (const QString& path : notOffered) hidden << QFileInfo(path).absoluteFilePath();
    dressQtFileDialog(dialog, [hidden](const QString& path) {
        return hidden.contains(QFileInfo(path).absoluteFilePath());
    });
    return dialog;
}

std::optional<QString> FileDialogBackupFilePicker::chooseFile(const QStringList& notOffered) {
    QPointer<QFileDialog> dialog = newBackupFileDialog(QApplication::activeWindow(), notOffered);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    // The active window owns the dialog and may be destroyed while exec runs its event loop; the
    // QPointer is then null.
    if (!dialog) return std::nullopt;
    const QStringList files = accepted ? dialog->selectedFiles() : QStringList();
    delete dialog;
    if (files.isEmpty()) return std::nullopt;
    return files.first();
}

QCoro::Task<std::optional<QString>> FileDialogBackupFilePicker::pickBackupFile(
    QStringList notOffered) {
    co_return chooseFile(notOffered);
}
