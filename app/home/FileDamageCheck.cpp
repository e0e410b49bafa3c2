#include "home/FileDamageCheck.h"

#include <QCoroFuture>
#include <QPointer>

#include "backup/BackupFiles.h"
#include "backup/DamagedFile.h"
#include "data/AppDatabase.h"
#include "data/FileCheck.h"
#include "platform/Platform.h"

std::unique_ptr<FutureProvider<bool>> FileDamageProviderTag::create(AppScope& scope) {
    QPointer<AppScope> guarded(&scope);
    return std::make_unique<FutureProvider<bool>>([guarded]() -> QCoro::Task<bool> {
        if (!guarded) throw StateError(QStringLiteral("the app scope is gone"));
        const QDateTime now = Platform::clock().now();
        // Sent to the worker at once, ahead of every write: the copy is the file as found, and
        // the writes that no user started (ownWritesHeld) see the result when they run.
        QFuture<bool> damaged = guarded->database().run([now](Db& db) {
            const std::optional<QString> report = quickCheckDamageReport(db);
            if (!report) {
                recordLiveFileSound();
                return false;
            }
            std::optional<QString> copy;
            try {
                copy = keepDamagedFileCopy(databaseFile(), now, *report);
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
