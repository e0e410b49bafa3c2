/*
 * Fills in the WriteAction structs that backup work hands to runWriteAction, and saves backup
 * settings through one of its own. The builders stack: backupScreenWriteAction adds the
 * manageBackup right to backupWriteAction, and driveWriteAction replaces only the error text of
 * that result, so a change to the base reaches all three.
 */
#include "backup/ui/BackupWrites.h"

#include <QPointer>

#include "backup/HandoverTexts.h"
#include "backup/RestoreBackup.h"
#include "kit/ProviderView.h"
#include "security/SettingsStore.h"

WriteAction backupWriteAction(AppScope& scope, QWidget* view, bool* busy,
                              std::function<void(bool)> showBusy) {
    WriteAction action;
    action.scope = &scope;
    action.view = view;
    action.askHandOver = false;
    action.askDamagedFile = false;
    action.busy = busy;
    action.showBusy = std::move(showBusy);
    action.holdBusyCounter = true;
    action.raisesDataRevision = false;
    action.describeError = backupErrorText;
    return action;
}

WriteAction backupScreenWriteAction(AppScope& scope, QWidget* view, bool* busy,
                                    std::function<void(bool)> showBusy) {
    WriteAction action = backupWriteAction(scope, view, busy, std::move(showBusy));
    action.rights = {{Permission::manageBackup, backupRightRefusal()}};
    return action;
}

// Sets no busy flag and no showBusy, unlike the builders above, so a caller's busy state is not
// touched by saving a setting.
QCoro::Task<bool> saveBackupSetting(AppScope& scope, QWidget* view, QString key, QString value) {
    WriteAction action;
    action.scope = &scope;
    action.view = view;
    action.askHandOver = false;
    action.rights = {{Permission::manageBackup, backupRightRefusal()}};
    // saveSetting announces the new settings itself.
    action.raisesDataRevision = false;
    auto writing = runWriteAction(std::move(action),
                                  [&scope, key, value] { return saveSetting(scope, key, value); });
    const auto outcome = co_await std::move(writing);
    co_return outcome.committed();
}

QCoro::Task<void> saveBackupChoice(AppScope& scope, ProviderView* view, QString key,
                                   QString value) {
    // The view may be destroyed while the save is awaited, so it is tracked here and tested before
    // the rebuild.
    const QPointer<ProviderView> shown(view);
    auto saving = saveBackupSetting(scope, view, key, value);
    const bool saved = co_await std::move(saving);
    if (!saved && shown) shown->scheduleRebuild();
}

WriteAction driveWriteAction(AppScope& scope, QWidget* view, bool* busy,
                             std::function<void(bool)> showBusy, QString errorPrefix) {
    WriteAction action = backupScreenWriteAction(scope, view, busy, std::move(showBusy));
    // The prefix is captured by value because the handler outlives this call and runs only when
    // the work fails.
    action.describeError = [errorPrefix](const std::exception_ptr& failure) {
        return driveFailureText(failure, errorPrefix);
    };
    return action;
}
