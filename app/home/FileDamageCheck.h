#pragma once

#include "shell/AppScope.h"
#include "shell/Providers.h"

// Whether the shop's file is damaged, by SQLite's quick check run once per run on the database
// worker. The check is sent to the worker when the provider is first read, which the root gate
// does before it reads anything else, so it runs before any write of the run. When it finds
// damage, a copy of the file as found is kept beside it (keepDamagedFileCopy, one per damage)
// and the damage is recorded for the write gate and for the writes no user started
// (backup/DamagedFile.h), which leave the file alone until the user has chosen.
// A check that cannot run (a lock held too long) leaves the provider in its error state, which
// says nothing about the file.
struct FileDamageProviderTag {
    using Provider = FutureProvider<bool>;
    static std::unique_ptr<Provider> create(AppScope& scope);
};
FutureProvider<bool>& fileDamageProvider(AppScope& scope);
