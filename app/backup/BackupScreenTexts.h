#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

#include "backup/BackupFiles.h"
#include "backup/RestoreBackup.h"

// The texts of the backup screen and of the first-run restore screen, made from the backups
// and their previews. "now" is the moment the screen reads (the injected clock's).

// The banner over the backup screen, by how old the newest ordinary backup (not a safety copy)
// is: none at all, more than 6 calendar days, or fresher.
enum class BackupBannerTone { noBackup, stale, fresh };
struct BackupBanner {
    BackupBannerTone tone = BackupBannerTone::noBackup;
    QString text;
    bool operator==(const BackupBanner&) const = default;
};
BackupBanner backupStatusBanner(const std::vector<BackupFile>& backups, const QDateTime& now);

// Hours 0 to 23 and minutes, both two digits, joined by ":".
QString hourMinuteText(const QDateTime& at);

// A saved backup's tile: its title (the date), its subtitle (time, size and, for a safety copy,
// the second line) and the header of the list.
QString savedBackupTitle(const BackupFile& backup);
QString savedBackupSubtitle(const BackupFile& backup);
QString savedBackupsHeader(std::size_t count);

// The green message after a backup was taken.
QString backupTakenText(const BackupFile& backup);
// The text and subject handed to the share sheet with a backup.
QString shareBackupText(const BackupFile& backup);
QString shareBackupSubject();

// The restore confirmation: what is replaced, and what the backup holds.
QString restoreConfirmText(const BackupFile& backup);
QString restoreContentsText(const BackupPreview& preview);
// The refusal of a backup written by a newer program, on the backup screen.
QString newerBackupRefusal();

// The first-run restore screen: the subtitle of the "newest backup here" option, and the card of
// a candidate's preview (its title and its lines, in order).
QString newestLocalOptionSubtitle(const BackupFile& backup, const QDateTime& now);
QString previewTitle(const BackupPreview& preview);
QStringList previewLines(const BackupPreview& preview, const QDateTime& now);
