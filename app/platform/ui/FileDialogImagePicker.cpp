// The one widget of the platform services: the file dialog of the image picker.
#include <QApplication>
#include <QFileDialog>

#include "platform/ImagePicker.h"

std::optional<QString> FileDialogImagePicker::chooseFile(const QString& title) {
    const QString file = QFileDialog::getOpenFileName(
        QApplication::activeWindow(), title, QString(),
        QStringLiteral("الصور (*.jpg *.jpeg *.png *.bmp *.gif *.webp *.heic *.JPG *.JPEG *.PNG)"));
    if (file.isEmpty()) return std::nullopt;
    return file;
}
