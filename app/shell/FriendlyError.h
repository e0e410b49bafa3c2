#pragma once

#include <QString>
#include <exception>

// The one Egyptian Arabic sentence shown for a caught error: the error's own Arabic message
// without its kind prefix, or a fixed sentence for time-outs, lost connections, duplicate data,
// a busy database, a read-only file or folder, one held by another program, a picked file gone
// missing, other storage failures (a full disk), a database file that cannot be opened, one that is
// no database and one that is damaged. Writes one debug line per call; never fails.
QString friendlyError(const std::exception_ptr& error);
QString friendlyError(const std::exception& error);

// The sentences of a read-only file or folder, of one another program holds open, and of a
// picture that is no longer where it was picked.
QString readOnlySentence();
QString busyFileSentence();
QString missingSourceSentence();

// The sentences of the database file's own failures.
QString cannotOpenFileSentence();
QString notADatabaseSentence();
QString damagedFileSentence();

// What an error reports as its description: its message; "null" for no error.
QString errorTextForm(const std::exception_ptr& error);
