#pragma once

#include <chrono>

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <memory>

#include "shell/AppScope.h"
#include "shell/Providers.h"

// The providers whose work starts with the program and runs in the background, held alive by
// the root gate.

// Gives every contract without a lookup code a new one, once per run: started when the
// provider is first reached; a count above 0 raises the data revision; errors are swallowed.
class LookupCodeBackfill : public ProviderBase {
    Q_OBJECT
  public:
    explicit LookupCodeBackfill(AppScope& scope, QObject* parent = nullptr);
    // True once the pass has ended (with or without an error).
    bool finished() const { return finished_; }

  private:
    QCoro::Task<void> run(QPointer<AppScope> scope);
    bool finished_ = false;
};
struct LookupCodeBackfillProviderTag {
    using Provider = LookupCodeBackfill;
    static std::unique_ptr<Provider> create(AppScope& scope);
};
LookupCodeBackfill& lookupCodeBackfillProvider(AppScope& scope);

// Clears the photos folder of what a killed run left (sweepStrayPhotoFiles), once per run when
// first reached, for the files last written before that moment.
class StrayPhotoSweep : public ProviderBase {
    Q_OBJECT
  public:
    explicit StrayPhotoSweep(AppScope& scope, QObject* parent = nullptr);
    // True once the sweep has ended (with or without an error).
    bool finished() const { return finished_; }

  private:
    QCoro::Task<void> run(QPointer<AppScope> scope);
    bool finished_ = false;
};
struct StrayPhotoSweepProviderTag {
    using Provider = StrayPhotoSweep;
    static std::unique_ptr<Provider> create(AppScope& scope);
};
StrayPhotoSweep& strayPhotoSweepProvider(AppScope& scope);

// Starts one publishing run of the lookup data (runLookupPublishing) when first reached and
// after every raise of the data revision, and another at once after a run whose last pass
// took a full load, until every pending contract is up. A failed run is swallowed.
class LookupPublishTrigger : public ProviderBase {
    Q_OBJECT
  public:
    explicit LookupPublishTrigger(AppScope& scope, QObject* parent = nullptr);
    int passes() const { return passes_; }
    // Starts a run now, as after a raise of the data revision (the shop's upload key has just
    // come, say).
    void startPass();

  private:
    QCoro::Task<void> publish(QPointer<AppScope> scope);
    QPointer<AppScope> scope_;
    int passes_ = 0;
};
struct LookupPublishTriggerProviderTag {
    using Provider = LookupPublishTrigger;
    static std::unique_ptr<Provider> create(AppScope& scope);
};
LookupPublishTrigger& lookupPublishTriggerProvider(AppScope& scope);

// The Drive start-up check, computed for every settings value: while an account is linked and
// an upload is due, the stored account is loaded (an older form of its file is rewritten in
// the current one before the first upload), waited for at most driveStartupCheckLimit. True
// when an account was loaded in time.
inline constexpr std::chrono::milliseconds driveStartupCheckLimit{4000};
struct DriveStartupCheckProviderTag {
    using Provider = FutureProvider<bool>;
    static std::unique_ptr<Provider> create(AppScope& scope);
};
FutureProvider<bool>& driveStartupCheckProvider(AppScope& scope);
// The number of times the check has run in this scope (tests).
int driveStartupCheckRuns(AppScope& scope);

// Inserts the shop owner: a manager with every permission, no PIN, the trimmed name; the
// database defaults give the rest. Answers the new id.
QCoro::Task<std::int64_t> createManagerUser(AppScope& scope, QString name);
