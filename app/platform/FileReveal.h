#pragma once

#include <QString>

// Shows a saved file to the user in the system's file manager.
class FileRevealer {
  public:
    virtual ~FileRevealer() = default;
    // True when the file manager was started on it; false when none could be (a desktop with
    // no launcher). Never fails otherwise.
    virtual bool reveal(const QString& filePath) = 0;
};

// Explorer with the file selected on Windows; elsewhere the desktop's file manager opened on
// the file's folder.
class SystemFileRevealer final : public FileRevealer {
  public:
    bool reveal(const QString& filePath) override;
};
