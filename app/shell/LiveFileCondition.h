#pragma once

#include <QFuture>
#include <QString>
#include <optional>

// What the start-up check found about the live file, for the whole run. When it is damaged,
// a copy of the file as found is kept beside it, and writes wait behind one question (the
// kit's write gate): restore a backup now, or go on writing in this file knowingly. The check
// is the home's (home/FileDamageCheck.h), the copy the backups' (backup/DamagedFile.h); the
// state is here, below every subsystem, since the sign-in's stamp asks it too.

// "checking" while the start-up check reads the file beside the database worker.
enum class LiveFileCondition { unchecked, checking, sound, damaged };

struct DamagedFileState {
    LiveFileCondition condition = LiveFileCondition::unchecked;
    std::optional<QString> keptCopy;  // the copy of the file as found, when it could be made
    bool writingAccepted = false;     // the user chose to go on writing in this file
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
// The check of that number ended without a result (it could not run): the file stays unchecked.
// Nothing when another check has begun since.
void endLiveFileCheckUnknown(int check);
// Finishes when no check is running (at once when none is).
QFuture<void> liveFileCheckEnded();
// The user's answer "go on writing in this file": later writes pass without the question.
void acceptWritingToDamagedFile();
// True while writes must ask first: damaged and not yet accepted.
bool damagedFileQuestionPending();
// True while the program's own writes, which no user started on a screen (the sign-in's stamp,
// the lookup codes' back-fill, publishing, the automatic backup's notes), must leave the file
// alone: damaged and the user has not chosen to go on. Off the UI thread it waits for a running
// check's result: asked on the database worker, before the write.
bool ownWritesHeld();
// The database's opening gate (AppDatabase::setOpeningGate), on the worker: while
// ownWritesHeld, throws an OpeningHeldError with heldOpeningSentence, so that the opening of a
// damaged file writes nothing (no upgrade of an older version) until the user has chosen.
void holdOpeningOfDamagedFile();
QString heldOpeningSentence();
// True when the check found damage (backups made now say so in their name). Off the UI thread it
// waits for a running check's result.
bool liveFileKnownDamaged();
// Back to unchecked, as at the start of a run (tests).
void resetDamagedFileState();
