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
    item["e"] = summary.endDate ? Json(summary.endDate->toMSecsSinceEpoch() / 1000) : Json(nullptr);
    if (hasLegacyLookupId(code)) item["legacy"] = legacyLookupId(code).toStdString();
    return item;
}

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
    if (!result.rejected && result.refusal) reason = result.refusal;
    co_return std::move(result.rejected);
}

}  // namespace

LookupPublisher::LookupPublisher(AppDatabase& database, QString base, QObject* parent)
    : ProviderBase(parent), database_(database) {
    redirectTo(std::move(base));
}

void LookupPublisher::redirectTo(QString base) {
    base_ = std::move(base);
    if (base_.endsWith(u'/')) base_.chop(1);
}

LookupPublisher::~LookupPublisher() = default;

QNetworkAccessManager& LookupPublisher::http() {
    if (!http_) http_ = std::make_unique<QNetworkAccessManager>();
    return *http_;
}

void LookupPublisher::setProgress(const LookupPublishProgress& progress) {
    progress_ = progress;
    Q_EMIT changed();
}

QCoro::Task<std::int64_t> runLookupPublishing(LookupPublisher& publisher) {
    if (publisher.running) {
        publisher.pending = true;
        co_return 0;
    }
    QPointer<LookupPublisher> self(&publisher);
    publisher.running = true;
    publisher.pending = false;
    std::int64_t total = 0;
    try {
        auto counting =
            publisher.database().run([](Db& db) { return pendingLookupContractCount(db); });
        const std::int64_t pendingNow = co_await counting;
        requireAlive(self);
        const LookupPublishProgress before = self->progress();
        if (self->continuing)
            self->setProgress({true, before.sent, before.sent + pendingNow});
        else
            self->setProgress({true, 0, pendingNow});
        self->continuing = false;
        total += co_await publishLookupSummaries(*self);
        requireAlive(self);
        for (int extra = 0; extra < lookupExtraPasses && self->pending; ++extra) {
            self->pending = false;
            total += co_await publishLookupSummaries(*self);
            requireAlive(self);
        }
    } catch (...) {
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

QCoro::Task<std::int64_t> publishLookupSummaries(LookupPublisher& publisher) {
    QPointer<LookupPublisher> self(&publisher);
    AppDatabase* database = &publisher.database();
    auto loading = loadSettingsMap(*database);
    SettingsMap values = co_await loading;
    requireAlive(self);
    const AppSettings settings = parseSettings(values);
    if (!settings.lookupSyncEnabled) co_return 0;
    if (!settings.lookupHashV2Done) {
        auto resetting = database->run([](Db& db) { markContractsForLookupResync(db); });
        co_await resetting;
        requireAlive(self);
    }
    // Never a plain-text or foreign address: the token and the ciphertext go only over TLS, or
    // to this computer itself.
    if (!isAcceptedLookupBase(self->base())) co_return 0;

    LookupCredentials credentials;
    if (self->credentials) {
        credentials = self->credentials(values);
    } else {
        auto loadingKey = loadLookupUploadKey();
        credentials.token = (co_await loadingKey).value_or(QString());
        requireAlive(self);
        credentials.deviceId = settingOf(values, SettingKey::lookupDeviceId);
        if (credentials.deviceId.isEmpty()) {
            credentials.deviceId = bytesToHex(Platform::secureRandom().bytes(16));
            auto storing = writeSetting(*database, QString::fromLatin1(SettingKey::lookupDeviceId),
                                        credentials.deviceId);
            co_await storing;
            requireAlive(self);
        }
    }
    if (credentials.token.isEmpty()) {
        // Without the shop's token the server cannot tell this shop from anyone: nothing is
        // sent, and the settings say why.
        if (settings.lookupSyncBlocked != lookupMissingTokenReason()) {
            auto noting =
                writeSetting(*database, QString::fromLatin1(SettingKey::lookupSyncBlocked),
                             lookupMissingTokenReason());
            co_await noting;
            requireAlive(self);
            if (self->statusWritten) self->statusWritten();
        }
        co_return 0;
    }
    if (settings.lookupSyncBlocked == lookupMissingTokenReason()) {
        // The token has come since: the reason no longer holds, whether or not anything is sent.
        auto clearing =
            writeSetting(*database, QString::fromLatin1(SettingKey::lookupSyncBlocked), QString());
        co_await clearing;
        requireAlive(self);
        if (self->statusWritten) self->statusWritten();
    }

    auto pendingContracts = pendingLookupContracts(*database);
    const std::vector<Contract> contracts = co_await pendingContracts;
    requireAlive(self);
    std::vector<LookupDeletion> deletions;
    const QDateTime started = Platform::clock().now();
    if (!self->nextDeletionRetry || *self->nextDeletionRetry <= started) {
        auto pendingDeletions = pendingLookupDeletions(*database);
        deletions = co_await pendingDeletions;
        requireAlive(self);
    }
    self->morePending = false;
    if (contracts.empty() && deletions.empty()) co_return 0;

    std::int64_t accepted = 0;
    std::int64_t rejectedCount = 0;
    bool stopped = false;
    std::optional<QString> reason;

    for (std::size_t first = 0; first < contracts.size() && !stopped; first += lookupBatchSize) {
        const std::size_t end = std::min(contracts.size(), first + lookupBatchSize);
        Json items = Json::array();
        std::vector<std::pair<std::int64_t, SentSummary>> sent;
        for (std::size_t i = first; i < end; ++i) {
            const Contract& contract = contracts[i];
            if (!contract.lookupCode) continue;
            const std::int64_t contractId = contract.id;
            // The mark and the summary read together, in one trip to the database worker.
            const QDateTime now = Platform::clock().now();
            auto reading = database->run([contractId, now](Db& db) {
                const std::int64_t lastPaymentId = lastPaymentIdOf(db, contractId);
                return std::pair(lastPaymentId, buildLocalLookupContract(db, contractId, now));
            });
            const auto [lastPaymentId, summary] = co_await reading;
            requireAlive(self);
            if (!summary) continue;  // stays pending
            const QString code = *contract.lookupCode;
            Json map = Json::object();
            map["code"] = code.toStdString();
            map["summary"] = lookupContractToJson(*summary);
            auto deriving = buildSyncItemOffUiThread(std::move(map), self->itemBuilder);
            const SyncItem built = co_await deriving;
            requireAlive(self);
            items.push_back(contractItem(code, built, *summary));
            sent.emplace_back(contractId,
                              SentSummary{lastPaymentId, lookupContractTextWithoutTime(*summary)});
        }
        if (items.empty()) continue;
        auto posting = sendBatch(*self, credentials, std::move(items), reason);
        const std::optional<std::set<std::int64_t>> rejected = co_await posting;
        requireAlive(self);
        if (!rejected) {
            stopped = true;
            break;
        }
        std::map<std::int64_t, SentSummary> marks;
        for (std::size_t i = 0; i < sent.size(); ++i)
            if (rejected->count(static_cast<std::int64_t>(i)) == 0) marks.insert(sent[i]);
        if (!marks.empty()) {
            const QDateTime now = Platform::clock().now();
            auto recording =
                database->run([marks, now](Db& db) { return recordSyncMarks(db, marks, now); });
            co_await recording;
            requireAlive(self);
        }
        rejectedCount += static_cast<std::int64_t>(countWithin(*rejected, sent.size()));
        accepted += static_cast<std::int64_t>(marks.size());
        LookupPublishProgress progress = self->progress();
        progress.sent += static_cast<std::int64_t>(marks.size());
        self->setProgress(progress);
    }

    for (std::size_t first = 0; first < deletions.size() && !stopped; first += lookupBatchSize) {
        const std::size_t end = std::min(deletions.size(), first + lookupBatchSize);
        Json items = Json::array();
        QStringList codes;
        for (std::size_t i = first; i < end; ++i) {
            const QString code = deletions[i].lookupCode;
            auto deriving = deriveLookupId(code);
            const QString id = co_await deriving;
            requireAlive(self);
            Json item = Json::object();
            item["h"] = id.toStdString();
            item["d"] = 1;
            if (hasLegacyLookupId(code)) item["legacy"] = legacyLookupId(code).toStdString();
            items.push_back(std::move(item));
            codes.append(code);
        }
        auto posting = sendBatch(*self, credentials, std::move(items), reason);
        const std::optional<std::set<std::int64_t>> rejected = co_await posting;
        requireAlive(self);
        if (!rejected) {
            stopped = true;
            break;
        }
        QStringList removed;
        for (qsizetype i = 0; i < codes.size(); ++i)
            if (rejected->count(i) == 0) removed.append(codes[i]);
        if (!removed.isEmpty()) {
            auto removing = removeLookupDeletions(*database, removed);
            co_await removing;
            requireAlive(self);
        }
        if (removed.size() < codes.size()) {
            self->nextDeletionRetry = Platform::clock().now().addSecs(
                std::chrono::duration_cast<std::chrono::seconds>(lookupDeletionRetryWait).count());
            break;
        }
    }

    const QString rejectedKey = QString::fromLatin1(SettingKey::lookupSyncRejected);
    const QString blockedKey = QString::fromLatin1(SettingKey::lookupSyncBlocked);
    std::vector<std::pair<QString, QString>> status;
    if (!stopped) {
        status.emplace_back(rejectedKey,
                            rejectedCount > 0 ? QString::number(rejectedCount) : QString());
        status.emplace_back(blockedKey, QString());
    } else {
        if (rejectedCount > 0) status.emplace_back(rejectedKey, QString::number(rejectedCount));
        if (reason) status.emplace_back(blockedKey, *reason);
    }
    if (!status.empty()) {
        auto writing = database->run([status](Db& db) {
            for (const auto& [key, value] : status) writeSetting(db, key, value);
        });
        co_await writing;
        requireAlive(self);
        if (self->statusWritten) self->statusWritten();
    }
    self->morePending =
        !stopped && accepted > 0 && contracts.size() >= static_cast<std::size_t>(lookupPassLimit);
    co_return accepted;
}

std::vector<Contract> pendingLookupContracts(Db& db) {
    std::vector<Contract> out;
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
    const auto row = db.queryOne(QStringLiteral("SELECT COUNT(*) AS n") + pendingContractsFrom);
    return row ? int64OrZero(row->value(QStringLiteral("n"))) : 0;
}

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

std::int64_t lastPaymentIdOf(Db& db, std::int64_t contractId) {
    const auto row = db.queryOne(
        QStringLiteral("SELECT id FROM payments WHERE contract_id = ? ORDER BY id DESC LIMIT 1"),
        {contractId});
    return row ? int64OrZero(row->value(QStringLiteral("id"))) : 0;
}

SyncItem buildSyncItem(const nlohmann::ordered_json& map) {
    const QString code = QString::fromStdString(map.at("code").get<std::string>());
    return {deriveLookupIdBlocking(code), encryptLookupPayloadBlocking(code, map.at("summary"))};
}

QCoro::Task<SyncItem> buildSyncItemOffUiThread(
    nlohmann::ordered_json map, std::function<SyncItem(const nlohmann::ordered_json&)> builder) {
    // The map is moved into the worker: nothing is shared with the UI thread while it runs.
    auto working = runOffUiThread(
        [map = std::move(map), builder = std::move(builder)] { return builder(map); });
    co_return co_await working;
}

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
    const std::size_t count = items.size();
    Json body = Json::object();
    body["device"] = deviceId.toStdString();
    body["items"] = std::move(items);
    QPointer<QNetworkReply> reply =
        publisher.http().post(request, QByteArray::fromStdString(body.dump()));
    if (reply && !reply->isFinished()) co_await qCoro(reply.data(), &QNetworkReply::finished);
    if (!self || !reply) co_return SyncBatchResult{};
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
    if (!answer || answer->value("ok", Json()) != Json(true)) co_return result;
    std::set<std::int64_t> rejected;
    const auto listed = answer->find("rejected");
    const auto skipped = answer->find("skipped");
    if (listed != answer->end() && listed->is_array()) {
        for (const Json& index : *listed) {
            if (index.is_number_integer())
                rejected.insert(index.get<std::int64_t>());
            else if (index.is_number_float() && std::isfinite(index.get<double>()) &&
                     std::abs(index.get<double>()) < 1e15)
                rejected.insert(static_cast<std::int64_t>(index.get<double>()));
        }
    } else if (skipped != answer->end() && skipped->is_number() && skipped->get<double>() > 0) {
        for (std::size_t i = 0; i < count; ++i) rejected.insert(static_cast<std::int64_t>(i));
    }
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
    return QStringLiteral("refused");
}

std::set<std::int64_t> recordSyncMarks(Db& db, const std::map<std::int64_t, SentSummary>& marks,
                                       const QDateTime& now) {
    std::set<std::int64_t> marked;
    if (marks.empty()) return marked;
    db.transaction([&] {
        for (const auto& [contractId, mark] : marks) {
            // A contract deleted or changed while its batch was on the way stays pending: what
            // the server holds is not what the shop holds now.
            const std::optional<LookupContract> current =
                buildLocalLookupContract(db, contractId, now);
            if (!current || lookupContractTextWithoutTime(*current) != mark.sentText ||
                lastPaymentIdOf(db, contractId) != mark.lastPaymentId)
                continue;
            db.execute(QStringLiteral("UPDATE contracts SET synced_at = ? WHERE id = ?"),
                       {now.toSecsSinceEpoch(), contractId});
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
    db.transaction([&] {
        db.execute(QStringLiteral("UPDATE contracts SET synced_at = NULL"));
        writeSetting(db, QString::fromLatin1(SettingKey::lookupHashV2Done), QStringLiteral("true"));
    });
}

std::unique_ptr<LookupPublisher> LookupPublisherProviderTag::create(AppScope& scope) {
    auto publisher = std::make_unique<LookupPublisher>(scope.database(), lookupServerBase());
    QPointer<AppScope> guarded(&scope);
    publisher->statusWritten = [guarded] {
        if (guarded) settingsProvider(*guarded).refresh();
    };
    return publisher;
}

LookupPublisher& lookupPublisherProvider(AppScope& scope) {
    return scope.provider<LookupPublisherProviderTag>();
}
