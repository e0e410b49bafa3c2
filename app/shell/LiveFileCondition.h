#pragma once

#include <QFuture>
#include <QString>
#include <exception>
#include <optional>

// What the start-up check found about the live file, for the whole run. When it is damaged,
// a copy of the file as found is kept beside it, and writes wait behind one question (the
// kit's write gate): restore a backup now, or go on writing in this file knowingly. The check
// is the home's (home/FileDamageCheck.h), the copy the backups' (backup/DamagedFile.h); the
// state is here, below every subsystem, since the sign-in's stamp asks it too.

// "checking" while the start-up check reads the file beside the database worker;
// "unanswered" when the last check began but could not read the file (a lock held past its
// wait): nothing is known of the file then, and nothing of the program writes into it until a
// check has read it. "unchecked": no check began (a run that never asks, as some tests).
enum class LiveFileCondition { unchecked, checking, unanswered, sound, damaged };

struct DamagedFileState {
    LiveFileCondition condition = LiveFileCondition::unchecked;
    std::optional<QString> keptCopy;  // the copy of the file as found, when it could be made
    bool writingAccepted = false;     // the user chose to go on writing in this file
    std::exception_ptr checkFailure;  // what kept the last check from reading it (unanswered)
};

DamagedFileState damagedFileState();
// The start-up check began (or joined the one running): its number. Until its result is
// recorded (or it ends without one) the questions below that need the result (ownWritesHeld,
// liveFileKnownDamaged) wait for it off the UI thread, and the UI thread awaits
// liveFileCheckEnded before it asks them.
int beginLiveFileCheck();
// The check's result; damaged with the copy made of the file (none when it could not be).
void recordLiveFileSound();
void recordLiveFileDamaged(std::optional<QString> keptCopy);
// The check of that number ended without a result (it could not run, for the failure given): the
// file is unanswered until a check reads it. Nothing when another check has begun since.
void endLiveFileCheckUnknown(int check, std::exception_ptr failure);
// Finishes when no check is running (at once when none is).
QFuture<void> liveFileCheckEnded();
// The user's answer "go on writing in this file": later writes pass without the question.
void acceptWritingToDamagedFile();
// True while writes must ask first: damaged and not yet accepted.
bool damagedFileQuestionPending();
// True while the program's own writes, which no user started on a screen (the sign-in's stamp,
// the lookup codes' back-fill, publishing, the automatic backup's notes), must leave the file
// alone: damaged and the user has not chosen to go on, or unanswered. Off the UI thread it
// waits for a running check's result: asked on the database worker, before the write. On the
// UI thread, which never waits, a check still running holds them too.
bool ownWritesHeld();
// What kept the last check from reading the file while it is unanswered, else null. Off the UI
// thread it waits for a running check's result.
std::exception_ptr liveFileCheckFailure();
// On the database worker, before a write of the program's own that is not simply left out when
// held (the sign-in's stamp, the PIN's failure count): while the file is unanswered, throws what
// kept the check from reading it (a lock: it passes, and the start tries again), so that the
// write fails as the check did and nothing reaches the file. Waits for a running check first.
void refuseWriteWhileUnanswered();
// The database's opening gate (AppDatabase::setOpeningGate), on the worker: while the file is
// unanswered, throws as refuseWriteWhileUnanswered (a failure that would not pass by itself as
// an OpeningHeldError with its sentence, so that a later try opens again); while the question is
// pending, throws an OpeningHeldError with heldOpeningSentence. So the opening of a file the
// check has not read, or of a damaged one, writes nothing (no upgrade of an older version)
// until the check has read it and the user has chosen.
void holdOpeningOfDamagedFile();
QString heldOpeningSentence();
// True when the check found damage (backups made now say so in their name). Off the UI thread it
// waits for a running check's result.
bool liveFileKnownDamaged();
// Back to unchecked, as at the start of a run (tests).
void resetDamagedFileState();
