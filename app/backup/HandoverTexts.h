#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <exception>
#include <optional>

#include "backup/HandoffClaim.h"
#include "backup/HandoverState.h"

// The sentences of the hand-over card and of the Drive section of the backup screen.

// The hand-over card's status box: no data on Drive yet, the work free, held here, held by
// another computer, or not known because the state file could not be read.
enum class HandoverStatusTone { noData, free, here, elsewhere, unreadable };
struct HandoverStatus {
    HandoverStatusTone tone = HandoverStatusTone::noData;
    QString text;
};
HandoverStatus handoverStatus(const HandoverState& state, bool heldHere);

// The sentence of a failed Drive or hand-over action: a DriveError's own, else the prefix and
// the error's sentence (backupErrorText).
QString driveFailureText(const std::exception_ptr& failure, const QString& prefix);
// The sentence of a failed link of the Google account: a DriveError's own, the network's
// sentence for a lost connection or a stall, else a plain sentence to try again (a sign-in
// that went wrong on the way needs no backup).
QString linkFailureText(const std::exception_ptr& failure);
// The refusal of the backup actions for a user without the backup right.
QString backupRightRefusal();

// The refusal of taking the work while another computer holds it.
QString heldElsewhereRefusal(const HandoverState& state);
// The refusal of taking the work this computer already holds.
QString alreadyHeldHereRefusal();
// The refusal of giving the work that another computer holds.
QString notHolderRefusal(const HandoverState& state);
// The refusal of giving while the work on Drive is free and was given by another computer.
QString givenByAnotherRefusal(const HandoverState& state);
// The refusals of taking and of giving while the state file on Drive cannot be read.
QString unreadableStateTakeRefusal();
QString unreadableStateGiveRefusal();
// The restart dialog's text after a take, by the claim's outcome.
QString handoverTakenText(HandoffClaim claim);

// A Drive copy's row in the Drive section: its title (the name without ".zip", "_" as blanks)
// and its subtitle (the date when known, then the size, joined by " • ").
QString driveCopyTitle(const QString& name);
// The size: sizeText with " ميجابايت" (backup/BackupFiles.h), empty for an empty copy.
QString driveCopySizeText(std::int64_t bytes);
QString driveCopySubtitle(const std::optional<QDateTime>& modified, std::int64_t bytes);
