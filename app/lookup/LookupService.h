#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "lookup/LookupContract.h"
#include "lookup/LookupSettingKeys.h"

class AppDatabase;
class AppScope;

// Customer mode's answer to "where does this contract stand?": the shop's own database first,
// then the copy cached on this machine, then the lookup server, whose encrypted summary is
// opened with the key derived from the code and cached. Also the short list of codes found on
// this machine. Cache and list are settings rows; nothing else is kept.

// What the server said about one identifier.
enum class LookupFetchStatus {
    none,     // no contract with that code
    offline,  // no connection, or an answer that could not be used
    busy,     // the server asked to wait
    blocked,  // the shop stopped lookups of this contract
};

struct LookupFetchResult {
    std::optional<LookupContract> data;
    std::optional<QString> payload;  // the encrypted text, as the server sent it
    LookupFetchStatus status = LookupFetchStatus::none;
    std::optional<QString> message;  // the shop's message with a refusal
};

// What the lookup screen receives.
struct LookupOutcome {
    std::optional<LookupContract> data;
    bool fromCache = false;
    std::optional<QString> error;
};

struct SavedLookupCode {
    QString code;
    QString customerName;
    QString itemName;
    bool operator==(const SavedLookupCode&) const = default;
};

// A cached record and when it was written (milliseconds since the epoch; 0 for an entry of
// the older form, which is always stale).
struct LookupCacheEntry {
    std::int64_t atMs = 0;
    LookupContract record;
};

// How long a cached record is shown at once (and refreshed behind it): 24 hours.
inline constexpr std::int64_t lookupCacheFreshMs = 24LL * 60 * 60 * 1000;
// The most codes the saved list holds.
inline constexpr int savedLookupCodesMax = 5;
// The server's wait before a lookup counts as unanswered.
inline constexpr int lookupRequestTimeoutMs = 12000;
// The longest answer read from the server; a summary is a few kilobytes.
inline constexpr qint64 lookupAnswerMaxBytes = 2 * 1024 * 1024;

// The texts the screen shows for each ending of a lookup.
QString lookupBadCodeText();
QString lookupBlockedText();
QString lookupNotFoundText();
QString lookupOfflineText();
QString lookupBusyText();

// The server's answer to one GET, read by its status and body. A status of 0 means no
// answer arrived (time-out, network failure). Never data: the payload is opened later.
LookupFetchResult readLookupAnswer(int httpStatus, const QByteArray& body);

// The cache entry's text and its reading: {"at": ms, "r": record}; an object without an "r"
// object is a record of the older form, at the epoch. None for anything unreadable.
QString lookupCacheText(const LookupContract& record, std::int64_t atMs);
std::optional<LookupCacheEntry> readLookupCacheText(const QString& text);

// The saved list's text and its reading: broken JSON reads as empty, entries without a code
// are dropped.
QString savedLookupCodesText(const std::vector<SavedLookupCode>& codes);
std::vector<SavedLookupCode> readSavedLookupCodesText(const QString& text);
// The record's code first, then the others without it, at most five; unchanged for a record
// whose code is no code.
std::vector<SavedLookupCode> withRememberedCode(const std::vector<SavedLookupCode>& saved,
                                                const LookupContract& record);

class LookupService : public QObject {
    Q_OBJECT
  public:
    using BlockedCallback = std::function<void(const QString& message)>;
    using UpdatedCallback = std::function<void(const LookupContract& record)>;

    // The server's base address is the build's (lookupServerBase) unless given; only an
    // https address, or http on the loopback host, is ever asked.
    explicit LookupService(AppDatabase& database, QString serverBase = QString(),
                           QObject* parent = nullptr);

    // The whole lookup of a typed code, with the two reports of the background refresh that
    // follows a fresh cached answer.
    QCoro::Task<LookupOutcome> lookupCode(QString typed, BlockedCallback onBlocked,
                                          UpdatedCallback onUpdated);
    // The server's summary of the formatted code, opened with its key.
    QCoro::Task<LookupFetchResult> fetchRemoteLookup(QString code);
    // One GET of an identifier.
    QCoro::Task<LookupFetchResult> queryLookup(QString lookupId);
    QCoro::Task<void> refreshLookupInBackground(QString code, LookupContract cached,
                                                UpdatedCallback onUpdated,
                                                BlockedCallback onBlocked);

    QCoro::Task<std::optional<LookupCacheEntry>> readLookupCache(QString code);
    QCoro::Task<void> writeLookupCache(QString code, LookupContract record);
    QCoro::Task<void> clearLookupCache(QString code);

    QCoro::Task<std::vector<SavedLookupCode>> loadSavedLookupCodes();
    QCoro::Task<void> storeSavedLookupCodes(std::vector<SavedLookupCode> codes);
    QCoro::Task<void> rememberLookupCode(LookupContract record);
    QCoro::Task<void> removeSavedLookupCode(QString code);

    QString serverBase() const { return base_; }
    // Another server (a trial run or a test against a server on this machine); the same
    // rule of https or loopback holds.
    void setServerBase(const QString& base);
    // For tests: a shorter wait than the 12 seconds of the program.
    void setRequestTimeout(int ms) { timeoutMs_ = ms; }
    // Background refreshes started and not yet ended.
    int refreshesRunning() const { return refreshesRunning_; }

  signals:
    void refreshEnded();

  private:
    QCoro::Task<QString> readSetting(QString key);
    AppDatabase& database_;
    QString base_;
    QNetworkAccessManager http_;
    int timeoutMs_ = lookupRequestTimeoutMs;
    int refreshesRunning_ = 0;
};

struct LookupServiceProviderTag {
    using Provider = LookupService;
    static std::unique_ptr<Provider> create(AppScope& scope);
};
// The one lookup service of the run.
LookupService& lookupServiceProvider(AppScope& scope);
