#pragma once

#include "shell/AppScope.h"
#include "shell/Providers.h"

// Whether the shop's file is damaged, by SQLite's quick check run once per run on the database
// worker. The check starts when the provider is first read (the home's damaged-file banner) and
// waits one turn of the event loop first, so the statements of the screen that reads it go to
// the worker before it. When it finds damage, a copy of the file as found is kept beside it
// (keepDamagedFileCopy) and the damage is recorded for the write gate (backup/DamagedFile.h).
// A check that cannot run (a lock held too long) leaves the provider in its error state, which
// says nothing about the file.
struct FileDamageProviderTag {
    using Provider = FutureProvider<bool>;
    static std::unique_ptr<Provider> create(AppScope& scope);
};
FutureProvider<bool>& fileDamageProvider(AppScope& scope);
