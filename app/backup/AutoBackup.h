#pragma once

#include <QCoroTask>

class AppDatabase;

// The automatic backup after a successful write: sets the snapshot hook to this database and
// makes a backup of kind "تلقائية" (pruned, verified). Never raises; a failure is dropped (the
// next write tries again). Drive upload is not part of this program yet: no account is linked.
QCoro::Task<void> runAutomaticBackup(AppDatabase& database);

// Whether an automatic backup runs now, or one more is to follow it (UI thread).
bool automaticBackupRunning();
