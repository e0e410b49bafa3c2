#pragma once

// Writing a whole file so that, once the call returns, its bytes are on the disk. Every write,
// the sync and the close are checked one by one (Qt's QSaveFile::commit() says yes after a
// buffered write that failed on a full disk), the file's size is read back, and on any failure
// the file that was being written is removed: nothing is left behind, and an older file under the
// name stays as it was. Failures are thrown as std::filesystem::filesystem_error carrying the
// system's error of the step that failed (its cause: a full disk, a read-only folder, ...).

#include <QByteArray>
#include <QString>
#include <functional>

class QIODevice;

struct WholeFileOptions {
    // The file is the user's alone (read and written by the owner only). Else a file replaced
    // keeps the permissions it had, and a new one gets the system's default.
    bool ownerOnly = false;
    // The temporary name to write under (a file left there by an earlier try is replaced);
    // empty for a new hidden name beside the file, "." + its name + a random part + ".part".
    QString temporary;
};

// Writes path whole: under a temporary name in the same folder, synced, its size checked, then
// renamed over path and the folder synced. write is handed the file and writes it in as many
// pieces as it likes (false, or a throw, when it could not write it all; a throw goes on
// unchanged after the temporary file is removed). Each write to the device goes to the system
// at once and fails with its error.
void writeWholeFile(const QString& path, const std::function<bool(QIODevice&)>& write,
                    WholeFileOptions options = {});
void writeWholeFile(const QString& path, const QByteArray& bytes, WholeFileOptions options = {});

// The same for a file an outside writer makes by its path (a workbook library): write is handed
// the temporary path and writes the file there (throwing when it failed); the file is then
// synced, must not be empty, and is renamed over path.
void writeWholeFileThrough(const QString& path,
                           const std::function<void(const QString& temporaryPath)>& write,
                           WholeFileOptions options = {});

// Writes path itself, replacing a file there, with the same checks and sync: for a file that is
// already under a temporary name its caller renames (a backup's copy, an unpacked file). On
// failure the file at path is removed.
void writeFileInPlace(const QString& path, const std::function<bool(QIODevice&)>& write);

// Syncs a file an outside writer has written (a zip library), or a folder, to the disk, the
// sync's answer checked: throws when the system could not put it there (or open it to sync it;
// Windows opens no folder).
void syncWrittenFile(const QString& path);

// Tests: called with the path of every file and folder synced here before it is synced, from
// the calling thread; none to stop.
void setSyncObserverForTesting(std::function<void(const QString&)> observer);
