#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "backup/BackupFiles.h"
#include "shell/AppScope.h"
#include "shell/Providers.h"

// The backup state the screens watch, all in the root scope.

// listBackups, again after every data revision.
struct BackupsListProviderTag {
    using Provider = FutureProvider<std::vector<BackupFile>>;
    static std::unique_ptr<Provider> create(AppScope& scope);
};
FutureProvider<std::vector<BackupFile>>& backupsListProvider(AppScope& scope);

// The path of the backup folder, computed once.
struct BackupFolderPathProviderTag {
    using Provider = FutureProvider<QString>;
    static std::unique_ptr<Provider> create(AppScope& scope);
};
FutureProvider<QString>& backupFolderPathProvider(AppScope& scope);

// Total bytes of the plain files in the customer photos folder, again after every data revision.
struct PhotosSizeProviderTag {
    using Provider = FutureProvider<std::int64_t>;
    static std::unique_ptr<Provider> create(AppScope& scope);
};
FutureProvider<std::int64_t>& photosSizeProvider(AppScope& scope);

// newestLocalBackup, computed once (the first-run restore screen).
struct NewestLocalBackupProviderTag {
    using Provider = FutureProvider<std::optional<BackupFile>>;
    static std::unique_ptr<Provider> create(AppScope& scope);
};
FutureProvider<std::optional<BackupFile>>& newestLocalBackupProvider(AppScope& scope);

// True while the live file is being replaced or handed over: set by closeDatabaseForRestore and
// when the Drive section's restore download, a hand-over's give or its take begins. Those three
// set it back to false when they end with the database still open (a failed download, every
// give, a take that failed before it closed the database); once the database is closed for a
// restore it stays true for the rest of the run.
struct RestoreInProgressProviderTag {
    using Provider = StateProvider<bool>;
    static std::unique_ptr<Provider> create(AppScope& scope);
};
StateProvider<bool>& restoreInProgressProvider(AppScope& scope);

// What a screen does right before restoreBackup: sets restoreInProgressProvider, clears the
// snapshot hook and closes the scope's database (its worker finishes what was sent first).
// A failure to close is raised.
void closeDatabaseForRestore(AppScope& scope);

// The body of the dialog that ends the program after a restore. Success: the success text.
// Failure: the message (when any), two line breaks and the sentence that says whether the data
// was already replaced (partial) or is as it was.
QString restartDialogBody(bool success, const std::optional<QString>& message, bool partial,
                          const QString& successText);
// The default success text.
QString defaultRestartSuccessText();  // "اضغط عشان يقفل البرنامج، وافتحه تاني تلاقي بياناتك."
