#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// What the start-up check found about the live file, for the whole run. When it is damaged,
// a copy of the file as found is kept beside it, and writes wait behind one question (the
// kit's write gate): restore a backup now, or go on writing in this file knowingly.

enum class LiveFileCondition { unchecked, sound, damaged };

struct DamagedFileState {
    LiveFileCondition condition = LiveFileCondition::unchecked;
    std::optional<QString> keptCopy;  // the copy of the file as found, when it could be made
    bool writingAccepted = false;     // the user chose to go on writing in this file
};

DamagedFileState damagedFileState();
// The check's result; damaged with the copy made of the file (none when it could not be).
void recordLiveFileSound();
void recordLiveFileDamaged(std::optional<QString> keptCopy);
// The user's answer "go on writing in this file": later writes pass without the question.
void acceptWritingToDamagedFile();
// True while writes must ask first: damaged and not yet accepted.
bool damagedFileQuestionPending();
// True when the check found damage (backups made now say so in their name).
bool liveFileKnownDamaged();
// Back to unchecked, as at the start of a run (tests).
void resetDamagedFileState();

// Copies the database file, as it lies, to "<file>.تالف-yyyy-MM-dd_HH-mm-ss" beside it
// ("-2", "-3" ... when that name is taken: an earlier copy is never overwritten), through a
// temporary name. Answers the copy's path; throws a FileSystemError when it cannot be made.
QString keepDamagedFileCopy(const QString& databasePath, const QDateTime& now);

// The question's wording and buttons.
QString damagedFileQuestionTitle();
QString damagedFileQuestionText();
QString damagedFileRestoreButton();
QString damagedFileGoOnButton();
