#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <system_error>

#include "platform/WholeFile.h"
#include "shell/FileSystemError.h"

// The small file steps of the backup work. Every failure that is raised is a FileSystemError
// naming the path; the "quietly" forms ignore every error.

// Removes a file; nothing when it is not there.
void removeFileQuietly(const QString& path);
// Removes the file and its "-journal", "-wal" and "-shm" companions.
void removeDatabaseFilesQuietly(const QString& path);
// Removes a folder with everything in it; nothing when it is not there.
void removeFolderQuietly(const QString& path);
// Removes the file when it is there; a failure to remove it is raised.
void removeFileIfThere(const QString& path);

// Renames from onto to, replacing a file at to (one step of the file system). Raised on failure.
void renameReplacing(const QString& from, const QString& to);
// Makes the folder with its parents; nothing when it is there. Raised on failure.
void makeFolder(const QString& path);
// Renames a folder to a name that is not taken. Raised on failure.
void renameFolder(const QString& from, const QString& to);
// The cause of a file to be read in (a backup to import or send) that could not be opened: not
// there, a folder, not to be read, else the cause of the system's error (readFailureCause).
FileSystemError::Cause sourceFailureCause(const QString& path, const std::error_code& error);
// The same with the system's last error, read first (errno; on Windows the thread's last error).
FileSystemError::Cause lastSourceFailureCause(const QString& path);
// Copies a file byte for byte to a new file (replacing one there), synced to disk, each write
// checked and its size read back (writeFileInPlace). Raised on failure; a partly written copy is
// removed.
void copyFileSynced(const QString& from, const QString& to);
// Writes the bytes to a file under a temporary name beside it (path + ".tmp"), syncs and renames
// it into place, the folder synced (writeWholeFile). Raised on failure; nothing is left behind.
void writeFileAtomically(const QString& path, const QByteArray& bytes);

// Makes the file's (or folder's) written content durable: flushed to the disk, as far as the
// system can (a failure is ignored). Tests see each one through setSyncObserverForTesting
// (platform/WholeFile.h), as every sync of the whole-file writes.
void syncToDisk(const QString& path);
// The same for a file whose content must be on the disk before the next step: a failed sync is
// raised.
void syncFileToDisk(const QString& path);

// The plain files (no folders, no links) directly in a folder, in the order the listing gives
// them; empty when the folder is missing. Raised when it cannot be listed.
QStringList plainFilesIn(const QString& folder);
// The sub-folders directly in a folder (their names).
QStringList subfoldersIn(const QString& folder);

// The base name after the last "/" or "\".
QString lastPathPart(const QString& path);
