#include "backup/AutoBackup.h"

#include "backup/CreateBackup.h"
#include "data/AppDatabase.h"

namespace {

// UI thread only.
struct AutomaticRuns {
    bool running = false;
    bool again = false;
};

AutomaticRuns& automaticRuns() {
    static AutomaticRuns runs;
    return runs;
}

}  // namespace

QCoro::Task<void> runAutomaticBackup(AppDatabase& database, AfterAutomaticBackup after) {
    if (database.isClosed()) co_return;
    setBackupSnapshotHook(database);
    AutomaticRuns& runs = automaticRuns();
    if (runs.running) {
        // One more after the running one, which would only be overtaken by it.
        runs.again = true;
        co_return;
    }
    runs.running = true;
    do {
        runs.again = false;
        try {
            auto backup = createBackup(BackupOptions{.kind = backupkind::automatic});
            const BackupFile made = co_await std::move(backup);
            if (after) after(made);
        } catch (...) {
            // Swallowed: the next write tries again.
        }
    } while (runs.again && hasBackupSnapshotHook());
    runs.again = false;
    runs.running = false;
}

bool automaticBackupRunning() {
    return automaticRuns().running;
}
