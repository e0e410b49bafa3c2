#include "home/FileDamageCheck.h"

#include <QCoroFuture>
#include <QCoroTimer>
#include <QPointer>
#include <chrono>

#include "backup/BackupFiles.h"
#include "backup/DamagedFile.h"
#include "data/AppDatabase.h"
#include "data/FileCheck.h"
#include "platform/Platform.h"

std::unique_ptr<FutureProvider<bool>> FileDamageProviderTag::create(AppScope& scope) {
    QPointer<AppScope> guarded(&scope);
    return std::make_unique<FutureProvider<bool>>([guarded]() -> QCoro::Task<bool> {
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        if (!guarded) throw StateError(QStringLiteral("the app scope is gone"));
        const QDateTime now = Platform::clock().now();
        // On the worker, so that no write of the program's own comes between the check and the
        // copy of the file as found.
        QFuture<bool> damaged = guarded->database().run([now](Db& db) {
            if (!quickCheckFindsDamage(db)) {
                recordLiveFileSound();
                return false;
            }
            std::optional<QString> copy;
            try {
                copy = keepDamagedFileCopy(databaseFile(), now);
            } catch (...) {
                // The question is asked all the same; only the copy is missing.
            }
            recordLiveFileDamaged(copy);
            return true;
        });
        co_return co_await damaged;
    });
}

FutureProvider<bool>& fileDamageProvider(AppScope& scope) {
    return scope.provider<FileDamageProviderTag>();
}
