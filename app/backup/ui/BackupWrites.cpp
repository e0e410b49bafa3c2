#include "backup/ui/BackupWrites.h"

#include "backup/HandoverTexts.h"
#include "backup/RestoreBackup.h"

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

WriteAction driveWriteAction(AppScope& scope, QWidget* view, bool* busy,
                             std::function<void(bool)> showBusy, QString errorPrefix) {
    WriteAction action = backupWriteAction(scope, view, busy, std::move(showBusy));
    action.rights = {{Permission::manageBackup, backupRightRefusal()}};
    action.describeError = [errorPrefix](const std::exception_ptr& failure) {
        return driveFailureText(failure, errorPrefix);
    };
    return action;
}
