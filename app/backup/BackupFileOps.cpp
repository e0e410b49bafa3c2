/*
 * Wraps single file system steps, such as removing, renaming, copying, syncing and listing, so
 * that a failure either reaches the caller as a FileSystemError with its path or is dropped. Steps
 * built on std::filesystem collect a std::error_code and hand it to raiseFileError. Steps built on
 * the whole-file helpers catch what those throw and turn its code into the same kind of error.
 * When a source cannot be opened, what lies at its path is judged before the system's error.
 */
#include "backup/BackupFileOps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <system_error>

#include "platform/WholeFile.h"
#include "shell/FileSystemError.h"

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <cerrno>
#endif

namespace {

// Goes through UTF-16, so that Arabic names do not depend on the code page Windows would apply to
// a narrow string.
std::filesystem::path fsPathOf(const QString& path) {
    return std::filesystem::path(path.toStdU16String());
}

[[noreturn]] void raiseFileError(const char* what, const QString& path,
                                 const std::error_code& error) {
    throw FileSystemError(
        QString::fromLatin1(what) + QStringLiteral(": ") + QString::fromStdString(error.message()),
        path, fileFailureCause(error));
}

}  // namespace

namespace {

// Call it straight after the failed operation: a later system call may overwrite the value.
std::error_code lastSystemError() {
#ifdef Q_OS_WIN
    return std::error_code(static_cast<int>(GetLastError()), std::system_category());
#else
    return std::error_code(errno, std::generic_category());
#endif
}

}  // namespace

FileSystemError::Cause lastFileFailureCause() {
    return fileFailureCause(lastSystemError());
}

FileSystemError::Cause sourceFailureCause(const QString& path, const std::error_code& error) {
    // The system's error is not always the cause (Qt refuses a folder itself), so what is found
    // at the path decides first.
    const QFileInfo info(path);
    if (!info.exists()) return FileSystemError::Cause::notFound;
    if (info.isDir()) return FileSystemError::Cause::unreadable;
    if (!info.isReadable()) return FileSystemError::Cause::readDenied;
    return readFailureCause(error);
}

// The system's error is taken as an argument, before sourceFailureCause looks at the path with
// system calls that could replace it.
FileSystemError::Cause lastSourceFailureCause(const QString& path) {
    return sourceFailureCause(path, lastSystemError());
}

void removeFileQuietly(const QString& path) {
    std::error_code error;
    std::filesystem::remove(fsPathOf(path), error);
}

void removeDatabaseFilesQuietly(const QString& path) {
    // The suffix follows the whole name, as in "x.sqlite-wal". A removal that fails is ignored, so
    // the remaining names are still tried.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        removeFileQuietly(path + QString::fromLatin1(suffix));
}

void removeFolderQuietly(const QString& path) {
    std::error_code error;
    std::filesystem::remove_all(fsPathOf(path), error);
}

void removeFileIfThere(const QString& path) {
    std::error_code error;
    std::filesystem::remove(fsPathOf(path), error);
    // std::filesystem::remove does not treat a missing file as an error; the second test keeps to
    // that should the system report one.
    if (error && error != std::errc::no_such_file_or_directory)
        raiseFileError("cannot remove a file", path, error);
}

void renameReplacing(const QString& from, const QString& to) {
    std::error_code error;
    std::filesystem::rename(fsPathOf(from), fsPathOf(to), error);
    if (error) raiseFileError("cannot move a file into place", to, error);
}

void makeFolder(const QString& path) {
    std::error_code error;
    std::filesystem::create_directories(fsPathOf(path), error);
    if (error) raiseFileError("cannot make a folder", path, error);
}

void renameFolder(const QString& from, const QString& to) {
    std::error_code error;
    // Checked first because a POSIX rename replaces an empty folder at the new name without
    // complaint. If the check itself fails, the name counts as free and the rename sets error
    // afresh.
    if (std::filesystem::exists(fsPathOf(to), error))
        throw FileSystemError(QStringLiteral("the folder's new name is taken"), to);
    std::filesystem::rename(fsPathOf(from), fsPathOf(to), error);
    if (error) raiseFileError("cannot rename a folder", to, error);
}

namespace {

// Runs a write of the platform's whole-file helper, its failure raised as a FileSystemError of
// its cause naming the path.
template <typename Write>
void raisingFileErrors(const QString& path, Write&& write) {
    try {
        // An exception of a type other than std::filesystem::filesystem_error passes through as it
        // is, with the path and cause it was thrown with.
        write();
    } catch (const std::filesystem::filesystem_error& e) {
        raiseFileError("cannot write a file", path, e.code());
    }
}

}  // namespace

void copyFileSynced(const QString& from, const QString& to) {
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) {
        // Taken before the message is built, so that nothing in between replaces the system's last
        // error.
        const FileSystemError::Cause cause = lastSourceFailureCause(from);
        throw FileSystemError(QStringLiteral("cannot read a file: ") + source.errorString(), from,
                              cause);
    }
    raisingFileErrors(to, [&] {
        // The callback returns true at the end of the source and false after a short write. A
        // source of 2,500,000 bytes is read in pieces of at most 1,048,576 bytes, until a read
        // gives 0.
        writeFileInPlace(to, [&source](QIODevice& target) {
            QByteArray buffer(1 << 20, Qt::Uninitialized);
            for (;;) {
                const qint64 n = source.read(buffer.data(), buffer.size());
                // A failed read is the source's fault, never a full disk.
                if (n < 0)
                    throw FileSystemError(
                        QStringLiteral("cannot copy a file: ") + source.errorString(),
                        source.fileName(), FileSystemError::Cause::unreadable);
                if (n == 0) return true;
                if (target.write(buffer.constData(), n) != n) return false;
            }
        });
    });
}

void writeFileAtomically(const QString& path, const QByteArray& bytes) {
    raisingFileErrors(path, [&] {
        WholeFileOptions aside;
        // Beside the target, so that the rename stays within one volume; across volumes it could
        // not be a single step.
        aside.temporary = path + QStringLiteral(".tmp");
        writeWholeFile(path, bytes, aside);
    });
}

void syncToDisk(const QString& path) {
    try {
        syncWrittenFile(path);
    } catch (...) {
        // Best effort: a file or folder that cannot be synced is left as the system keeps it.
    }
}

void syncFileToDisk(const QString& path) {
    try {
        syncWrittenFile(path);
    } catch (const std::filesystem::filesystem_error& e) {
        raiseFileError("cannot write a file to the disk", path, e.code());
    }
}

QStringList plainFilesIn(const QString& folder) {
    QStringList out;
    std::error_code error;
    const auto root = fsPathOf(folder);
    // A path that is not a folder, or cannot be examined, gives an empty list; errors are raised
    // from the opening of the listing onwards.
    if (!std::filesystem::is_directory(root, error)) return out;
    std::filesystem::directory_iterator it(root, error);
    if (error) raiseFileError("cannot list a folder", folder, error);
    for (const std::filesystem::directory_entry& entry : it) {
        // symlink_status does not follow links, so a link to a regular file keeps the type of a
        // link and is left out.
        const auto status = entry.symlink_status(error);
        // Gone since the folder was read (renamed into place, removed): not in the folder.
        if (error == std::errc::no_such_file_or_directory) continue;
        if (error) raiseFileError("cannot read a file's status", folder, error);
        if (status.type() == std::filesystem::file_type::regular)
            out.push_back(folder + QLatin1Char('/') +
                          QString::fromStdU16String(entry.path().filename().u16string()));
    }
    return out;
}

// Gives bare names where plainFilesIn gives full paths, and leaves out an entry whose status
// cannot be read instead of raising.
QStringList subfoldersIn(const QString& folder) {
    QStringList out;
    std::error_code error;
    const auto root = fsPathOf(folder);
    if (!std::filesystem::is_directory(root, error)) return out;
    std::filesystem::directory_iterator it(root, error);
    if (error) raiseFileError("cannot list a folder", folder, error);
    for (const std::filesystem::directory_entry& entry : it) {
        const auto status = entry.symlink_status(error);
        if (!error && status.type() == std::filesystem::file_type::directory)
            out.push_back(QString::fromStdU16String(entry.path().filename().u16string()));
    }
    return out;
}

QString lastPathPart(const QString& path) {
    // Both separators count on every platform and the later one decides: "a/b\c.zip" gives
    // "c.zip". Without a separator both searches give -1, so mid(0) returns the whole text; a path
    // that ends in a separator gives an empty name.
    const qsizetype slash =
        std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(slash + 1);
}
