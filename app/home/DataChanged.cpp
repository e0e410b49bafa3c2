/*
 * Builds the callback that follows a write around a weak pointer to the scope, so a late call does
 * nothing once the scope is gone.
 */
#include "home/DataChanged.h"

#include <QPointer>
#include <optional>

#include "sales/DueReminder.h"
#include "security/SettingsProvider.h"
#include "shell/AppScope.h"

std::function<void()> makeDataChangedCallback(AppScope& scope) {
    QPointer<AppScope> guarded(&scope);
    std::optional<AppSettings> settings;
    if (const AppSettings* current = settingsProvider(scope).currentValue()) settings = *current;
    return [guarded, settings] {
        if (!guarded) return;
        bumpDataRevision(*guarded);
        startDueReminderCheck(guarded->database());
        // The reminder check above does not depend on these settings; an unset backup hook skips
        // only the backup.
        if (settings && settings->autoBackup != AutoBackupInterval::off &&
            guarded->afterWriteBackup())
            guarded->afterWriteBackup()(guarded->database(), *settings);
    };
}
