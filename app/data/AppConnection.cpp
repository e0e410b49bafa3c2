/*
 * Opens a database file with the program's settings and sorts captured exceptions by SQLite's
 * primary result code. openAppConnection restates one kind of "cannot open" as a read-only error
 * before it leaves. The two classifiers rethrow the stored exception to learn its type and answer
 * false for a null one.
 */
#include "data/AppConnection.h"

#include <sqlite3.h>

#include <QFileInfo>

#include "data/Errors.h"

namespace {

bool vfsAccess(sqlite3_vfs* vfs, const QByteArray& path, int flags) {
    int result = 0;
    // A check that itself fails counts as "no", so the caller cannot tell the two apart.
    if (vfs->xAccess(vfs, path.constData(), flags, &result) != SQLITE_OK) return false;
    return result != 0;
}

// The file is missing and its folder exists but may not be written: what SQLite reports as
// "unable to open database file" when it cannot create the file. Asked through SQLite's own
// file layer, so it sees the folder as SQLite does.
bool cannotCreateInReadOnlyFolder(const QString& path) {
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    if (!vfs) return false;
    const QFileInfo info(path);
    const QByteArray file = info.absoluteFilePath().toUtf8();
    const QByteArray folder = info.absolutePath().toUtf8();
    // An existing file rules this case out at once: then creating it was not what failed.
    return !vfsAccess(vfs, file, SQLITE_ACCESS_EXISTS) &&
           vfsAccess(vfs, folder, SQLITE_ACCESS_EXISTS) &&
           !vfsAccess(vfs, folder, SQLITE_ACCESS_READWRITE);
}

}  // namespace

Db openAppConnection(const QString& path) {
    // Holds the Db past the try block, so the catch covers only the opening and not the setup
    // below.
    std::optional<Db> opened;
    try {
        opened.emplace(Db::open(path));
    } catch (const SqliteError& e) {
        if (e.resultCode == SQLITE_CANTOPEN && cannotCreateInReadOnlyFolder(path))
            throw SqliteError(SQLITE_READONLY, SQLITE_READONLY_DIRECTORY,
                              QString::fromUtf8(sqlite3_errstr(SQLITE_READONLY_DIRECTORY)));
        throw;
    }
    Db db = std::move(*opened);
    db.connection().setBusyTimeout(appBusyTimeoutMs);
    db.execute(QStringLiteral("PRAGMA synchronous = EXTRA"));
    return db;
}

bool isLockFailure(const std::exception_ptr& failure) {
    if (!failure) return false;
    try {
        std::rethrow_exception(failure);
    } catch (const SqliteError& e) {
        return e.resultCode == SQLITE_BUSY || e.resultCode == SQLITE_LOCKED;
    } catch (...) {
        return false;
    }
}

bool isPassingOpenFailure(const std::exception_ptr& failure) {
    if (!failure) return false;
    try {
        std::rethrow_exception(failure);
    } catch (const SqliteError& e) {
        // Both codes of isLockFailure are among these, so a lock failure is a passing one too.
        switch (e.resultCode) {
            case SQLITE_BUSY:
            case SQLITE_LOCKED:
            case SQLITE_READONLY:
            case SQLITE_FULL:
            case SQLITE_CANTOPEN:
            case SQLITE_IOERR:
            case SQLITE_PERM:
                return true;
            default:
                return false;
        }
    } catch (const OpeningHeldError&) {
        return true;
    } catch (...) {
        return false;
    }
}
