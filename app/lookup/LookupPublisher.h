#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QFuture>
#include <QPointer>
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <vector>

#include "data/Rows.h"
#include "security/AppSettings.h"
#include "shell/Providers.h"

class AppDatabase;
class AppScope;
class Db;
class QNetworkAccessManager;

// Publishing to the lookup server: while the owner has switched customer lookup on, every
// installment contract's summary goes up encrypted under its code's identifier (the server
// learns neither code nor content), in passes of at most 500 contracts and requests of at most
// 100 items, and the summaries of deleted contracts are removed. A contract is pending while it
// has no synced_at or a payment newer than its sync mark; an accepted upload sets both, unless
// the contract changed while its batch was on the way (its summary, without the build time,
// no longer matches what was sent), so such an edit goes up in a later pass.
//
// The slow derivations of a contract item (the identifier and the payload key) run in a
// short-lived worker, one item after the other; everything else runs on the UI thread and the
// database worker.

// Setting key of the publisher beside those of the settings record. The shop's token is not a
// setting: it is this computer's secret (lookup/LookupUploadKey.h), sent only as the bearer
// token of the sync requests, never shown or logged.
namespace SettingKey {
inline constexpr char lookupDeviceId[] = "lookup_device_id";
}  // namespace SettingKey

// What a pass is given from outside: the device identifier and the shop's token (empty: none).
struct LookupCredentials {
    QString deviceId;
    QString token;
};

// The answer to one batch: the indices the server rejected (it went through), or none with
// the reason of a refusal, if the server gave one.
struct SyncBatchResult {
    std::optional<std::set<std::int64_t>> rejected;
    std::optional<QString> refusal;
};

// One contract item's derived part.
struct SyncItem {
    QString id;
    QString payload;
};

// {"code", "summary"} to the item's identifier and encrypted payload, straight through (on a
// worker).
SyncItem buildSyncItem(const nlohmann::ordered_json& map);

// How far the current run has come, for the settings section.
struct LookupPublishProgress {
    bool running = false;
    std::int64_t sent = 0;     // contracts accepted in this run
    std::int64_t pending = 0;  // contracts pending when the run began
};

class LookupPublisher : public ProviderBase {
    Q_OBJECT
  public:
    // base: the lookup server's address (the build's, lookupServerBase(), in the program; a
    // loopback fake in tests). credentials: read at the start of each pass (the device from the
    // settings, the token from its secret file).
    LookupPublisher(AppDatabase& database, QString base, QObject* parent = nullptr);
    ~LookupPublisher() override;

    AppDatabase& database() { return database_; }
    QNetworkAccessManager& http();
    const QString& base() const { return base_; }
    // Points this publisher at another server (a loopback fake in tests and trial runs); an
    // address isAcceptedLookupBase refuses still gets nothing.
    void redirectTo(QString base);

    bool running = false;
    bool pending = false;
    std::optional<QDateTime> nextDeletionRetry;
    // True when the last pass ran to its end with a full load of contracts and accepted some:
    // more are waiting than one pass takes.
    bool morePending = false;
    // Set for a run that follows such a pass at once: its progress goes on from the last one.
    bool continuing = false;
    std::chrono::milliseconds syncTimeout{20000};
    // The pass's device identifier and token from the settings map; when not set, the shop's
    // token setting and this computer's device identifier (drawn and stored at the first pass).
    std::function<LookupCredentials(const SettingsMap&)> credentials;
    // Derives one contract item on the worker (tests put a quick stand-in here).
    std::function<SyncItem(const nlohmann::ordered_json&)> itemBuilder = buildSyncItem;

    // Called after a pass wrote its status settings ("lookup_sync_blocked",
    // "lookup_sync_rejected"): the root scope's publisher reloads the settings here, so that the
    // home and the settings section show the status as it is now.
    std::function<void()> statusWritten;

    const LookupPublishProgress& progress() const { return progress_; }
    void setProgress(const LookupPublishProgress& progress);

  private:
    AppDatabase& database_;
    QString base_;
    std::unique_ptr<QNetworkAccessManager> http_;
    LookupPublishProgress progress_;
};

inline constexpr int lookupPassLimit = 500;
inline constexpr int lookupBatchSize = 100;
inline constexpr int lookupExtraPasses = 3;
inline constexpr std::chrono::minutes lookupDeletionRetryWait{30};

QCoro::Task<std::int64_t> runLookupPublishing(LookupPublisher& publisher);
QCoro::Task<std::int64_t> publishLookupSummaries(LookupPublisher& publisher);

std::vector<Contract> pendingLookupContracts(Db& db);
QFuture<std::vector<Contract>> pendingLookupContracts(AppDatabase& database);
// The number of pending contracts, without the limit of a pass.
std::int64_t pendingLookupContractCount(Db& db);
std::vector<LookupDeletion> pendingLookupDeletions(Db& db);
QFuture<std::vector<LookupDeletion>> pendingLookupDeletions(AppDatabase& database);
std::int64_t lastPaymentIdOf(Db& db, std::int64_t contractId);

// Runs the builder on the map in a short-lived worker.
QCoro::Task<SyncItem> buildSyncItemOffUiThread(
    nlohmann::ordered_json map,
    std::function<SyncItem(const nlohmann::ordered_json&)> builder = buildSyncItem);

QCoro::Task<SyncBatchResult> postSyncBatch(LookupPublisher& publisher, QString deviceId,
                                           nlohmann::ordered_json items,
                                           std::optional<QString> token);
QString syncRefusalReason(const QByteArray& body);

// What an accepted contract is recorded with: its highest payment id and the text of the
// summary that was sent, without its build time.
struct SentSummary {
    std::int64_t lastPaymentId = 0;
    std::string sentText;
};
// In one transaction: synced_at = now and the sync mark for every contract of the map that
// still exists and whose summary as of now still reads as what was sent. Answers the ids marked.
std::set<std::int64_t> recordSyncMarks(Db& db, const std::map<std::int64_t, SentSummary>& marks,
                                       const QDateTime& now);
// Every contract pending once more, and "lookup_hash_v2_done" = "true", in one transaction.
void markContractsForLookupResync(Db& db);

// The publisher of the root scope, for the real lookup server.
struct LookupPublisherProviderTag {
    using Provider = LookupPublisher;
    static std::unique_ptr<Provider> create(AppScope& scope);
};
LookupPublisher& lookupPublisherProvider(AppScope& scope);
