#include "home/FileDamageCheck.h"

#include <QCoroFuture>
#include <QCoroTimer>
#include <QPointer>
#include <chrono>

#include "data/AppDatabase.h"
#include "data/FileCheck.h"

std::unique_ptr<FutureProvider<bool>> FileDamageProviderTag::create(AppScope& scope) {
    QPointer<AppScope> guarded(&scope);
    return std::make_unique<FutureProvider<bool>>([guarded]() -> QCoro::Task<bool> {
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        if (!guarded) throw StateError(QStringLiteral("the app scope is gone"));
        QFuture<bool> damaged =
            guarded->database().run([](Db& db) { return quickCheckFindsDamage(db); });
        co_return co_await damaged;
    });
}

FutureProvider<bool>& fileDamageProvider(AppScope& scope) {
    return scope.provider<FileDamageProviderTag>();
}
