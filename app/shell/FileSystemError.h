#pragma once

#include "data/Errors.h"

#include <system_error>

// A file or folder operation that failed (no space, access denied, already exists, not found).
// The message is the technical account for the debug line (it may hold the system's own text,
// in the system's language); what the user reads follows the cause alone (friendlyError).
class FileSystemError : public AppError {
  public:
    enum class Cause {
        storage,        // no space, an input/output failure, anything else
        readOnly,       // the file or its folder may not be written (or is on a read-only disk)
        missingSource,  // the file to be copied in is not there (any more)
        busy,           // another program holds the file or folder open
        notFound,       // the file or folder worked on is not there (any more)
        readDenied,     // the file to be read may not be read
        unreadable,     // the file to be read could not be read to its end
    };

    FileSystemError(const QString& message, const QString& path, Cause cause = Cause::storage)
        : AppError(message), path_(path), cause_(cause) {}
    const QString& path() const { return path_; }
    Cause cause() const { return cause_; }

  private:
    QString path_;
    Cause cause_;
};

// The cause of a failed file call by its error code: a file or folder another program holds
// (busy, or Windows' sharing and lock violations) is busy; access denied, not permitted and a
// read-only file system are readOnly; a file or folder that is not there is notFound; everything
// else is storage.
inline FileSystemError::Cause fileFailureCause(const std::error_code& error) {
#ifdef _WIN32
    // ERROR_SHARING_VIOLATION and ERROR_LOCK_VIOLATION, which the generic conditions would call
    // access denied.
    if (error.category() == std::system_category() && (error.value() == 32 || error.value() == 33))
        return FileSystemError::Cause::busy;
#endif
    if (error == std::errc::device_or_resource_busy || error == std::errc::text_file_busy)
        return FileSystemError::Cause::busy;
    if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted ||
        error == std::errc::read_only_file_system)
        return FileSystemError::Cause::readOnly;
    if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory)
        return FileSystemError::Cause::notFound;
    return FileSystemError::Cause::storage;
}

// The cause of a failed read of a file that is copied or sent on (a backup to import or upload):
// one that is not there is notFound, one that may not be read readDenied, one another program
// holds busy; anything else is unreadable (never a full disk: nothing was being written).
inline FileSystemError::Cause readFailureCause(const std::error_code& error) {
    switch (fileFailureCause(error)) {
        case FileSystemError::Cause::readOnly:
            return FileSystemError::Cause::readDenied;
        case FileSystemError::Cause::notFound:
            return FileSystemError::Cause::notFound;
        case FileSystemError::Cause::busy:
            return FileSystemError::Cause::busy;
        default:
            return FileSystemError::Cause::unreadable;
    }
}

// The same for the system's last error of a failed call (errno; on Windows the thread's last
// error), read right after the call failed.
FileSystemError::Cause lastFileFailureCause();
