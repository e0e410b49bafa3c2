// The one widget of the platform services: the file dialog of the image picker.
#include <QApplication>
#include <QFileDialog>
#include <QPointer>

#include "platform/ImagePicker.h"
#include "platform/ui/ImageFileDialog.h"
#include "platform/ui/QtFileDialogs.h"

QFileDialog* newImageFileDialog(QWidget* parent, const QString& title) {
    auto* dialog = new QFileDialog(parent, title, imagePickerStartFolder(),
                                   QStringLiteral("الصور (*.jpg *.jpeg *.png *.bmp *.gif *.webp "
                                                  "*.heic *.JPG *.JPEG *.PNG)"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    if (!parent) dialog->setLayoutDirection(QApplication::layoutDirection());
    dressQtFileDialog(dialog);
    return dialog;
}

std::optional<QString> FileDialogImagePicker::chooseFile(const QString& title) {
    // The parent can delete its child dialog while exec is still handling events. The QPointer
    // turns null in that case, which stops the code below from reading or deleting it a second
    // time.
    QPointer<QFileDialog> dialog = newImageFileDialog(QApplication::activeWindow(), title);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (!dialog) return std::nullopt;
    // Read before the dialog is deleted, and only after an accept, since a cancelled dialog can
    // still report a selection.
    const QStringList files = accepted ? dialog->selectedFiles() : QStringList();
    delete dialog;
    // An accepted dialog with an empty name counts as no choice.
    if (files.isEmpty() || files.first().isEmpty()) return std::nullopt;
    return files.first();
}
