#pragma once

#include <QString>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "testkit/LoopbackServer.h"

// A fake lookup server on loopback, for both sides of the portal: it stores what the publisher
// sends to POST "/api/sync" and answers customer mode's GET "/api/lookup/<identifier>" from
// what it stored, as the real server does. A test can script the next answers of either side
// (any status and body, or holding the request unanswered so the client's time-out fires),
// require a bearer token, block identifiers, and read back everything it was sent.
//
// Without a script: a sync batch is accepted whole ({"ok": true}); each contract item is stored
// under its "h" (and under its "legacy" when present, as the real server files old codes), a
// later item under the same identifier replacing it; a deletion item ("d": 1) removes both. A
// lookup of a stored identifier answers 200 {"ok": true, "payload": ...}, of another 404, of a
// blocked one 403 with the block's {"message"}.
class FakeLookupServer {
  public:
    struct StoredItem {
        std::string payload;
        std::optional<std::int64_t> endsAt;  // the item's "e"
        bool operator==(const StoredItem&) const = default;
    };
    struct SyncRequest {
        std::string authorization;  // the Authorization header as sent ("" when none)
        std::string contentType;
        nlohmann::ordered_json body;  // null when the body was no JSON
    };
    // One scripted answer. A held request is answered only after release() (as scripted), or
    // with a 500 at the end of the server or after 60 s: a client that gives up first sees its
    // time-out.
    struct Answer {
        int status = 200;
        std::string body;
        bool hold = false;
    };

    FakeLookupServer();
    ~FakeLookupServer();
    FakeLookupServer(const FakeLookupServer&) = delete;
    FakeLookupServer& operator=(const FakeLookupServer&) = delete;

    bool start();
    QString baseUrl() const { return loopback_.baseUrl(); }

    // The next answers of the sync side, in order; a 200 answer whose body is {"ok": true, ...}
    // stores the items it does not reject ("rejected" indices; "skipped" above 0 stores none).
    void queueSyncAnswer(Answer answer);
    void queueLookupAnswer(Answer answer);
    // Batches without "Authorization: Bearer <token>" are refused with 403 {"error": ...}.
    void requireToken(const std::string& token);
    void blockLookup(const std::string& identifier, const std::string& message);
    // Lets every held request go on to its scripted answer.
    void release();
    // Requests held now.
    int held() const;

    std::map<std::string, StoredItem> stored() const;
    std::vector<SyncRequest> syncRequests() const;
    // Contract and deletion items over every sync request received, in order.
    std::vector<nlohmann::ordered_json> syncItems() const;
    // How many items syncItems would give, without copying them (a wait that asks again and
    // again over tens of thousands of items).
    std::size_t syncItemCount() const;
    std::vector<std::string> lookupRequests() const;  // the identifiers asked for
    // Every byte the server keeps (its store and the bodies it was sent), as one text: what a
    // reader of its storage or its logs could see.
    std::string storedText() const;

  private:
    void answerSync(const std::string& body, const std::string& authorization,
                    const std::string& contentType, int& status, std::string& reply);
    void storeItems(const nlohmann::ordered_json& items, const std::set<std::int64_t>& rejected);
    // False when the hold ended without a release.
    bool waitWhileHeld(std::unique_lock<std::mutex>& lock);

    LoopbackServer loopback_;
    mutable std::mutex mutex_;
    std::condition_variable releaseSignal_;
    std::uint64_t releases_ = 0;
    bool stopping_ = false;
    int held_ = 0;
    std::deque<Answer> syncAnswers_;
    std::deque<Answer> lookupAnswers_;
    std::optional<std::string> token_;
    std::map<std::string, std::string> blocked_;
    std::map<std::string, StoredItem> stored_;
    std::vector<SyncRequest> syncRequests_;
    std::vector<std::string> lookupRequests_;
};
