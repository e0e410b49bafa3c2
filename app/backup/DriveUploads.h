#pragma once

#include <QCoroTask>
#include <QPointer>

#include "backup/BackupFiles.h"
#include "security/DriveInterval.h"

class AppScope;

// The Drive upload after an automatic backup, while an account is linked. The last upload's
// time is read from the database at each call (not from the settings the write's callback
// read), and one upload at a time runs: a backup made while one is on its way is not uploaded,
// so the chosen interval holds even while an upload is slow. When due (driveUploadDue), the
// backup goes up and "drive_last_upload" and "drive_recency_notice" are written; any failure is
// swallowed and leaves both as they were, so the next backup tries again.
QCoro::Task<void> uploadAutomaticBackup(QPointer<AppScope> scope, DriveInterval interval,
                                        BackupFile backup);

// Whether an automatic upload is on its way (UI thread).
bool automaticUploadRunning();
