#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <optional>

#include "backup/BackupFiles.h"
#include "backup/BackupProgress.h"

class AppScope;

// The dialog that ends every restore: a tap outside or Escape does not close it, and its one
// button "اقفل البرنامج" ends the program with exit code 0 (the platform's process exit). It
// is shown over the application's navigator; without one the program ends at once. The idle
// lock's busy counter is raised and never lowered, so no sign-out covers it.
//
// Success shows the success text; failure shows the message, when any, and the sentence that
// says whether the data was already replaced (partial) or stayed as it was.
struct RestartDialogOptions {
    bool success = true;
    std::optional<QString> message;
    bool partial = false;
    std::optional<QString> successText;  // none: the default one
};
QCoro::Task<void> showRestartDialog(RestartDialogOptions options);

// Every restore of the screens: the scope's database closed (closeDatabaseForRestore), the
// backup restored, and the restart dialog shown whatever happened: success with the success
// text (none: the default), or failure with the error's sentence, partial when the database was
// already replaced.
QCoro::Task<void> restoreAndAskRestart(QPointer<AppScope> scope, BackupFile backup,
                                       BackupProgressCallback progress,
                                       std::optional<QString> successText);
