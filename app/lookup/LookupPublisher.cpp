/*
 * Uploads the summaries of pending contracts and the removals of deleted ones to the lookup
 * server, and records locally what it accepted. runLookupPublishing is the entry that lets one run
 * at a time through; it calls publishLookupSummaries for the first pass and for a few more when
 * asked again meanwhile. A pass settles settings, credentials and token first, then selects rows,
 * sends contracts before removals, and leaves its status in the settings, with a PassTally
 * carrying the outcome between the steps. The publisher can be destroyed during a wait, so the
 * coroutines that use it afterwards hold it through a QPointer and test it on resuming.
 */
#include "lookup/LookupPublisher.h"

#include <QCoroFuture>
#include <QCoroSignal>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <cmath>

#include "data/AppDatabase.h"
#include "data/Errors.h"
#include "data/QueryHelpers.h"
#include "data/RowReaders.h"
#include "engine/UndoAudit.h"
#include "lookup/LocalLookupContract.h"
#include "lookup/LookupContract.h"
#include "lookup/LookupCrypto.h"
#include "lookup/LookupLink.h"
#include "lookup/LookupUploadKey.h"
#include "platform/Platform.h"
#include "security/SettingsProvider.h"
#include "security/SettingsSectionRules.h"
#include "security/SettingsStore.h"
#include "shell/AppScope.h"
#include "shell/OffUiThread.h"

namespace {

using Json = nlohmann::ordered_json;

// Installment contracts with a code that were never accepted, or that have a payment newer
// than their mark.
const QString pendingContractsFrom = QStringLiteral(
    " FROM contracts c LEFT JOIN sync_marks m ON m.contract_id = c.id"
    " WHERE c.lookup_code IS NOT NULL AND c.sale_kind = 0 AND (c.synced_at IS NULL OR EXISTS"
    " (SELECT 1 FROM payments p WHERE p.contract_id = c.id AND p.id > COALESCE(m.value, 0)))");

// A QPointer turns null when its object is destroyed, so this belongs after a co_await and before
// the next use of the publisher. The exception unwinds the waiting coroutines up to
// runLookupPublishing, whose handler then leaves the dead object alone.
void requireAlive(const QPointer<LookupPublisher>& publisher) {
    if (!publisher) throw StateError(QStringLiteral("the lookup publisher has gone"));
}

QString settingOf(const SettingsMap& values, const char* key) {
    return values.value(QString::fromLatin1(key));
}

// The item of a contract for a code: {"h", "p", "e"} and "legacy" for an old 8-character code.
Json contractItem(const QString& code, const SyncItem& built, const LookupContract& summary) {
    Json item = Json::object();
    item["h"] = built.id.toStdString();
    item["p"] = built.payload.toStdString();
    // Whole seconds since the Unix epoch, the milliseconds being cut off: 1700000000999 becomes
    // 1700000000. A summary without an end date sends an explicit null, so the key is present
    // either way.
    item["e"] = summary.endDate ? Json(summary.endDate->toMSecsSinceEpoch() / 1000) : Json(nullptr);
    if (hasLegacyLookupId(code)) item["legacy"] = legacyLookupId(code).toStdString();
    return item;
}

// The indices come from the server's answer and may point outside the batch; those are not
// counted. For {-1, 3, 250} and a size of 100 the result is 1.
std::size_t countWithin(const std::set<std::int64_t>& indices, std::size_t size) {
    std::size_t n = 0;
    for (const std::int64_t i : indices)
        if (i >= 0 && static_cast<std::size_t>(i) < size) ++n;
    return n;
}

// Sends one batch: the rejected indices, or none when the pass must stop, with the server's
// refusal reason (if it gave one) kept in reason.
QCoro::Task<std::optional<std::set<std::int64_t>>> sendBatch(LookupPublisher& publisher,
                                                             const LookupCredentials& credentials,
                                                             Json items,
                                                             std::optional<QString>& reason) {
    auto posting =
        postSyncBatch(publisher, credentials.deviceId, std::move(items), credentials.token);
    SyncBatchResult result = co_await posting;
    // A batch that fails without a reason leaves the one already held in place.
    if (!result.rejected && result.refusal) reason = result.refusal;
    // An empty set and no set differ: the first means that every item was accepted, the second
    // that the batch failed.
    co_return std::move(result.rejected);
}

}  // namespace

LookupPublisher::LookupPublisher(AppDatabase& database, QString base, QObject* parent)
    : ProviderBase(parent), database_(database) {
    // The address goes through redirectTo, so that it gets the same trimming here as when it is
    // changed later.
    redirectTo(std::move(base));
}

void LookupPublisher::redirectTo(QString base) {
    base_ = std::move(base);
    // postSyncBatch appends a path that begins with "/", so a trailing one here would double it.
    // Only one is dropped: a base ending in "//" keeps the other.
    if (base_.endsWith(u'/')) base_.chop(1);
}

// Defined here and not in the header, where QNetworkAccessManager is only declared: the unique_ptr
// needs the complete type to delete it.
LookupPublisher::~LookupPublisher() = default;

QNetworkAccessManager& LookupPublisher::http() {
    // Created at the first request, so a publisher that never sends has no network manager. It is
    // owned here and goes with the publisher, taking its unfinished replies with it.
    if (!http_) http_ = std::make_unique<QNetworkAccessManager>();
    return *http_;
}

void LookupPublisher::setProgress(const LookupPublishProgress& progress) {
    progress_ = progress;
    // Emitted on every call, even when the values are the same as before.
    Q_EMIT changed();
}

// Answers the number of contracts the server accepted over all passes of the run; 0 also when
// another run is under way or publishing is not set up.
QCoro::Task<std::int64_t> runLookupPublishing(LookupPublisher& publisher) {
    // The call does not wait for the run under way; it leaves a note that the loop over extra
    // passes picks up. There is no suspension between this test and setting running, so two calls
    // on the UI thread cannot both get through.
    if (publisher.running) {
        publisher.pending = true;
        co_return 0;
    }
    QPointer<LookupPublisher> self(&publisher);
    publisher.running = true;
    publisher.pending = false;
    std::int64_t total = 0;
    try {
        // Nothing is counted while the portal is not set up: no pass would send anything, and
        // the count reads every contract.
        auto loading = loadSettingsMap(publisher.database());
        const AppSettings settings = parseSettings(co_await loading);
        requireAlive(self);
        if (!settings.lookupSyncEnabled || !isAcceptedLookupBase(self->base())) {
            // This return skips the end of the function, so running has to be cleared here, or
            // every later call would only set pending. The progress was not yet set to running and
            // needs no change.
            self->running = false;
            self->continuing = false;
            co_return 0;
        }
        auto counting = self->database().run([](Db& db) { return pendingLookupContractCount(db); });
        const std::int64_t pendingNow = co_await counting;
        requireAlive(self);
        const LookupPublishProgress before = self->progress();
        // A continued run adds to the earlier figures: with 500 sent before and 120 pending now it
        // shows 500 of 620, where a fresh run shows 0 of 120.
        if (self->continuing)
            self->setProgress({true, before.sent, before.sent + pendingNow});
        else
            self->setProgress({true, 0, pendingNow});
        // Used up by this run: unless it is set again, the next one starts counting from zero.
        self->continuing = false;
        total += co_await publishLookupSummaries(*self);
        requireAlive(self);
        // Bounded by lookupExtraPasses, so that requests arriving steadily cannot keep one run
        // going without end: at most four passes in all.
        for (int extra = 0; extra < lookupExtraPasses && self->pending; ++extra) {
            // Cleared before the pass, not after it, so that a request made while the pass runs
            // still leads to another one.
            self->pending = false;
            total += co_await publishLookupSummaries(*self);
            requireAlive(self);
        }
    } catch (...) {
        // Null when the exception is requireAlive's own. Otherwise running must be cleared before
        // the exception goes on, or no later run could start; the counts reached so far stay
        // visible.
        if (self) {
            self->running = false;
            self->setProgress({false, self->progress().sent, self->progress().pending});
        }
        throw;
    }
    self->running = false;
    self->setProgress({false, self->progress().sent, self->progress().pending});
    co_return total;
}

namespace {

// What a pass has done so far, for the status it leaves in the settings.
struct PassTally {
    std::int64_t accepted = 0;
    std::int64_t rejected = 0;
    // A batch failed: nothing more is sent in this pass.
    bool stopped = false;
    // The server's reason for refusing a batch, if it gave one.
    std::optional<QString> reason;
};

// The pass's device identifier and token: the publisher's own when it has them, else the
// shop's token from its secret file and this computer's device identifier (drawn and stored
// the first time).
QCoro::Task<LookupCredentials> passCredentials(LookupPublisher& publisher,
                                               const SettingsMap& values) {
    QPointer<LookupPublisher> self(&publisher);
    // Credentials supplied from outside replace both values: neither the secret file nor the
    // stored device identifier is then read, and none is drawn.
    if (self->credentials) co_return self->credentials(values);
    LookupCredentials credentials;
    auto loadingKey = loadLookupUploadKey();
    // A missing token becomes an empty one, which settleMissingToken turns into the end of the
    // pass.
    credentials.token = (co_await loadingKey).value_or(QString());
    requireAlive(self);
    credentials.deviceId = settingOf(values, SettingKey::lookupDeviceId);
    if (credentials.deviceId.isEmpty()) {
        // 16 random bytes give 32 hexadecimal digits. The identifier is stored before it is handed
        // out, so that later passes present the same one.
        credentials.deviceId = bytesToHex(Platform::secureRandom().bytes(16));
        auto storing =
            writeSetting(self->database(), QString::fromLatin1(SettingKey::lookupDeviceId),
                         credentials.deviceId);
        co_await storing;
        requireAlive(self);
    }
    co_return credentials;
}

// Without the shop's token the server cannot tell this shop from anyone: nothing is sent, and
// the settings say why. Once the token has come the reason no longer holds, whether or not
// anything is sent. Answers whether the pass goes on.
QCoro::Task<bool> settleMissingToken(LookupPublisher& publisher, const AppSettings& settings,
                                     bool hasToken) {
    QPointer<LookupPublisher> self(&publisher);
    const bool noted = settings.lookupSyncBlocked == lookupMissingTokenReason();
    // Nothing needs writing when the settings already agree: a token and no note goes on, no token
    // and a note stops. The other two cases fall through, to clear the note or to write it. This
    // keeps a shop without a token from rewriting the setting and reloading the settings at every
    // pass.
    if (hasToken != noted) co_return hasToken;
    auto writing =
        writeSetting(self->database(), QString::fromLatin1(SettingKey::lookupSyncBlocked),
                     hasToken ? QString() : lookupMissingTokenReason());
    co_await writing;
    requireAlive(self);
    if (self->statusWritten) self->statusWritten();
    co_return hasToken;
}

// A batch of contract items, and what each one is recorded with once accepted.
struct ContractBatch {
    Json items = Json::array();
    // Parallel to items: position i in both is the same contract, and the server's rejected
    // indices count these positions. An entry must therefore be added to both or to neither.
    std::vector<std::pair<std::int64_t, SentSummary>> sent;
};

// The items of contracts [first, end). A contract without a summary is left out: it stays
// pending.
QCoro::Task<ContractBatch> contractBatch(LookupPublisher& publisher,
                                         const std::vector<Contract>& contracts, std::size_t first,
                                         std::size_t end) {
    QPointer<LookupPublisher> self(&publisher);
    ContractBatch batch;
    for (std::size_t i = first; i < end; ++i) {
        const Contract& contract = contracts[i];
        // Contracts skipped here or below take up no position, so an index in the batch is not an
        // index in contracts.
        if (!contract.lookupCode) continue;
        const std::int64_t contractId = contract.id;
        // The mark and the summary read together, in one trip to the database worker.
        const QDateTime now = Platform::clock().now();
        // The lambda runs on the database worker and captures its values by copy, so it depends on
        // nothing in this coroutine or the publisher.
        auto reading = self->database().run([contractId, now](Db& db) {
            const std::int64_t lastPaymentId = lastPaymentIdOf(db, contractId);
            return std::pair(lastPaymentId, buildLocalLookupContract(db, contractId, now));
        });
        const auto [lastPaymentId, summary] = co_await reading;
        requireAlive(self);
        if (!summary) continue;
        const QString code = *contract.lookupCode;
        Json map = Json::object();
        map["code"] = code.toStdString();
        map["summary"] = lookupContractToJson(*summary);
        // The derivation is waited for before the next contract is read, so one worker at a time
        // is busy with it.
        auto deriving = buildSyncItemOffUiThread(std::move(map), self->itemBuilder);
        const SyncItem built = co_await deriving;
        requireAlive(self);
        batch.items.push_back(contractItem(code, built, *summary));
        // The payment id and the text are those of the moment the summary was read.
        // recordSyncMarks compares them with the database after the upload to find contracts that
        // changed in between.
        batch.sent.emplace_back(
            contractId, SentSummary{lastPaymentId, lookupContractTextWithoutTime(*summary)});
    }
    co_return batch;
}

// The sync marks of a sent batch's accepted contracts, and their count in the tally and the
// progress.
QCoro::Task<> recordAcceptedContracts(LookupPublisher& publisher, const ContractBatch& batch,
                                      const std::set<std::int64_t>& rejected, PassTally& tally) {
    QPointer<LookupPublisher> self(&publisher);
    std::map<std::int64_t, SentSummary> marks;
    for (std::size_t i = 0; i < batch.sent.size(); ++i)
        if (rejected.count(static_cast<std::int64_t>(i)) == 0) marks.insert(batch.sent[i]);
    // With every item rejected there is nothing to mark, and the trip to the database is saved.
    if (!marks.empty()) {
        const QDateTime now = Platform::clock().now();
        auto recording =
            self->database().run([marks, now](Db& db) { return recordSyncMarks(db, marks, now); });
        co_await recording;
        requireAlive(self);
    }
    // Out-of-range indices match no contract and are left out of the count. With 100 sent and {3,
    // 250} rejected, 99 are marked and 1 is counted as rejected.
    tally.rejected += static_cast<std::int64_t>(countWithin(rejected, batch.sent.size()));
    // Counts what the server took. recordSyncMarks may mark fewer, when a contract changed
    // meanwhile; such a contract counts here and still stays pending.
    tally.accepted += static_cast<std::int64_t>(marks.size());
    LookupPublishProgress progress = self->progress();
    progress.sent += static_cast<std::int64_t>(marks.size());
    self->setProgress(progress);
}

// The pending contracts, a batch at a time, until all are sent or a batch fails.
QCoro::Task<> sendPendingContracts(LookupPublisher& publisher,
                                   const std::vector<Contract>& contracts,
                                   const LookupCredentials& credentials, PassTally& tally) {
    QPointer<LookupPublisher> self(&publisher);
    for (std::size_t first = 0; first < contracts.size(); first += lookupBatchSize) {
        // The last batch may be short: 250 contracts go as [0, 100), [100, 200) and [200, 250).
        const std::size_t end = std::min(contracts.size(), first + lookupBatchSize);
        auto building = contractBatch(*self, contracts, first, end);
        ContractBatch batch = co_await building;
        requireAlive(self);
        // No contract in this range had a summary: no request is made, and the pass goes on with
        // the next range.
        if (batch.items.empty()) continue;
        // Only the items are moved out; batch.sent stays behind for the recording below.
        auto posting = sendBatch(*self, credentials, std::move(batch.items), tally.reason);
        const std::optional<std::set<std::int64_t>> rejected = co_await posting;
        requireAlive(self);
        if (!rejected) {
            tally.stopped = true;
            co_return;
        }
        // Recorded after each batch and not at the end, so that a later failure does not undo what
        // earlier batches achieved.
        auto recording = recordAcceptedContracts(*self, batch, *rejected, tally);
        co_await recording;
        requireAlive(self);
    }
}

// A batch of removal items, and the codes they remove.
struct DeletionBatch {
    Json items = Json::array();
    // One code for each item at the same position, so that a rejected index finds its code.
    QStringList codes;
};

// The removal items of deletions [first, end).
QCoro::Task<DeletionBatch> deletionBatch(LookupPublisher& publisher,
                                         const std::vector<LookupDeletion>& deletions,
                                         std::size_t first, std::size_t end) {
    QPointer<LookupPublisher> self(&publisher);
    DeletionBatch batch;
    for (std::size_t i = first; i < end; ++i) {
        const QString code = deletions[i].lookupCode;
        // A removal needs only the identifier, so the payload encryption of contractBatch is not
        // run here.
        auto deriving = deriveLookupId(code);
        const QString id = co_await deriving;
        requireAlive(self);
        Json item = Json::object();
        item["h"] = id.toStdString();
        item["d"] = 1;
        if (hasLegacyLookupId(code)) item["legacy"] = legacyLookupId(code).toStdString();
        batch.items.push_back(std::move(item));
        batch.codes.append(code);
    }
    co_return batch;
}

// The removals of deleted contracts, a batch at a time, until all are sent or a batch fails.
// A batch the server took only in part ends them too: the rest waits for the next retry.
QCoro::Task<> sendPendingDeletions(LookupPublisher& publisher,
                                   const std::vector<LookupDeletion>& deletions,
                                   const LookupCredentials& credentials, PassTally& tally) {
    QPointer<LookupPublisher> self(&publisher);
    for (std::size_t first = 0; first < deletions.size(); first += lookupBatchSize) {
        const std::size_t end = std::min(deletions.size(), first + lookupBatchSize);
        auto building = deletionBatch(*self, deletions, first, end);
        DeletionBatch batch = co_await building;
        requireAlive(self);
        auto posting = sendBatch(*self, credentials, std::move(batch.items), tally.reason);
        const std::optional<std::set<std::int64_t>> rejected = co_await posting;
        requireAlive(self);
        if (!rejected) {
            tally.stopped = true;
            co_return;
        }
        QStringList removed;
        // Only accepted removals leave the table. A rejected code keeps its row and is offered
        // again in a later pass.
        for (qsizetype i = 0; i < batch.codes.size(); ++i)
            if (rejected->count(i) == 0) removed.append(batch.codes[i]);
        if (!removed.isEmpty()) {
            auto removing = removeLookupDeletions(self->database(), removed);
            co_await removing;
            requireAlive(self);
        }
        // With 100 codes and 2 rejected, 98 are removed and the next try is set 30 minutes (1800
        // seconds) ahead. Until then passes load no removals at all, new ones included. The time
        // lives only in the publisher, so a new one starts without a wait; a batch that failed
        // outright sets none.
        if (removed.size() < batch.codes.size()) {
            self->nextDeletionRetry = Platform::clock().now().addSecs(
                std::chrono::duration_cast<std::chrono::seconds>(lookupDeletionRetryWait).count());
            co_return;
        }
    }
}

// The status settings a pass leaves: after one that ran to its end, the rejected count (empty
// for none) and no blocked reason; after a stopped one, only what it learnt.
QCoro::Task<> writePassStatus(LookupPublisher& publisher, const PassTally& tally) {
    QPointer<LookupPublisher> self(&publisher);
    const QString rejectedKey = QString::fromLatin1(SettingKey::lookupSyncRejected);
    const QString blockedKey = QString::fromLatin1(SettingKey::lookupSyncBlocked);
    std::vector<std::pair<QString, QString>> status;
    // The rejected count covers contracts only; rejected removals are not part of it. A completed
    // pass writes both keys, an empty value clearing what an earlier pass left.
    if (!tally.stopped) {
        status.emplace_back(rejectedKey,
                            tally.rejected > 0 ? QString::number(tally.rejected) : QString());
        status.emplace_back(blockedKey, QString());
    } else {
        // A stopped pass did not see every contract, so finding no rejected ones does not clear
        // the stored count.
        if (tally.rejected > 0) status.emplace_back(rejectedKey, QString::number(tally.rejected));
        if (tally.reason) status.emplace_back(blockedKey, *tally.reason);
    }
    // Reached by a stopped pass with no rejected contract and no reason, such as a timeout: the
    // old status stays and no reload is asked for.
    if (status.empty()) co_return;
    auto writing = self->database().run([status](Db& db) {
        for (const auto& [key, value] : status) writeSetting(db, key, value);
    });
    co_await writing;
    requireAlive(self);
    if (self->statusWritten) self->statusWritten();
}

}  // namespace

// One pass, answering the number of contracts accepted. It does not look at running itself;
// runLookupPublishing keeps passes from overlapping.
QCoro::Task<std::int64_t> publishLookupSummaries(LookupPublisher& publisher) {
    QPointer<LookupPublisher> self(&publisher);
    AppDatabase* database = &publisher.database();
    auto loading = loadSettingsMap(*database);
    SettingsMap values = co_await loading;
    requireAlive(self);
    const AppSettings settings = parseSettings(values);
    if (!settings.lookupSyncEnabled) co_return 0;
    // This has to come before the pending contracts are selected, so that the ones it resets can
    // go up in this same pass. It sets its own flag and so happens once.
    if (!settings.lookupHashV2Done) {
        auto resetting = database->run([](Db& db) { markContractsForLookupResync(db); });
        co_await resetting;
        requireAlive(self);
    }
    // Never a plain-text or foreign address: the token and the ciphertext go only over TLS, or
    // to this computer itself.
    if (!isAcceptedLookupBase(self->base())) co_return 0;

    auto resolving = passCredentials(*self, values);
    const LookupCredentials credentials = co_await resolving;
    requireAlive(self);
    auto settling = settleMissingToken(*self, settings, !credentials.token.isEmpty());
    const bool hasToken = co_await settling;
    requireAlive(self);
    if (!hasToken) co_return 0;

    auto pendingContracts = pendingLookupContracts(*database);
    const std::vector<Contract> contracts = co_await pendingContracts;
    requireAlive(self);
    std::vector<LookupDeletion> deletions;
    const QDateTime started = Platform::clock().now();
    // No retry time, or one already reached, lets the removals in; a time that has passed needs no
    // clearing.
    if (!self->nextDeletionRetry || *self->nextDeletionRetry <= started) {
        auto pendingDeletions = pendingLookupDeletions(*database);
        deletions = co_await pendingDeletions;
        requireAlive(self);
    }
    // Cleared before the return below, so that a full pass followed by one with nothing to send
    // does not leave it true.
    self->morePending = false;
    if (contracts.empty() && deletions.empty()) co_return 0;

    PassTally tally;
    auto sendingContracts = sendPendingContracts(*self, contracts, credentials, tally);
    co_await sendingContracts;
    requireAlive(self);
    // After a failed contract batch the removals are not tried; their rows wait for a later pass.
    if (!tally.stopped) {
        auto sendingDeletions = sendPendingDeletions(*self, deletions, credentials, tally);
        co_await sendingDeletions;
        requireAlive(self);
    }
    auto writingStatus = writePassStatus(*self, tally);
    co_await writingStatus;
    requireAlive(self);
    // A full load of 500 with 499 accepted gives true; 320 contracts give false. A full load with
    // none accepted gives false too, since the next pass would select the same rows again.
    self->morePending = !tally.stopped && tally.accepted > 0 &&
                        contracts.size() >= static_cast<std::size_t>(lookupPassLimit);
    co_return tally.accepted;
}

std::vector<Contract> pendingLookupContracts(Db& db) {
    std::vector<Contract> out;
    // The lowest ids come first. Rejected contracts remain pending and so are selected again,
    // ahead of newer ones.
    db.queryEach(QStringLiteral("SELECT c.*") + pendingContractsFrom +
                     QStringLiteral(" ORDER BY c.id LIMIT ?"),
                 {std::int64_t{lookupPassLimit}},
                 [&out](const ResultRow& row) { out.push_back(readContractRow(row)); });
    return out;
}

QFuture<std::vector<Contract>> pendingLookupContracts(AppDatabase& database) {
    return database.run([](Db& db) { return pendingLookupContracts(db); });
}

std::int64_t pendingLookupContractCount(Db& db) {
    // Shares its conditions with the selection above, so the two cannot drift apart. sync_marks
    // holds at most one row per contract (the upsert in recordSyncMarks relies on it), so the join
    // counts no contract twice.
    const auto row = db.queryOne(QStringLiteral("SELECT COUNT(*) AS n") + pendingContractsFrom);
    return row ? int64OrZero(row->value(QStringLiteral("n"))) : 0;
}

// A code that a contract carries again is passed over, since removing it would take down that
// contract's summary. The inner IS NOT NULL matters: in SQL, NOT IN against a list holding a NULL
// is never true, and no removal would be found.
std::vector<LookupDeletion> pendingLookupDeletions(Db& db) {
    std::vector<LookupDeletion> out;
    for (const ResultRow& row :
         db.query(QStringLiteral("SELECT d.* FROM lookup_deletions d WHERE d.lookup_code NOT IN "
                                 "(SELECT lookup_code FROM contracts WHERE lookup_code IS NOT "
                                 "NULL)")))
        out.push_back(readLookupDeletionRow(row));
    return out;
}

QFuture<std::vector<LookupDeletion>> pendingLookupDeletions(AppDatabase& database) {
    return database.run([](Db& db) { return pendingLookupDeletions(db); });
}

// 0 stands for no payments, matching the COALESCE in the pending conditions: the first payment,
// with an id above 0, makes the contract pending.
std::int64_t lastPaymentIdOf(Db& db, std::int64_t contractId) {
    const auto row = db.queryOne(
        QStringLiteral("SELECT id FROM payments WHERE contract_id = ? ORDER BY id DESC LIMIT 1"),
        {contractId});
    return row ? int64OrZero(row->value(QStringLiteral("id"))) : 0;
}

SyncItem buildSyncItem(const nlohmann::ordered_json& map) {
    // Both keys must be present: at() throws for a missing one.
    const QString code = QString::fromStdString(map.at("code").get<std::string>());
    return {deriveLookupIdBlocking(code), encryptLookupPayloadBlocking(code, map.at("summary"))};
}

// The arguments are taken by value because a coroutine does not keep alive what a reference
// parameter points to.
QCoro::Task<SyncItem> buildSyncItemOffUiThread(
    nlohmann::ordered_json map, std::function<SyncItem(const nlohmann::ordered_json&)> builder) {
    // The map is moved into the worker: nothing is shared with the UI thread while it runs.
    auto working = runOffUiThread(
        [map = std::move(map), builder = std::move(builder)] { return builder(map); });
    co_return co_await working;
}

// Three outcomes: a set of rejected indices when the server processed the batch, a refusal reason
// for status 403, and neither for every other failure, including a timeout.
QCoro::Task<SyncBatchResult> postSyncBatch(LookupPublisher& publisher, QString deviceId,
                                           nlohmann::ordered_json items,
                                           std::optional<QString> token) {
    QPointer<LookupPublisher> self(&publisher);
    QNetworkRequest request(QUrl(publisher.base() + QStringLiteral("/api/sync")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    if (token && !token->isEmpty())
        request.setRawHeader("Authorization", QByteArrayLiteral("Bearer ") + token->toUtf8());
    // A redirect would carry the token elsewhere: it counts as a failed batch.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(static_cast<int>(publisher.syncTimeout.count()));
    // Taken before the items are moved into the body; the "skipped" case below needs it.
    const std::size_t count = items.size();
    Json body = Json::object();
    body["device"] = deviceId.toStdString();
    body["items"] = std::move(items);
    // The reply belongs to the network manager and is destroyed with it, so it can vanish during
    // the wait just as the publisher can.
    QPointer<QNetworkReply> reply =
        publisher.http().post(request, QByteArray::fromStdString(body.dump()));
    // A reply that has already finished would not send the signal again, and the wait would not
    // end.
    if (reply && !reply->isFinished()) co_await qCoro(reply.data(), &QNetworkReply::finished);
    if (!self || !reply) co_return SyncBatchResult{};
    // Without an HTTP answer the attribute is empty and reads as 0, which falls under the failed
    // statuses below.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray data = reply->isOpen() ? reply->readAll() : QByteArray();
    reply->deleteLater();
    SyncBatchResult result;
    if (status == 403) {
        result.refusal = syncRefusalReason(data);
        co_return result;
    }
    if (status != 200) co_return result;
    const std::optional<Json> answer = parseLookupJsonObject(data);
    // Status 200 alone is not enough: "ok" must be the JSON value true. The text "true" or the
    // number 1 counts as a failed batch.
    if (!answer || answer->value("ok", Json()) != Json(true)) co_return result;
    std::set<std::int64_t> rejected;
    const auto listed = answer->find("rejected");
    const auto skipped = answer->find("skipped");
    if (listed != answer->end() && listed->is_array()) {
        // Indices may arrive as floating-point numbers: 3.0 is taken as 3. The bound of 1e15 keeps
        // the conversion within the 64-bit range, outside which it is undefined. Entries that are
        // not numbers are passed over.
        for (const Json& index : *listed) {
            if (index.is_number_integer())
                rejected.insert(index.get<std::int64_t>());
            else if (index.is_number_float() && std::isfinite(index.get<double>()) &&
                     std::abs(index.get<double>()) < 1e15)
                rejected.insert(static_cast<std::int64_t>(index.get<double>()));
        }
    } else if (skipped != answer->end() && skipped->is_number() && skipped->get<double>() > 0) {
        // The server says that some items were skipped but not which, so all count as rejected:
        // with 2 of 100 skipped, all 100 stay pending rather than 2 being marked wrongly.
        for (std::size_t i = 0; i < count; ++i) rejected.insert(static_cast<std::int64_t>(i));
    }
    // Set even when empty, which tells the caller that the whole batch was accepted.
    result.rejected = std::move(rejected);
    co_return result;
}

QString syncRefusalReason(const QByteArray& body) {
    const std::optional<Json> answer = parseLookupJsonObject(body);
    if (answer) {
        const auto error = answer->find("error");
        if (error != answer->end() && error->is_string() && !error->get<std::string>().empty())
            return QString::fromStdString(error->get<std::string>());
    }
    // Used for a body that is not a JSON object or has no "error" text, so that a refusal has a
    // reason to store even then.
    return QStringLiteral("refused");
}

std::set<std::int64_t> recordSyncMarks(Db& db, const std::map<std::int64_t, SentSummary>& marks,
                                       const QDateTime& now) {
    std::set<std::int64_t> marked;
    if (marks.empty()) return marked;
    // The comparison and the marks share one transaction, so that no change can slip in between
    // them and be marked as sent.
    db.transaction([&] {
        for (const auto& [contractId, mark] : marks) {
            // A contract deleted or changed while its batch was on the way stays pending: what
            // the server holds is not what the shop holds now.
            const std::optional<LookupContract> current =
                buildLocalLookupContract(db, contractId, now);
            // Catches a deleted contract, an edited one and a new payment: if 41 was the last
            // payment id when the summary was read and it is 42 now, the contract is not marked.
            if (!current || lookupContractTextWithoutTime(*current) != mark.sentText ||
                lastPaymentIdOf(db, contractId) != mark.lastPaymentId)
                continue;
            db.execute(QStringLiteral("UPDATE contracts SET synced_at = ? WHERE id = ?"),
                       {now.toSecsSinceEpoch(), contractId});
            // Inserts the first mark or replaces the older one. A contract without payments gets
            // the value 0.
            db.execute(QStringLiteral("INSERT INTO sync_marks (contract_id, value) VALUES (?, ?) "
                                      "ON CONFLICT(contract_id) DO UPDATE SET value = "
                                      "excluded.value"),
                       {contractId, mark.lastPaymentId});
            marked.insert(contractId);
        }
    });
    return marked;
}

void markContractsForLookupResync(Db& db) {
    // The reset and the flag stand or fall together: a flag stored without the reset would keep it
    // from ever being tried again.
    db.transaction([&] {
        // The sync marks can stay: an empty synced_at is enough to make a contract pending, and
        // the pending conditions leave out those without a code or of another sale kind.
        db.execute(QStringLiteral("UPDATE contracts SET synced_at = NULL"));
        writeSetting(db, QString::fromLatin1(SettingKey::lookupHashV2Done), QStringLiteral("true"));
    });
}

std::unique_ptr<LookupPublisher> LookupPublisherProviderTag::create(AppScope& scope) {
    auto publisher = std::make_unique<LookupPublisher>(scope.database(), lookupServerBase());
    // The callback may be called when the scope has already gone; the guarded pointer then makes
    // it do nothing.
    QPointer<AppScope> guarded(&scope);
    publisher->statusWritten = [guarded] {
        if (guarded) settingsProvider(*guarded).refresh();
    };
    return publisher;
}

LookupPublisher& lookupPublisherProvider(AppScope& scope) {
    return scope.provider<LookupPublisherProviderTag>();
}
