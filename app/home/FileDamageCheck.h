#pragma once

#include <functional>

#include "shell/AppScope.h"
#include "shell/Providers.h"

// Whether the shop's file is damaged, by SQLite's quick check run once per run on a read-only
// connection of its own, on the file as found, beside the database worker, so that the first
// screen's reads do not wait for it; the worker's opening writes nothing (an older version is
// not upgraded) until the check has answered, nor into a damaged file until the user has
// chosen (shell/LiveFileCondition.h, holdOpeningOfDamagedFile). No file: sound. It begins when
// the provider is first read, which the root gate does before it reads anything else; until it
// answers, the writes no user started and the write gate wait for it (backup/DamagedFile.h),
// and its read lock keeps other writes from the file. When it finds damage, a copy of the file
// as found is kept beside it (keepDamagedFileCopy, one per damage) and the damage is recorded for
// the write gate and for the writes no user started (backup/DamagedFile.h), which leave the file
// alone until the user has chosen. A check that cannot run (a lock held too long) leaves the
// provider in its error state, which says nothing about the file: it is unanswered
// (shell/LiveFileCondition.h), nothing writes into it, the root gate shows the failure and its
// retry runs the check again with the rest of the start, and the write gate asks it again.
struct FileDamageProviderTag {
    using Provider = FutureProvider<bool>;
    static std::unique_ptr<Provider> create(AppScope& scope);
};
FutureProvider<bool>& fileDamageProvider(AppScope& scope);

// Called on the check's thread once its read transaction has begun, before the check (tests:
// to hold the check while they look at what goes on beside it). Empty: none.
void setFileDamageCheckPauseForTests(std::function<void()> pause);
