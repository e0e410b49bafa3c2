#pragma once

#include <QCoroTask>
#include <functional>

#include "backup/BackupFiles.h"

class AppDatabase;

// The automatic backup after a successful write: sets the snapshot hook to this database and
// makes a backup of kind "تلقائية" (pruned, verified). Never raises; a failure is dropped (the
// next write tries again). after, when given, is started with each backup made, without waiting
// for it (the Drive upload).
using AfterAutomaticBackup = std::function<void(const BackupFile&)>;
QCoro::Task<void> runAutomaticBackup(AppDatabase& database, AfterAutomaticBackup after = {});

// Whether an automatic backup runs now, or one more is to follow it (UI thread).
bool automaticBackupRunning();
