#pragma once

#include "data/Errors.h"

// A file or folder operation that failed (no space, access denied, already exists, not found).
class FileSystemError : public AppError {
  public:
    FileSystemError(const QString& message, const QString& path) : AppError(message), path_(path) {}
    const QString& path() const { return path_; }

  private:
    QString path_;
};
