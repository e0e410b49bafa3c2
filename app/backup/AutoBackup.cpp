#include "backup/AutoBackup.h"

QCoro::Task<void> runAutomaticBackup(AppDatabase&) {
    co_return;
}
