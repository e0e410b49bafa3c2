/*
 * Finds the contract behind a typed code and gives the screen a record or an error text.
 * lookupCode tries the local database, then the cache row, then the server; a fresh cached copy is
 * returned at once while refreshLookupInBackground asks the server behind it. Both routes to the
 * server go through fetchRemoteLookup, which derives the identifier and key, has queryLookup fetch
 * the answer and opens the payload. The free functions turn records and saved codes into settings
 * text and back. The service may be destroyed while a coroutine waits, so those that need members
 * after a wait test a QPointer first.
 */
#include "lookup/LookupService.h"

#include <QCoroFuture>
#include <QCoroNetworkReply>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>
#include <QtConcurrent>
#include <exception>

#include "data/AppDatabase.h"
#include "lookup/LocalLookupContract.h"
#include "lookup/LookupCode.h"
#include "lookup/LookupCodeStore.h"
#include "lookup/LookupCrypto.h"
#include "lookup/LookupLink.h"
#include "platform/Platform.h"
#include "platform/WorkPool.h"
#include "security/SettingsProvider.h"
#include "security/SettingsStore.h"
#include "shell/AppScope.h"

namespace {

using json = nlohmann::ordered_json;

std::int64_t nowMs() {
    return Platform::clock().now().toMSecsSinceEpoch();
}

std::optional<json> parseJson(const QByteArray& bytes) {
    // With exceptions turned off, the parser hands back a discarded value for broken text instead
    // of throwing, and that becomes nullopt.
    json parsed = json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
}

QString jsonText(const json& value) {
    return QString::fromStdString(value.dump());
}

// A text of the map, or the empty text when it is missing or null; anything else throws.
QString textOf(const json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return QString();
    // The throw ends in the catch of readSavedLookupCodesText, so one field of the wrong type
    // empties the whole list rather than dropping its entry.
    if (!it->is_string()) throw json::type_error::create(302, "not a text", nullptr);
    return QString::fromStdString(it->get<std::string>());
}

LookupFetchResult withStatus(LookupFetchStatus status) {
    LookupFetchResult result;
    result.status = status;
    return result;
}

// lookupCode deals with blocked before it calls this, because a refusal may carry its own message.
// Offline leaves the switch for the last return, which also covers a value outside the enum.
QString statusErrorText(LookupFetchStatus status) {
    switch (status) {
        case LookupFetchStatus::none:
            return lookupNotFoundText();
        case LookupFetchStatus::busy:
            return lookupBusyText();
        case LookupFetchStatus::blocked:
            return lookupBlockedText();
        case LookupFetchStatus::offline:
            break;
    }
    return lookupOfflineText();
}

}  // namespace

QString lookupBadCodeText() {
    return QStringLiteral("الكود مش مكتوب صح");
}

QString lookupBlockedText() {
    return QStringLiteral(
        "الاستعلام على العقد ده مش متاح دلوقتي. كلّم المحل اللي عملت معاه العقد وهو هيقولك "
        "تفاصيل أقساطك.");
}

QString lookupNotFoundText() {
    return QStringLiteral("مفيش عقد بالكود ده. اتأكد من الكود أو كلّم المحل.");
}

QString lookupOfflineText() {
    return QStringLiteral("مقدرناش نوصل للسيرفر دلوقتي — اتأكد من النت وجرّب تاني.");
}

QString lookupBusyText() {
    return QStringLiteral("فيه ضغط على الشبكة دلوقتي — استنى شوية وجرّب تاني.");
}

// The status stays none even when a payload came back, so a caller must test payload before it
// reads anything into status. The body matters only for 200 and 403; a code not listed here, such
// as 0 or 500, reads as offline.
LookupFetchResult readLookupAnswer(int httpStatus, const QByteArray& body) {
    switch (httpStatus) {
        case 404:
            return withStatus(LookupFetchStatus::none);
        case 429:
            return withStatus(LookupFetchStatus::busy);
        case 403: {
            LookupFetchResult result = withStatus(LookupFetchStatus::blocked);
            const std::optional<json> parsed = parseLookupJsonObject(body);
            if (parsed) {
                const auto it = parsed->find("message");
                if (it != parsed->end() && it->is_string()) {
                    const QString message = QString::fromStdString(it->get<std::string>());
                    // A blank message is left unset, so the callers' value_or falls back to
                    // lookupBlockedText.
                    if (!message.trimmed().isEmpty()) result.message = message;
                }
            }
            return result;
        }
        case 200: {
            const std::optional<json> parsed = parseLookupJsonObject(body);
            if (!parsed) return withStatus(LookupFetchStatus::offline);
            LookupFetchResult result = withStatus(LookupFetchStatus::none);
            // Two outcomes are kept apart. An "ok" that is missing, false or not a boolean, or a
            // payload that is missing or null, means no contract; a body that cannot be read or a
            // payload that is not text means offline. Only none lets fetchRemoteLookup go on to
            // the legacy identifier.
            const auto ok = parsed->find("ok");
            if (ok == parsed->end() || !ok->is_boolean() || !ok->get<bool>()) return result;
            const auto payload = parsed->find("payload");
            if (payload == parsed->end() || payload->is_null()) return result;
            if (!payload->is_string()) return withStatus(LookupFetchStatus::offline);
            result.payload = QString::fromStdString(payload->get<std::string>());
            return result;
        }
        default:
            return withStatus(LookupFetchStatus::offline);
    }
}

QString lookupCacheText(const LookupContract& record, std::int64_t atMs) {
    json entry = json::object();
    entry["at"] = atMs;
    entry["r"] = lookupContractToJson(record);
    return jsonText(entry);
}

std::optional<LookupCacheEntry> readLookupCacheText(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    try {
        const std::optional<json> parsed = parseLookupJsonObject(text.toUtf8());
        if (!parsed) return std::nullopt;
        const auto record = parsed->find("r");
        LookupCacheEntry entry;
        // An "r" object marks the newer form. If its "at" is missing or not a number, atMs stays
        // 0: the record counts as stale, yet lookupCode can still fall back on it.
        if (record != parsed->end() && record->is_object()) {
            const auto at = parsed->find("at");
            if (at != parsed->end() && at->is_number())
                entry.atMs = at->is_number_float() ? static_cast<std::int64_t>(at->get<double>())
                                                   : at->get<std::int64_t>();
            entry.record = lookupContractFromJson(*record);
        } else {
            entry.record = lookupContractFromJson(*parsed);
        }
        return entry;
    } catch (...) {
        return std::nullopt;
    }
}

QString savedLookupCodesText(const std::vector<SavedLookupCode>& codes) {
    json list = json::array();
    for (const SavedLookupCode& saved : codes) {
        json entry = json::object();
        entry["c"] = saved.code.toStdString();
        entry["n"] = saved.customerName.toStdString();
        entry["d"] = saved.itemName.toStdString();
        list.push_back(std::move(entry));
    }
    return jsonText(list);
}

std::vector<SavedLookupCode> readSavedLookupCodesText(const QString& text) {
    if (text.isEmpty()) return {};
    try {
        const std::optional<json> parsed = parseJson(text.toUtf8());
        if (!parsed || !parsed->is_array()) return {};
        std::vector<SavedLookupCode> codes;
        for (const json& entry : *parsed) {
            // An entry that is not an object discards the whole list, while an empty code costs
            // only its own entry.
            if (!entry.is_object()) return {};
            SavedLookupCode saved{textOf(entry, "c"), textOf(entry, "n"), textOf(entry, "d")};
            if (!saved.code.isEmpty()) codes.push_back(std::move(saved));
        }
        return codes;
    } catch (...) {
        return {};
    }
}

std::vector<SavedLookupCode> withRememberedCode(const std::vector<SavedLookupCode>& saved,
                                                const LookupContract& record) {
    const QString code = normalizeLookupCode(record.code);
    if (code.isEmpty()) return saved;
    // The record goes first with its current names, and its old entry is skipped. With A, B, C, D,
    // E saved, remembering C gives C, A, B, D, E; remembering F gives F, A, B, C, D, and E falls
    // off the end.
    std::vector<SavedLookupCode> codes{{code, record.customerName, record.itemName}};
    for (const SavedLookupCode& entry : saved) {
        if (static_cast<int>(codes.size()) >= savedLookupCodesMax) break;
        if (entry.code != code) codes.push_back(entry);
    }
    return codes;
}

LookupService::LookupService(AppDatabase& database, QString serverBase, QObject* parent)
    : QObject(parent),
      database_(database),
      base_(serverBase.isEmpty() ? lookupServerBase() : std::move(serverBase)) {
    // Puts the given or default base through the same trimming as a later change. Passing base_ to
    // its own setter works because trimmed() builds a new string before the assignment.
    setServerBase(base_);
}

void LookupService::setServerBase(const QString& base) {
    // queryLookup appends a path that starts with a slash, so trailing ones are cut: "host//"
    // becomes "host".
    base_ = base.trimmed();
    while (base_.endsWith(u'/')) base_.chop(1);
}

QCoro::Task<QString> LookupService::readSetting(QString key) {
    // The whole settings map is loaded for one row. A missing key gives an empty text, which both
    // readers take as nothing stored.
    const SettingsMap map = co_await loadSettingsMap(database_);
    co_return map.value(key);
}

QCoro::Task<LookupOutcome> LookupService::lookupCode(QString typed, BlockedCallback onBlocked,
                                                     UpdatedCallback onUpdated) {
    QPointer<LookupService> self(this);
    LookupOutcome outcome;
    // From here on the normalized code, not the typed one, serves the database search, the cache
    // row and the derivations.
    const QString code = normalizeLookupCode(typed);
    if (code.isEmpty()) {
        outcome.error = lookupBadCodeText();
        co_return outcome;
    }
    // On the shop's own computer the contract is at hand: no request, nothing cached.
    QFuture<std::optional<Contract>> finding = contractByTypedLookupCode(database_, code);
    const std::optional<Contract> local = co_await finding;
    // A contract that is found but yields no summary does not end the lookup; it goes on to the
    // cache and the server.
    if (local) {
        if (!self) co_return outcome;
        QFuture<std::optional<LookupContract>> building =
            buildLocalLookupContract(database_, local->id);
        std::optional<LookupContract> record = co_await building;
        if (record) {
            outcome.data = std::move(record);
            co_return outcome;
        }
    }
    if (!self) co_return outcome;
    const std::optional<LookupCacheEntry> cached = co_await readLookupCache(code);
    if (!self) co_return outcome;
    // A copy 23 hours old (82,800,000 ms) is under the limit of 86,400,000 and is shown at once;
    // one of 25 hours waits for the server.
    if (cached && nowMs() - cached->atMs < lookupCacheFreshMs) {
        // The task is deliberately not awaited: a QCoro task starts at once and runs on after its
        // Task object is gone, so the cached answer returns without waiting for the network.
        refreshLookupInBackground(code, cached->record, std::move(onUpdated), std::move(onBlocked));
        outcome.data = cached->record;
        outcome.fromCache = true;
        co_return outcome;
    }
    LookupFetchResult fetched = co_await fetchRemoteLookup(code);
    if (!self) co_return outcome;
    if (fetched.data) {
        co_await writeLookupCache(code, *fetched.data);
        outcome.data = std::move(fetched.data);
        co_return outcome;
    }
    if (fetched.status == LookupFetchStatus::blocked) {
        // A refusal also empties the cache row, so the next lookup has no cached record to return.
        // This branch must stay ahead of the stale fallback below, or a refused contract would
        // still be shown.
        co_await clearLookupCache(code);
        outcome.error = fetched.message.value_or(lookupBlockedText());
        co_return outcome;
    }
    // After none, busy or offline, a stale copy is preferred to an error text.
    if (cached) {
        outcome.data = cached->record;
        outcome.fromCache = true;
        co_return outcome;
    }
    outcome.error = statusErrorText(fetched.status);
    co_return outcome;
}

QCoro::Task<LookupFetchResult> LookupService::fetchRemoteLookup(QString code) {
    QPointer<LookupService> self(this);
    try {
        // The key (100,000 rounds) starts first and the identifier (10,000) beside it, both on
        // worker threads, so the screen keeps every turn; the bytes are those of the paced
        // derivation on the UI thread.
        QFuture<QByteArray> key =
            QtConcurrent::run(&workThreadPool(), [code] { return deriveLookupKeyBlocking(code); });
        QFuture<QString> deriving =
            QtConcurrent::run(&workThreadPool(), [code] { return deriveLookupIdBlocking(code); });
        // Waiting for the identifier alone lets the request leave while the key is still being
        // derived; the key's future is handed to decryptLookupPayload later.
        const QString lookupId = co_await deriving;
        if (!self) co_return withStatus(LookupFetchStatus::offline);
        LookupFetchResult answer = co_await queryLookup(lookupId);
        // Only codes of the older 8-character form were ever filed under the legacy id.
        if (self && !answer.payload && answer.status == LookupFetchStatus::none &&
            hasLegacyLookupId(code))
            answer = co_await queryLookup(legacyLookupId(code));
        if (!answer.payload) co_return answer;
        QFuture<std::optional<json>> opening = decryptLookupPayload(key, *answer.payload);
        const std::optional<json> map = co_await opening;
        // If the payload does not open, data stays empty under status none, so lookupCode shows
        // the not-found text unless it has a cached copy.
        LookupFetchResult result = withStatus(LookupFetchStatus::none);
        result.payload = answer.payload;
        if (!map) co_return result;
        result.data = lookupContractFromJson(*map);
        co_return result;
    } catch (...) {
        // An exception from the derivations, the request or the reading of the opened record ends
        // as offline, so lookupCode can still use its stale copy.
        co_return withStatus(LookupFetchStatus::offline);
    }
}

QCoro::Task<LookupFetchResult> LookupService::queryLookup(QString lookupId) {
    // Tested at each request, because setServerBase stores a new address without checking it.
    if (!isAcceptedLookupBase(base_)) co_return withStatus(LookupFetchStatus::offline);
    QNetworkRequest request(QUrl(base_ + QStringLiteral("/api/lookup/") + lookupId));
    request.setTransferTimeout(timeoutMs_);
    // Redirects are followed, but not from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    // The reply is a child of http_, so destroying the service during the wait deletes it too. The
    // QPointer then reads null, and no member is touched after that.
    QPointer<QNetworkReply> reply = http_.get(request);
    co_await reply.get();
    if (!reply) co_return withStatus(LookupFetchStatus::offline);
    reply->deleteLater();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Without an HTTP status no answer arrived, as after a time-out or a failed connection.
    if (!status.isValid()) co_return withStatus(LookupFetchStatus::offline);
    // One byte beyond the limit is requested to tell a full answer from an oversized one:
    // 2,097,152 bytes pass, 2,097,153 are refused, and a cut-off body is never parsed.
    const QByteArray body = reply->read(lookupAnswerMaxBytes + 1);
    if (body.size() > lookupAnswerMaxBytes) co_return withStatus(LookupFetchStatus::offline);
    co_return readLookupAnswer(status.toInt(), body);
}

// The parameters are taken by value because this coroutine outlives the lookupCode call that
// started it.
QCoro::Task<void> LookupService::refreshLookupInBackground(QString code, LookupContract cached,
                                                           UpdatedCallback onUpdated,
                                                           BlockedCallback onBlocked) {
    QPointer<LookupService> self(this);
    ++refreshesRunning_;
    try {
        LookupFetchResult fetched = co_await fetchRemoteLookup(code);
        // Only a refusal or a new record touches the cache row; none, busy and offline leave it as
        // it was.
        if (self && fetched.status == LookupFetchStatus::blocked) {
            co_await clearLookupCache(code);
            if (self && onBlocked) onBlocked(fetched.message.value_or(lookupBlockedText()));
        } else if (self && fetched.data) {
            co_await writeLookupCache(code, *fetched.data);
            // The row was rewritten even if nothing changed, which restarts its 24 hours. The
            // screen is told only when the two texts differ from each other.
            if (self && onUpdated &&
                lookupContractTextWithoutTime(cached) !=
                    lookupContractTextWithoutTime(*fetched.data))
                onUpdated(*fetched.data);
        }
    } catch (...) {
        // The cached record stays on screen.
    }
    // Failures reach this point too, so the count drops for them as well. It drops before the
    // signal, so a slot that reads refreshesRunning() sees the new value.
    if (!self) co_return;
    --refreshesRunning_;
    Q_EMIT refreshEnded();
}

QCoro::Task<std::optional<LookupCacheEntry>> LookupService::readLookupCache(QString code) {
    try {
        const QString text = co_await readSetting(lookupCacheKey(code));
        co_return readLookupCacheText(text);
    } catch (...) {
        // Settings that cannot be read count as a cache miss, and the lookup goes on to the
        // server.
        co_return std::nullopt;
    }
}

QCoro::Task<void> LookupService::writeLookupCache(QString code, LookupContract record) {
    co_await writeSetting(database_, lookupCacheKey(code), lookupCacheText(record, nowMs()));
}

QCoro::Task<void> LookupService::clearLookupCache(QString code) {
    // readLookupCacheText takes an empty text as no entry, just like a missing row.
    co_await writeSetting(database_, lookupCacheKey(code), QString());
}

QCoro::Task<std::vector<SavedLookupCode>> LookupService::loadSavedLookupCodes() {
    try {
        const QString text = co_await readSetting(savedLookupCodesKey());
        co_return readSavedLookupCodesText(text);
    } catch (...) {
        co_return std::vector<SavedLookupCode>{};
    }
}

QCoro::Task<void> LookupService::storeSavedLookupCodes(std::vector<SavedLookupCode> codes) {
    co_await writeSetting(database_, savedLookupCodesKey(), savedLookupCodesText(codes));
}

QCoro::Task<void> LookupService::rememberLookupCode(LookupContract record) {
    // Leaves before the list is loaded, since withRememberedCode would return it unchanged and the
    // write would be for nothing.
    if (normalizeLookupCode(record.code).isEmpty()) co_return;
    QPointer<LookupService> self(this);
    const std::vector<SavedLookupCode> saved = co_await loadSavedLookupCodes();
    if (!self) co_return;
    co_await storeSavedLookupCodes(withRememberedCode(saved, record));
}

QCoro::Task<void> LookupService::removeSavedLookupCode(QString code) {
    QPointer<LookupService> self(this);
    std::vector<SavedLookupCode> saved = co_await loadSavedLookupCodes();
    if (!self) co_return;
    // The comparison is exact, so the caller must pass the code as it is stored in the list. The
    // list is written back even when nothing matched.
    std::erase_if(saved, [&code](const SavedLookupCode& entry) { return entry.code == code; });
    co_await storeSavedLookupCodes(std::move(saved));
}

std::unique_ptr<LookupService> LookupServiceProviderTag::create(AppScope& scope) {
    return std::make_unique<LookupService>(scope.database());
}

LookupService& lookupServiceProvider(AppScope& scope) {
    return scope.provider<LookupServiceProviderTag>();
}
