/*
 * Writes files so that a reader finds either the old content or the complete new one. The bytes go
 * to a temporary file, which is synced, closed and checked, given the old file's permissions where
 * wanted, and renamed over the target; then the folder is synced. Small system wrappers report
 * failure through errno on both platforms, and the functions above them turn it into a
 * filesystem_error after removing the temporary file. Writing in place skips the temporary file
 * and the rename.
 */
#include "platform/WholeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QRandomGenerator>
#include <cerrno>
#include <filesystem>
#include <mutex>
#include <system_error>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

enum class WholeFileOpen {
    createNew,  // a new file, for writing; fails when one stands under the name
    replace,    // for writing, made or emptied
    existing,   // a file or folder that is there, to be synced
};

#ifdef Q_OS_WIN

// Binary mode stops newline translation, which would make the size on disk differ from the count
// of bytes written. An existing file is opened for reading and writing because _commit needs a
// writable descriptor.
int systemOpen(const QString& path, WholeFileOpen how, bool) {
    const auto* wide = reinterpret_cast<const wchar_t*>(path.utf16());
    switch (how) {
        case WholeFileOpen::createNew:
            return _wopen(wide, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                          _S_IREAD | _S_IWRITE);
        case WholeFileOpen::replace:
            return _wopen(wide, _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT,
                          _S_IREAD | _S_IWRITE);
        case WholeFileOpen::existing:
            break;
    }
    return _wopen(wide, _O_RDWR | _O_BINARY | _O_NOINHERIT);
}

long long systemWrite(int fd, const char* data, long long size) {
    // _write takes an unsigned count but returns an int, so one call is capped at 1 GiB. The loop
    // in writeData sends the rest: 2.5 GiB goes out as 1, 1 and 0.5.
    const unsigned piece = static_cast<unsigned>(std::min<long long>(size, 1 << 30));
    return _write(fd, data, piece);
}

int systemSync(int fd) {
    return _commit(fd);
}

int systemClose(int fd) {
    return _close(fd);
}

// Puts Windows errors into errno terms, so lastError can serve both platforms; unlisted codes
// become EIO.
int errnoOfWindowsError(DWORD error) {
    switch (error) {
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:
            return EACCES;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return EBUSY;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return ENOENT;
        default:
            return EIO;
    }
}

int systemRename(const QString& from, const QString& to) {
    // Write-through makes the call return only once the move has reached the disk, which matters
    // because folders are not synced here.
    if (MoveFileExW(reinterpret_cast<const wchar_t*>(from.utf16()),
                    reinterpret_cast<const wchar_t*>(to.utf16()),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return 0;
    errno = errnoOfWindowsError(GetLastError());
    return -1;
}

#else

int systemOpen(const QString& path, WholeFileOpen how, bool ownerOnly) {
    const QByteArray native = QFile::encodeName(path);
    // The mode applies only when open creates the file, and the umask still narrows it: 0666 under
    // umask 022 becomes 0644.
    const mode_t mode = ownerOnly ? 0600 : 0666;
    switch (how) {
        case WholeFileOpen::createNew:
            return ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        case WholeFileOpen::replace:
            return ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
        case WholeFileOpen::existing:
            break;
    }
    // Read-only is enough for fsync and is the only way to open a folder, which syncFolder relies
    // on.
    return ::open(native.constData(), O_RDONLY | O_CLOEXEC);
}

long long systemWrite(int fd, const char* data, long long size) {
    return ::write(fd, data, static_cast<size_t>(size));
}

int systemSync(int fd) {
    return ::fsync(fd);
}

int systemClose(int fd) {
    return ::close(fd);
}

int systemRename(const QString& from, const QString& to) {
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData());
}

#endif

// Callers clear errno before the system call, so a stale value is not reported. If the failed call
// set none, EIO stands in, because a zero code would read as success.
std::error_code lastError() {
    return std::error_code(errno ? errno : EIO, std::generic_category());
}

[[noreturn]] void raise(const char* what, const QString& path, const std::error_code& error) {
    throw std::filesystem::filesystem_error(what, std::filesystem::path(path.toStdU16String()),
                                            error);
}

// A file open for writing, every write handed to the system at once; the first failure is kept.
class CheckedFileDevice final : public QIODevice {
  public:
    // Unbuffered, so a write error shows up in the same call. The device does not own fd: whoever
    // opened it must still close it.
    explicit CheckedFileDevice(int fd) : fd_(fd) { open(QIODevice::WriteOnly | Unbuffered); }
    bool isSequential() const override { return true; }
    const std::error_code& failure() const { return failure_; }
    long long written() const { return written_; }

  protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override {
        // After one failure nothing more is written, so a writer that ignores the error cannot
        // append later pieces behind a gap.
        if (failure_) return -1;
        qint64 done = 0;
        while (done < size) {
            errno = 0;
            const long long n = systemWrite(fd_, data + done, size - done);
            // A signal interrupted the call before it wrote anything, so the same piece is tried
            // again.
            if (n < 0 && errno == EINTR) continue;
            // A result of zero is treated as a failure too, since the loop would otherwise never
            // advance.
            if (n <= 0) {
                failure_ = n < 0 ? lastError() : std::make_error_code(std::errc::io_error);
                setErrorString(QString::fromStdString(failure_.message()));
                return -1;
            }
            done += n;
        }
        // Counts only calls that completed; writeOpenFile compares the total with the file's size.
        written_ += done;
        return done;
    }

  private:
    int fd_;
    std::error_code failure_;
    long long written_ = 0;
};

// The error_code overload does not throw on a failed removal, so the failure being reported stays
// the one the caller sees.
void removeQuietly(const QString& path) {
    std::error_code ignored;
    std::filesystem::remove(std::filesystem::path(path.toStdU16String()), ignored);
}

std::mutex& syncObserverMutex() {
    static std::mutex m;
    return m;
}

std::function<void(const QString&)>& syncObserver() {
    static std::function<void(const QString&)> observer;
    return observer;
}

// The observer runs with the mutex held, so it must not sync a file through these functions or
// replace itself: either would lock the same mutex again.
void tellSyncObserver(const QString& path) {
    std::lock_guard lock(syncObserverMutex());
    if (syncObserver()) syncObserver()(path);
}

// Syncs and closes fd, open on path, both checked; fd is closed in every case.
std::error_code syncAndClose(int fd, const QString& path) {
    tellSyncObserver(path);
    errno = 0;
    std::error_code error;
    if (systemSync(fd) != 0) error = lastError();
    errno = 0;
    // The close is checked as well because some file systems report a write error only then. An
    // earlier sync error is kept, being the first cause.
    if (systemClose(fd) != 0 && !error) error = lastError();
    return error;
}

// Writes the file open as fd at path through write, synced, closed and its size read back;
// removes it and throws on any failure.
void writeOpenFile(int fd, const QString& path, const std::function<bool(QIODevice&)>& write) {
    std::error_code error;
    long long written = 0;
    try {
        CheckedFileDevice device(fd);
        const bool wrote = write(device);
        // The device's own error comes first, even when write returned true; a plain false without
        // a system error becomes io_error.
        error = device.failure();
        if (!wrote && !error) error = std::make_error_code(std::errc::io_error);
        written = device.written();
    } catch (...) {
        // The device leaves fd open, so it is closed here before the file is removed; Windows
        // would refuse to delete it while open.
        systemClose(fd);
        removeQuietly(path);
        throw;
    }
    if (error) {
        systemClose(fd);
        removeQuietly(path);
        raise("cannot write the file", path, error);
    }
    // From here on fd is closed whether or not this succeeded, so the failure branches only remove
    // the file.
    if (const std::error_code closing = syncAndClose(fd, path)) {
        removeQuietly(path);
        raise("cannot write the file to the disk", path, closing);
    }
    // Asks the file system by name after the close: if 10 bytes were accepted and the file shows
    // 8, the write fails.
    if (QFileInfo(path).size() != written) {
        removeQuietly(path);
        raise("the file on the disk is not what was written", path,
              std::make_error_code(std::errc::io_error));
    }
}

// The folder's entries made durable (a rename in it); a folder that cannot be synced (Windows
// syncs none) is left as the system keeps it.
void syncFolder(const QString& folder) {
    const int fd = systemOpen(folder, WholeFileOpen::existing, false);
    if (fd < 0) return;
    (void)syncAndClose(fd, folder);
}

// A new file beside path (or the temporary name the options give), open for writing: its name
// and descriptor.
std::pair<QString, int> openBeside(const QString& path, const WholeFileOptions& options) {
    const bool ownerOnly = options.ownerOnly;
    // A name given by the caller is used as it stands, and a file already there is emptied.
    if (!options.temporary.isEmpty()) {
        errno = 0;
        const int fd = systemOpen(options.temporary, WholeFileOpen::replace, ownerOnly);
        if (fd < 0) raise("cannot make the file", path, lastError());
        return {options.temporary, fd};
    }
    const QFileInfo info(path);
    // The file lies in the target's folder so that the rename stays on one file system. For
    // "a.pdf" the name looks like ".a.pdf.3f2a1c.part". Exclusive creation keeps two writers off
    // the same file; a taken name is retried up to 16 times, while any other error throws at once.
    for (int attempt = 0;; ++attempt) {
        const QString temporary =
            info.absolutePath() + QStringLiteral("/.") + info.fileName() + QLatin1Char('.') +
            QString::number(QRandomGenerator::global()->generate() & 0xffffff, 16) +
            QStringLiteral(".part");
        errno = 0;
        const int fd = systemOpen(temporary, WholeFileOpen::createNew, ownerOnly);
        if (fd >= 0) return {temporary, fd};
        if (errno != EEXIST || attempt >= 16) raise("cannot make the file", path, lastError());
    }
}

// The temporary file given the permissions the file it replaces had, when it is not the user's
// alone.
void keepPermissions(const QString& temporary, const QString& path,
                     const WholeFileOptions& options) {
    if (!options.ownerOnly && QFileInfo::exists(path))
        QFile::setPermissions(temporary, QFile::permissions(path));
}

void renameIntoPlace(const QString& temporary, const QString& path) {
    errno = 0;
    if (systemRename(temporary, path) != 0) {
        // The error is taken before the clean-up, which may change errno.
        const std::error_code error = lastError();
        removeQuietly(temporary);
        raise("cannot put the file in place", path, error);
    }
    // Syncing the file does not make its new name durable; on POSIX systems that takes a sync of
    // the folder.
    syncFolder(QFileInfo(path).absolutePath());
}

}  // namespace

void writeWholeFile(const QString& path, const std::function<bool(QIODevice&)>& write,
                    WholeFileOptions options) {
    const auto [temporary, fd] = openBeside(path, options);
    // Until the rename, path is untouched, so a throw from here leaves the old file whole.
    // Permissions are set before the rename so the file does not appear under its final name with
    // different ones.
    writeOpenFile(fd, temporary, write);
    keepPermissions(temporary, path, options);
    renameIntoPlace(temporary, path);
}

void writeWholeFile(const QString& path, const QByteArray& bytes, WholeFileOptions options) {
    writeWholeFile(
        path, [&bytes](QIODevice& file) { return file.write(bytes) == bytes.size(); }, options);
}

void writeWholeFileThrough(const QString& path,
                           const std::function<void(const QString& temporaryPath)>& write,
                           WholeFileOptions options) {
    const auto [temporary, fd] = openBeside(path, options);
    // The file was opened only to claim the name; the outside writer opens it by path itself, and
    // an open descriptor could block it on Windows.
    systemClose(fd);
    try {
        write(temporary);
    } catch (...) {
        removeQuietly(temporary);
        throw;
    }
    try {
        // The outside writer may not have synced, so the file is reopened and synced before the
        // rename can put it in place.
        syncWrittenFile(temporary);
    } catch (...) {
        removeQuietly(temporary);
        throw;
    }
    // An outside writer that said yes over an empty file did not write it.
    if (QFileInfo(temporary).size() <= 0) {
        removeQuietly(temporary);
        raise("the written file is empty", path, std::make_error_code(std::errc::io_error));
    }
    keepPermissions(temporary, path, options);
    renameIntoPlace(temporary, path);
}

// Works on a file that some other code has written and closed. On failure it throws but leaves the
// file there; removing it is up to the caller.
void syncWrittenFile(const QString& path) {
    errno = 0;
    const int fd = systemOpen(path, WholeFileOpen::existing, false);
    if (fd < 0) raise("cannot open the written file", path, lastError());
    if (const std::error_code error = syncAndClose(fd, path))
        raise("cannot write the file to the disk", path, error);
}

void writeFileInPlace(const QString& path, const std::function<bool(QIODevice&)>& write) {
    errno = 0;
    // The old content is gone as soon as this open succeeds, and a failed write then removes the
    // file, so path may end up with no file at all.
    const int fd = systemOpen(path, WholeFileOpen::replace, false);
    if (fd < 0) raise("cannot make the file", path, lastError());
    writeOpenFile(fd, path, write);
}

void setSyncObserverForTesting(std::function<void(const QString&)> observer) {
    // Waits for an observer call in progress to finish before swapping it; an empty function turns
    // observing off.
    std::lock_guard lock(syncObserverMutex());
    syncObserver() = std::move(observer);
}
