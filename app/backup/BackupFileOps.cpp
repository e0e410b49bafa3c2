#include "backup/BackupFileOps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "shell/FileSystemError.h"

#ifdef Q_OS_WIN
#include <io.h>
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#endif

namespace {

std::filesystem::path fsPathOf(const QString& path) {
    return std::filesystem::path(path.toStdU16String());
}

[[noreturn]] void raiseFileError(const char* what, const QString& path,
                                 const std::error_code& error) {
    throw FileSystemError(
        QString::fromLatin1(what) + QStringLiteral(": ") + QString::fromStdString(error.message()),
        path, fileFailureCause(error));
}

std::mutex& syncObserverMutex() {
    static std::mutex m;
    return m;
}

std::function<void(const QString&)>& syncObserver() {
    static std::function<void(const QString&)> observer;
    return observer;
}

}  // namespace

namespace {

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

FileSystemError::Cause lastSourceFailureCause(const QString& path) {
    return sourceFailureCause(path, lastSystemError());
}

void setSyncObserverForTesting(std::function<void(const QString&)> observer) {
    std::lock_guard lock(syncObserverMutex());
    syncObserver() = std::move(observer);
}

void removeFileQuietly(const QString& path) {
    std::error_code error;
    std::filesystem::remove(fsPathOf(path), error);
}

void removeDatabaseFilesQuietly(const QString& path) {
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
    if (std::filesystem::exists(fsPathOf(to), error))
        throw FileSystemError(QStringLiteral("the folder's new name is taken"), to);
    std::filesystem::rename(fsPathOf(from), fsPathOf(to), error);
    if (error) raiseFileError("cannot rename a folder", to, error);
}

void copyFileSynced(const QString& from, const QString& to) {
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) {
        const FileSystemError::Cause cause = lastSourceFailureCause(from);
        throw FileSystemError(QStringLiteral("cannot read a file: ") + source.errorString(), from,
                              cause);
    }
    QFile target(to);
    if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        const FileSystemError::Cause cause = lastFileFailureCause();
        throw FileSystemError(QStringLiteral("cannot write a file: ") + target.errorString(), to,
                              cause);
    }
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = source.read(buffer.data(), buffer.size());
        if (n < 0 || (n > 0 && target.write(buffer.constData(), n) != n)) {
            // A failed read is the source's fault, never a full disk.
            const FileSystemError::Cause cause =
                n < 0 ? FileSystemError::Cause::unreadable : lastFileFailureCause();
            const QString why = n < 0 ? source.errorString() : target.errorString();
            target.close();
            removeFileQuietly(to);
            throw FileSystemError(QStringLiteral("cannot copy a file: ") + why, to, cause);
        }
        if (n == 0) break;
    }
    if (!target.flush()) {
        const FileSystemError::Cause cause = lastFileFailureCause();
        target.close();
        removeFileQuietly(to);
        throw FileSystemError(QStringLiteral("cannot copy a file: ") + target.errorString(), to,
                              cause);
    }
    target.close();
    syncToDisk(to);
}

void writeFileAtomically(const QString& path, const QByteArray& bytes) {
    const QString temporary = path + QStringLiteral(".tmp");
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size() || !file.flush()) {
        const FileSystemError::Cause cause = lastFileFailureCause();
        const QString why = file.errorString();
        file.close();
        removeFileQuietly(temporary);
        throw FileSystemError(QStringLiteral("cannot write a file: ") + why, path, cause);
    }
    file.close();
    syncToDisk(temporary);
    renameReplacing(temporary, path);
    syncToDisk(QFileInfo(path).absolutePath());
}

void syncToDisk(const QString& path) {
    {
        std::lock_guard lock(syncObserverMutex());
        if (syncObserver()) syncObserver()(path);
    }
#ifdef Q_OS_WIN
    if (QFileInfo(path).isDir()) return;  // folders are not flushed on Windows
    QFile file(path);
    if (file.open(QIODevice::ReadWrite)) _commit(file.handle());
#else
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
#endif
}

QStringList plainFilesIn(const QString& folder) {
    QStringList out;
    std::error_code error;
    const auto root = fsPathOf(folder);
    if (!std::filesystem::is_directory(root, error)) return out;
    std::filesystem::directory_iterator it(root, error);
    if (error) raiseFileError("cannot list a folder", folder, error);
    for (const std::filesystem::directory_entry& entry : it) {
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
    const qsizetype slash =
        std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(slash + 1);
}
