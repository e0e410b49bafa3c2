#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

#include "shell/LiveFileCondition.h"

// The start-up check's copy of a damaged live file and the question that writes wait behind
// (the state the check records is in shell/LiveFileCondition.h).

// Keeps the database file, as it lies, as "<file>.تالف-yyyy-MM-dd_HH-mm-ss-<damage>" beside it,
// where <damage> is eight hex digits naming the damage report ("-2", "-3" ... when that name is
// taken: an earlier copy is never overwritten), copied through a temporary name. A copy kept
// earlier for the same damage (the same report) is answered instead of a new one, so one
// damage is kept once however often the program starts. Answers the copy's path; throws a
// FileSystemError when it cannot be made.
QString keepDamagedFileCopy(const QString& databasePath, const QDateTime& now,
                            const QString& damageReport);

// The question's wording and buttons.
QString damagedFileQuestionTitle();
QString damagedFileQuestionText();
QString damagedFileRestoreButton();
QString damagedFileGoOnButton();
// Where the copy as found is, for the banner: empty when none was kept.
QString keptCopySentence();
