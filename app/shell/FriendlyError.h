#pragma once

#include <QString>
#include <exception>

// The one Egyptian Arabic sentence shown for a caught error: a fixed sentence for time-outs, lost
// connections, duplicate data and a busy database; for a failure the system reported (a file or
// folder operation, SQLite) the sentence of its cause, never its text: a read-only file or
// folder, one held by another program, one that is not there, a picked photo gone missing, a
// file that may not be read or could not be read, other storage failures (a full disk), a
// database file that cannot be opened, one that is no database and one that is damaged; else the
// error's own Arabic message without its kind prefix. Writes one debug line per call (the
// error's text); never fails.
QString friendlyError(const std::exception_ptr& error);
QString friendlyError(const std::exception& error);

// The sentences of a read-only file or folder, of one another program holds open, and of a
// picture that is no longer where it was picked.
QString readOnlySentence();
QString busyFileSentence();
QString missingSourceSentence();

// The sentences of a file or folder that is not there, of a file to be read that may not be
// read, and of one whose reading broke off.
QString notFoundSentence();
QString readDeniedSentence();
QString unreadableFileSentence();

// The sentences of the database file's own failures.
QString cannotOpenFileSentence();
QString notADatabaseSentence();
QString damagedFileSentence();

// What an error reports as its description: its message; "null" for no error.
QString errorTextForm(const std::exception_ptr& error);
