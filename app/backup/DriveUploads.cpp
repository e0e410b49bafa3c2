#include "backup/DriveUploads.h"

#include "backup/DamagedFile.h"
#include "backup/DriveBackups.h"
#include "backup/DriveSettings.h"
#include "backup/HandoverState.h"
#include "data/AppDatabase.h"
#include "data/DateTimeValues.h"
#include "platform/Platform.h"
#include "security/AppSettings.h"
#include "security/SettingsProvider.h"
#include "security/SettingsStore.h"
#include "shell/AppScope.h"

namespace {

bool& uploadRunning() {
    static bool running = false;  // UI thread only
    return running;
}

}  // namespace

QCoro::Task<void> uploadAutomaticBackup(QPointer<AppScope> scope, DriveInterval interval,
                                        BackupFile backup) {
    const auto live = [&scope] { return scope && !scope->database().isClosed(); };
    // A file found damaged gets no note of an upload until the user has chosen what to do.
    if (uploadRunning() || !live() || ownWritesHeld()) co_return;
    uploadRunning() = true;
    try {
        auto reading = loadSettingsMap(scope->database());
        const SettingsMap map = co_await std::move(reading);
        if (driveUploadDue(interval, driveLastUploadTime(parseSettings(map)))) {
            auto uploading = uploadBackupToDrive(backup.file);
            const DriveUploadResult result = co_await std::move(uploading);
            if (live()) {
                auto stamping = writeSetting(scope->database(),
                                             QString::fromLatin1(SettingKey::driveLastUpload),
                                             localIsoText(Platform::clock().now()));
                co_await std::move(stamping);
            }
            if (live()) {
                auto noting =
                    writeSetting(scope->database(), QString::fromLatin1(driveRecencyNoticeKey),
                                 result.notice.value_or(QString()));
                co_await std::move(noting);
            }
            // The Drive section shows the upload's time and notice now, not at the next change.
            if (live()) {
                settingsProvider(*scope).refresh();
                recencyNoticeProvider(*scope).refresh();
                driveBackupsProvider(*scope).refresh();
            }
        }
    } catch (...) {
        // Swallowed: the next automatic backup tries again.
    }
    uploadRunning() = false;
}

bool automaticUploadRunning() {
    return uploadRunning();
}
