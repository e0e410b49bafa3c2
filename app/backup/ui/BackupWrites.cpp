#include "backup/ui/BackupWrites.h"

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
