#include "home/StartupProviders.h"

#include <QCoroFuture>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include "backup/DamagedFile.h"
#include "backup/DriveAccount.h"
#include "backup/DriveBackups.h"
#include "backup/DriveSettings.h"
#include "customers/CustomerPhotos.h"
#include "data/AppDatabase.h"
#include "data/Companions.h"
#include "home/FileDamageCheck.h"
#include "lookup/LookupCodeStore.h"
#include "lookup/LookupPublisher.h"
#include "security/Permissions.h"
#include "security/SettingsProvider.h"
#include "shell/ScopedProvider.h"

LookupCodeBackfill::LookupCodeBackfill(AppScope& scope, QObject* parent) : ProviderBase(parent) {
    run(QPointer<AppScope>(&scope));
}

QCoro::Task<void> LookupCodeBackfill::run(QPointer<AppScope> scope) {
    QPointer<LookupCodeBackfill> self(this);
    try {
        // Sent once the start-up check has answered, so that it does not hold the worker.
        auto checked = liveFileCheckEnded();
        co_await std::move(checked);
        if (!scope) co_return;
        QFuture<std::int64_t> pass = scope->database().run(
            [](Db& db) -> std::int64_t { return ownWritesHeld() ? 0 : backfillLookupCodes(db); });
        const std::int64_t given = co_await pass;
        if (given > 0 && scope) bumpDataRevision(*scope);
    } catch (...) {
        // A failed backfill is tried again at the next start.
    }
    if (!self) co_return;
    self->finished_ = true;
    Q_EMIT self->changed();
}

std::unique_ptr<LookupCodeBackfill> LookupCodeBackfillProviderTag::create(AppScope& scope) {
    return std::make_unique<LookupCodeBackfill>(scope);
}

LookupCodeBackfill& lookupCodeBackfillProvider(AppScope& scope) {
    return scope.provider<LookupCodeBackfillProviderTag>();
}

StrayPhotoSweep::StrayPhotoSweep(AppScope& scope, QObject* parent) : ProviderBase(parent) {
    run(QPointer<AppScope>(&scope));
}

QCoro::Task<void> StrayPhotoSweep::run(QPointer<AppScope> scope) {
    QPointer<StrayPhotoSweep> self(this);
    // Files are stamped with the system's time, whatever clock the program reads.
    const QDateTime started = QDateTime::currentDateTime();
    try {
        auto checked = liveFileCheckEnded();
        co_await std::move(checked);
        if (!scope) co_return;
        // A damaged file may have lost the rows that name photos, and one the check could not
        // read may be damaged: none is taken for a stray.
        QFuture<int> sweeping = scope->database().run([started](Db& db) {
            return liveFileKnownDamaged() || liveFileCheckFailure()
                       ? 0
                       : sweepStrayPhotoFiles(db, started);
        });
        co_await sweeping;
    } catch (...) {
        // What is left is swept at the next start.
    }
    if (!self) co_return;
    self->finished_ = true;
    Q_EMIT self->changed();
}

std::unique_ptr<StrayPhotoSweep> StrayPhotoSweepProviderTag::create(AppScope& scope) {
    return std::make_unique<StrayPhotoSweep>(scope);
}

StrayPhotoSweep& strayPhotoSweepProvider(AppScope& scope) {
    return scope.provider<StrayPhotoSweepProviderTag>();
}

LookupPublishTrigger::LookupPublishTrigger(AppScope& scope, QObject* parent)
    : ProviderBase(parent), scope_(&scope) {
    connect(&scope.dataRevision(), &ProviderBase::changed, this, &LookupPublishTrigger::startPass);
    startPass();
}

void LookupPublishTrigger::startPass() {
    ++passes_;
    Q_EMIT changed();
    if (scope_) publish(scope_);
}

QCoro::Task<void> LookupPublishTrigger::publish(QPointer<AppScope> scope) {
    QPointer<LookupPublishTrigger> self(this);
    QPointer<LookupPublisher> publisher(&lookupPublisherProvider(*scope));
    try {
        // Nothing is published from a damaged file, nor written into it, until the user has
        // chosen; a pass after the choice publishes what waited.
        auto checking = fileDamageProvider(*scope).read();
        try {
            co_await std::move(checking);
        } catch (...) {
            // A check that could not run says nothing about the file.
        }
        if (!self || !publisher || ownWritesHeld()) co_return;
        auto running = runLookupPublishing(*publisher);
        co_await running;
    } catch (...) {
        // A failed pass leaves its contracts pending for the next one; nothing is shown.
        co_return;
    }
    // One pass takes at most 500 contracts; while it took a full load and the server accepted
    // some, the rest follow at once instead of waiting for the next change.
    if (!self || !publisher || publisher->running || !publisher->morePending) co_return;
    publisher->morePending = false;
    publisher->continuing = true;
    QTimer::singleShot(0, self, [self] {
        if (self) self->startPass();
    });
}

std::unique_ptr<LookupPublishTrigger> LookupPublishTriggerProviderTag::create(AppScope& scope) {
    return std::make_unique<LookupPublishTrigger>(scope);
}

LookupPublishTrigger& lookupPublishTriggerProvider(AppScope& scope) {
    return scope.provider<LookupPublishTriggerProviderTag>();
}

namespace {
struct DriveCheckRunsTag {
    using Provider = StateProvider<int>;
    static std::unique_ptr<Provider> create(AppScope&) { return std::make_unique<Provider>(0); }
};
}  // namespace

namespace {

// Loads the stored account into the shared flag (true when there is one).
QCoro::Task<void> loadAccountInto(std::shared_ptr<std::optional<bool>> loaded) {
    try {
        auto loading = loadDriveAccount();
        const std::optional<DriveAccount> account = co_await std::move(loading);
        *loaded = account.has_value();
    } catch (...) {
        *loaded = false;
    }
}

}  // namespace

std::unique_ptr<FutureProvider<bool>> DriveStartupCheckProviderTag::create(AppScope& scope) {
    return makeScopedProvider<bool>(
        scope, {&settingsProvider(scope)}, [](ScopeRef scope) -> QCoro::Task<bool> {
            scope->provider<DriveCheckRunsTag>().update([](int n) { return n + 1; });
            auto reading = settingsProvider(*scope).read();
            const AppSettings settings = co_await std::move(reading);
            if (!isDriveLinked(settings) ||
                !driveUploadDue(settings.driveInterval, driveLastUploadTime(settings)))
                co_return false;
            // The stored account, brought to its current form before the run's first upload;
            // the gate waits for it at most driveStartupCheckLimit.
            auto loaded = std::make_shared<std::optional<bool>>();
            loadAccountInto(loaded);
            QElapsedTimer waited;
            waited.start();
            while (!*loaded && waited.elapsed() < driveStartupCheckLimit.count())
                co_await QCoro::sleepFor(std::chrono::milliseconds(20));
            co_return loaded->value_or(false);
        });
}

FutureProvider<bool>& driveStartupCheckProvider(AppScope& scope) {
    return scope.provider<DriveStartupCheckProviderTag>();
}

int driveStartupCheckRuns(AppScope& scope) {
    return scope.provider<DriveCheckRunsTag>().get();
}

QCoro::Task<std::int64_t> createManagerUser(AppScope& scope, QString name) {
    AppUsersCompanion row;
    row.name = name.trimmed();
    row.pinHash = QString();
    row.pinSalt = QString();
    row.role = UserRole::manager;
    row.permissions = allPermissions().mask();
    QFuture<std::int64_t> insert = scope.database().insertAppUser(row);
    co_return co_await insert;
}
