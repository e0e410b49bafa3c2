#pragma once

#include <QString>
#include <exception>

#include "data/Db.h"

// The program's own connection to the shop's file, as the database worker opens it.

// How long a statement of the program's connection waits for a lock that another connection
// (a backup copying the file, another program) holds before it gives up.
inline constexpr int appBusyTimeoutMs = 5000;

// Opens the file at path, creating it when missing. Statements wait up to appBusyTimeoutMs for
// a lock; a commit is durable once it returns (synchronous EXTRA: the removal of the journal is
// synced too, so a power cut right after a commit does not take it back). A file that cannot be
// created because its folder is read-only fails with SQLite's read-only error, not with
// "unable to open".
Db openAppConnection(const QString& path);

// Whether a failure to open the file comes from its surroundings and may pass: a lock held by
// another connection, a read-only or full disk, a folder that cannot be reached. The worker does
// not keep such a failure, so a later statement tries again. A file of a newer program, a file
// that is not a database and a failing schema step are no such failures; an opening held before
// its first write (OpeningHeldError) is one.
bool isPassingOpenFailure(const std::exception_ptr& failure);
// Whether the failure is a lock another connection held past the busy wait: it passes by itself
// once that connection lets go.
bool isLockFailure(const std::exception_ptr& failure);
