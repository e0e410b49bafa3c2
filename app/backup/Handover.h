#pragma once

#include <QCoroTask>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "backup/BackupProgress.h"
#include "backup/GoogleHttp.h"
#include "backup/HandoffClaim.h"
#include "backup/HandoverState.h"

// Giving and taking the shop's work between computers through the Drive folder. The computer
// that holds the work gives it away by uploading a backup of kind "تسليم" and marking the work
// free; another takes it by downloading that backup, restoring it and claiming the work under
// its own name. Computers meet only through the state file on Drive: a claim writes its token,
// waits a moment for a rival claim to land, and reads the file back; the last writer wins.

// The two hand-over files of the Drive folder. Each call opens and closes its own Drive client
// and finds the folder itself; a Drive error answer or a lost connection is a DriveError. The
// data file's transfers report their bytes to the progress given (which may be empty).
class HandoverDrive {
  public:
    virtual ~HandoverDrive() = default;
    // Whether the data file exists (false without a folder).
    virtual QCoro::Task<bool> handoverZipExists() = 0;
    // The state file's text (strict UTF-8), none when it or the folder is missing.
    virtual QCoro::Task<std::optional<QString>> readHandoverStateText() = 0;
    // Replaces the state file's content, or creates it (and the folder when missing).
    virtual QCoro::Task<void> writeHandoverStateText(QString text) = 0;
    // Downloads the data file into the folder under its own name; none when it is missing.
    virtual QCoro::Task<std::optional<QString>> downloadHandoverZip(QString folder,
                                                                    TransferProgress progress) = 0;
    // Replaces the data file's content with the local file, or creates it.
    virtual QCoro::Task<void> uploadHandoverZip(QString file, TransferProgress progress) = 0;
};

// This computer as the hand-over names it: its device identity and the label other computers
// see as the holder's name.
struct HandoverComputer {
    QString identity;
    QString label;
};

// This computer: deviceIdentity and deviceLabel.
HandoverComputer thisComputer();
bool isHeldHere(const HandoverState& state, const HandoverComputer& here);

// The hand-over files of this process: those of the linked account's Drive folder, each call
// through its own Drive client. Tests put a fake in their place.
HandoverDrive& handoverDrive();
void setHandoverDrive(std::shared_ptr<HandoverDrive> drive);  // none: back to Google Drive

// Reads the state from Drive (the state file and whether the data file exists) and brings this
// computer's role file up to date.
QCoro::Task<HandoverState> readHandoverState(HandoverDrive& drive, HandoverComputer here);

// The transfer of the data file (the give's upload, the take's download) reports its bytes to a
// TransferProgress: done of total while the size is known (total -1 while it is not), and, once
// the transfer is over, whether it succeeded or failed, one last report of 0 of -1: from there
// on no size is known (the backup or the restore around the transfer has none).

// The data file downloaded into the backup folder and the state it was fetched under.
struct FetchedHandover {
    QString file;
    HandoverState state;
};
// Refuses (DriveError) when no data is on Drive, when another computer holds the work, or when
// this one already holds it; else downloads the data. The download reports to transfer as
// below.
QCoro::Task<FetchedHandover> fetchHandoverData(HandoverDrive& drive, HandoverComputer here,
                                               TransferProgress transfer = {});

// How long a claim waits before it reads the state back.
inline constexpr std::chrono::milliseconds handoverSettleTime{2000};

// Claims the work for this computer after its data was fetched under the given state; the role
// follows the outcome. Never fails: a failure of Drive gives unknown.
QCoro::Task<HandoffClaim> claimHandover(HandoverDrive& drive, HandoverComputer here,
                                        HandoverState fetched,
                                        std::chrono::milliseconds settle = handoverSettleTime);

// Gives the work away: refuses (DriveError) when another computer holds it, or when it is free
// and the data on Drive was given by another computer (giving would overwrite that computer's
// work with this one's older data); else a backup of kind "تسليم", its upload, the free state and
// the role notHolder. A failure after the upload leaves the old state file and the role as they
// were. The upload reports to transfer as below.
QCoro::Task<void> giveHandover(HandoverDrive& drive, HandoverComputer here,
                               TransferProgress transfer = {});

// Takes the work here: fetchHandoverData, then the downloaded backup's preview (a backup of a
// newer program is refused with a DriveError); from there the take is committed (committed is
// set): closeDatabase, restoreBackup of the data, and claimHandover. Answers the claim's outcome.
// A failure before the commit changed nothing here, and a take refused before its restore
// replaced the data removes its download from the backup folder. The download reports to transfer
// as below, the restore to progress.
QCoro::Task<HandoffClaim> takeHandover(HandoverDrive& drive, HandoverComputer here,
                                       std::function<void()> closeDatabase, bool* committed,
                                       BackupProgressCallback progress = {},
                                       TransferProgress transfer = {},
                                       std::chrono::milliseconds settle = handoverSettleTime);
