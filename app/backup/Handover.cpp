/*
 * Gives and takes the shop's work through HandoverDrive, with the state file as the only signal
 * between computers. Both directions read that state first and throw a DriveError through refuse
 * when it forbids the step. A give uploads the data before it marks the work free; a take
 * downloads and restores the data before it claims, and the claim is decided by reading its own
 * token back. Each readable state that settles a role also updates this computer's role file.
 */
#include "backup/Handover.h"

#include <QCoroTimer>
#include <QFileInfo>

#include "backup/BackupFileOps.h"
#include "backup/BackupFiles.h"
#include "backup/CreateBackup.h"
#include "backup/DriveError.h"
#include "backup/HandoverRole.h"
#include "backup/HandoverTexts.h"
#include "backup/RestoreBackup.h"
#include "platform/Platform.h"

namespace {

[[noreturn]] void refuse(const QString& sentence) {
    throw DriveError(sentence);
}

// Tells a transfer's progress, when it goes, that the transfer is over: no size is known any more.
struct TransferOver {
    TransferProgress progress;
    // Runs on unwinding too, so after a failed transfer the end is reported before the awaiting
    // code receives the exception.
    ~TransferOver() {
        if (progress) progress(0, -1);
    }
};

// Awaits one transfer of the data file, then reports its end, also when it failed.
template <typename T>
QCoro::Task<T> transferring(QCoro::Task<T> transfer, TransferProgress progress) {
    // The guard lives in the coroutine frame, so it stays alive across the suspension below and
    // fires only when the transfer has finished.
    const TransferOver over{std::move(progress)};
    co_return co_await std::move(transfer);
}

}  // namespace

bool isHeldHere(const HandoverState& state, const HandoverComputer& here) {
    return isHeldHere(state, here.identity, here.label);
}

QCoro::Task<HandoverState> readHandoverState(HandoverDrive& drive, HandoverComputer here) {
    auto reading = drive.readHandoverStateText();
    const std::optional<QString> text = co_await std::move(reading);
    HandoverState state = parseHandoverState(text);
    auto looking = drive.handoverZipExists();
    state.dataExists = co_await std::move(looking);
    // An unreadable state gives no role, and the role file then keeps what it had. A free state
    // with data on Drive writes notHolder.
    if (const auto role = roleFromHandoverState(state, isHeldHere(state, here)))
        writeHandoverRole(*role);
    co_return state;
}

QCoro::Task<FetchedHandover> fetchHandoverData(HandoverDrive& drive, HandoverComputer here,
                                               TransferProgress transfer) {
    auto reading = readHandoverState(drive, here);
    HandoverState state = co_await std::move(reading);
    if (!state.dataExists)
        refuse(
            QStringLiteral("مفيش شغل مرفوع لسه — افتح البرنامج على الجهاز التاني ودوس «سلّم "
                           "الشغل» الأول."));
    // Must come before the holder test: an unreadable state has an empty holder and would
    // otherwise pass as free work.
    if (state.unreadable) refuse(unreadableStateTakeRefusal());
    if (!state.holder.isEmpty()) {
        // Taking what this computer already holds would only put older data over its own.
        if (isHeldHere(state, here)) refuse(alreadyHeldHereRefusal());
        refuse(heldElsewhereRefusal(state));
    }
    auto downloading = transferring(drive.downloadHandoverZip(backupFolder(), transfer), transfer);
    const std::optional<QString> file = co_await std::move(downloading);
    // The file was there when the state was read, but can be gone by the time the download looks
    // for it.
    if (!file) refuse(QStringLiteral("نسخة الشغل اختفت من درايف — جرّب تاني."));
    co_return FetchedHandover{*file, state};
}

// Reads the state, writes a claim with a fresh token, waits for settle, then reads again. If two
// computers both write and the second write lands last, the first finds a foreign token and gets
// lostRace, while the second finds its own and gets taken.
QCoro::Task<HandoffClaim> claimHandover(HandoverDrive& drive, HandoverComputer here,
                                        HandoverState fetched, std::chrono::milliseconds settle) {
    const QString token = newHandoverToken();
    try {
        auto before = readHandoverState(drive, here);
        const HandoverState current = co_await std::move(before);
        // The restore took time, so the state may have moved on since the fetch. If it was free
        // then and now names another computer, nothing is written and that computer's claim stays
        // intact.
        if (!current.sameAs(fetched) && !isHeldHere(current, here)) {
            writeHandoverRole(HandoffRole::notHolder);
            co_return HandoffClaim::lostBeforeClaim;
        }
        auto writing = drive.writeHandoverStateText(
            handoverClaimText(here.label, token, here.identity, Platform::clock().now()));
        co_await std::move(writing);
        co_await QCoro::sleepFor(settle);
        auto after = readHandoverState(drive, here);
        const HandoverState landed = co_await std::move(after);
        // The token decides, not the holder or device, because those would also match an earlier
        // claim made by this same computer.
        if (landed.token == token) {
            writeHandoverRole(HandoffRole::holder);
            co_return HandoffClaim::taken;
        }
        writeHandoverRole(HandoffRole::notHolder);
        co_return HandoffClaim::lostRace;
    } catch (...) {
    }
    // Reached only after an exception. The claim may or may not have landed, so unknown replaces
    // whatever role the reads above wrote.
    writeHandoverRole(HandoffRole::unknown);
    co_return HandoffClaim::unknown;
}

QCoro::Task<void> giveHandover(HandoverDrive& drive, HandoverComputer here,
                               TransferProgress transfer) {
    auto reading = readHandoverState(drive, here);
    const HandoverState state = co_await std::move(reading);
    if (state.unreadable) refuse(unreadableStateGiveRefusal());
    if (!state.holder.isEmpty() && !isHeldHere(state, here)) refuse(notHolderRefusal(state));
    // Free work may be given again by the computer that gave it last, or when the state names no
    // giver.
    if (state.holder.isEmpty() && state.dataExists && !state.fromDevice.isEmpty() &&
        state.fromDevice != here.identity)
        refuse(givenByAnotherRefusal(state));
    auto making = createBackup(BackupOptions{.kind = backupkind::handover});
    const BackupFile backup = co_await std::move(making);
    auto uploading = transferring(drive.uploadHandoverZip(backup.file, transfer), transfer);
    co_await std::move(uploading);
    // Written only after the upload has finished: while the state still names this computer as
    // holder, others are refused and cannot fetch half-replaced data.
    auto marking = drive.writeHandoverStateText(
        handoverGiveText(here.label, here.identity, Platform::clock().now()));
    co_await std::move(marking);
    writeHandoverRole(HandoffRole::notHolder);
}

QCoro::Task<HandoffClaim> takeHandover(HandoverDrive& drive, HandoverComputer here,
                                       std::function<void()> closeDatabase, bool* committed,
                                       BackupProgressCallback progress, TransferProgress transfer,
                                       std::chrono::milliseconds settle) {
    auto fetching = fetchHandoverData(drive, here, std::move(transfer));
    const FetchedHandover fetched = co_await std::move(fetching);
    const QFileInfo info(fetched.file);
    const BackupFile backup{fetched.file, Platform::clock().now(), info.size()};
    // A take refused before its restore replaced anything leaves no download behind: under its
    // name it would be listed as a backup. (Once replaced, the restore keeps only its safety copy.)
    try {
        auto previewing = readBackupPreview(backup);
        const BackupPreview preview = co_await std::move(previewing);
        if (preview.isNewerThanThisProgram())
            refuse(
                QStringLiteral("نسخة الشغل من إصدار أحدث من التطبيق هنا — حدّث بيلومار الأول "
                               "وبعدين هات الشغل."));
        // Set before closeDatabase, so the caller sees the commit even when closing or restoring
        // throws.
        if (committed) *committed = true;
        if (closeDatabase) closeDatabase();
        auto restoring = restoreBackup(backup, std::move(progress));
        co_await std::move(restoring);
    } catch (const RestorePartialError&) {
        throw;
    } catch (...) {
        removeFileQuietly(fetched.file);
        throw;
    }
    // Passes the state seen before the download, not a fresh one, so that a change made during the
    // restore is noticed.
    auto claiming = claimHandover(drive, here, fetched.state, settle);
    co_return co_await std::move(claiming);
}
