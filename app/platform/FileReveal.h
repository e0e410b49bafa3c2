#pragma once

#include <QString>

// Shows a saved file to the user in the system's file manager.
class FileRevealer {
  public:
    virtual ~FileRevealer() = default;
    // Never fails: a file manager that does not start is ignored.
    virtual void reveal(const QString& filePath) = 0;
};

// Explorer with the file selected on Windows; elsewhere the desktop's file manager opened on
// the file's folder.
class SystemFileRevealer final : public FileRevealer {
  public:
    void reveal(const QString& filePath) override;
};
