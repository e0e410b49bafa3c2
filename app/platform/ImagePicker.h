#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

// Lets the user choose a picture. The answer is the path of a JPEG copy of it, at most
// maxImageWidth pixels wide, that stays readable until the next pick; none when the user
// cancelled. A chosen file that is not a readable picture fails with an Arabic sentence.
class ImagePicker {
  public:
    static constexpr int maxImageWidth = 1600;
    static constexpr int jpegQuality = 80;

    virtual ~ImagePicker() = default;
    virtual QCoro::Task<std::optional<QString>> pickImage(QString title) = 0;
};

// Reads the picture at source, scales it down to maxWidth when it is wider (keeping its
// proportions), and writes it as a JPEG of the quality to target. Throws an Arabic sentence
// (std::runtime_error) when the source is not a picture or the target cannot be written; a
// failed write leaves no target behind.
void writeImageAsJpeg(const QString& source, const QString& target,
                      int maxWidth = ImagePicker::maxImageWidth,
                      int quality = ImagePicker::jpegQuality);

// Where the picker's dialog opens: the user's Pictures folder when it exists, else Documents
// (empty when the system names neither).
QString imagePickerStartFolder();

// The system's file dialog over the picture files, the choice re-encoded into the temporary
// folder. The dialog itself is in ui/FileDialogImagePicker.cpp, with the widgets.
class FileDialogImagePicker final : public ImagePicker {
  public:
    FileDialogImagePicker() = default;
    ~FileDialogImagePicker() override;
    FileDialogImagePicker(const FileDialogImagePicker&) = delete;
    FileDialogImagePicker& operator=(const FileDialogImagePicker&) = delete;

    QCoro::Task<std::optional<QString>> pickImage(QString title) override;

  private:
    // The file the user chose in the dialog, or none.
    static std::optional<QString> chooseFile(const QString& title);
    void dropLastCopy();

    QString lastCopy_;
};
