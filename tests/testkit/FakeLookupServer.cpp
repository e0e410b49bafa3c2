/*
 * Plays both ends of the lookup portal through handlers registered in the constructor: sync
 * batches go through answerSync into storeItems, which fills stored_, and lookups read that map
 * back. The script queues, the token, the blocks and the records of what was sent are shared under
 * mutex_, which the handlers and the test's own calls both take. A held request sleeps in
 * waitWhileHeld, which gives the mutex up meanwhile, so the test can still queue, inspect or
 * release. Queue an answer before the request that should meet it, as a request takes its script
 * on arrival.
 */
#include "testkit/FakeLookupServer.h"

#include <httplib.h>

#include <chrono>

namespace {

using Json = nlohmann::ordered_json;

// Bounds a hold, so that a test that never calls release cannot keep a handler waiting without
// end.
constexpr auto longestHold = std::chrono::seconds(60);

}  // namespace

FakeLookupServer::FakeLookupServer() {
    httplib::Server& server = loopback_.server();
    server.Post("/api/sync", [this](const httplib::Request& request, httplib::Response& response) {
        std::string reply;
        int status = 500;
        answerSync(request.body, request.get_header_value("Authorization"),
                   request.get_header_value("Content-Type"), status, reply);
        response.status = status;
        response.set_content(reply, "application/json");
    });
    server.Get(R"(/api/lookup/(.*))", [this](const httplib::Request& request,
                                             httplib::Response& response) {
        const std::string id = request.matches[1];
        std::unique_lock lock(mutex_);
        // Recorded before an answer is chosen, so blocked and unknown identifiers are listed too.
        lookupRequests_.push_back(id);
        std::optional<Answer> scripted;
        if (!lookupAnswers_.empty()) {
            scripted = lookupAnswers_.front();
            lookupAnswers_.pop_front();
        }
        if (scripted && scripted->hold && waitWhileHeld(lock)) {
            response.status = 500;
            return;
        }
        if (scripted) {
            response.status = scripted->status;
            response.set_content(scripted->body, "application/json");
            return;
        }
        // Blocks come before the store, so a blocked identifier gets its 403 whether or not it is
        // stored.
        if (auto b = blocked_.find(id); b != blocked_.end()) {
            response.status = 403;
            response.set_content(Json{{"message", b->second}}.dump(), "application/json");
            return;
        }
        auto found = stored_.find(id);
        if (found == stored_.end()) {
            response.status = 404;
            response.set_content(R"({"ok":false})", "application/json");
            return;
        }
        response.status = 200;
        response.set_content(Json{{"ok", true}, {"payload", found->second.payload}}.dump(),
                             "application/json");
    });
}

// Wakes the held handlers before stopping the server, as one still in waitWhileHeld could
// otherwise sleep on for up to 60 s. The explicit stop matters too: loopback_ is the first member
// and so is destroyed last, after the mutex, maps and queues its handlers use.
FakeLookupServer::~FakeLookupServer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    releaseSignal_.notify_all();
    loopback_.stop();
}

bool FakeLookupServer::start() {
    return loopback_.start();
}

// Enter with the lock held; the wait releases it and has it again on return. Comparing releases_
// with the count seen on entry lets one release free the requests held at that moment and none
// that come later: a request that saw 2 goes on at 3, and one arriving then waits for 4. When the
// server is stopping the result is false even after a release.
bool FakeLookupServer::waitWhileHeld(std::unique_lock<std::mutex>& lock) {
    ++held_;
    const std::uint64_t seen = releases_;
    const bool released =
        releaseSignal_.wait_for(lock, longestHold, [&] { return stopping_ || releases_ != seen; });
    --held_;
    return released && !stopping_;
}

void FakeLookupServer::answerSync(const std::string& body, const std::string& authorization,
                                  const std::string& contentType, int& status, std::string& reply) {
    std::unique_lock lock(mutex_);
    Json parsed = Json::parse(body, nullptr, false);
    if (parsed.is_discarded()) parsed = nullptr;
    // Recorded before the hold and the refusals, so the test sees a batch as soon as it arrives,
    // whatever its answer.
    syncRequests_.push_back({authorization, contentType, parsed});
    std::optional<Answer> scripted;
    // The script is used up by this request even when the token or body check below refuses it.
    if (!syncAnswers_.empty()) {
        scripted = syncAnswers_.front();
        syncAnswers_.pop_front();
    }
    if (scripted && scripted->hold && !waitWhileHeld(lock)) {
        status = 500;
        return;
    }
    // Checked after the hold and before the script's status and body are used, so a script cannot
    // turn a batch with the wrong token into an accepted one.
    if (token_ && authorization != "Bearer " + *token_) {
        status = 403;
        reply = Json{{"error", "unknown shop token"}}.dump();
        return;
    }
    if (!parsed.is_object() || !parsed.contains("items") || !parsed["items"].is_array()) {
        status = 400;
        reply = R"({"ok":false})";
        return;
    }
    if (!scripted) {
        storeItems(parsed["items"], {});
        status = 200;
        reply = R"({"ok":true})";
        return;
    }
    status = scripted->status;
    reply = scripted->body;
    // A scripted answer changes the store only when it reports success: status 200 and "ok" as the
    // boolean true. A body with "ok": 1 stores nothing.
    if (status != 200) return;
    const Json answer = Json::parse(reply, nullptr, false);
    if (!answer.is_object() || answer.value("ok", Json()) != Json(true)) return;
    if (answer.contains("skipped") && answer["skipped"].is_number() && answer["skipped"] > 0)
        return;
    // Indices count from 0 within the batch: of three items, "rejected": [1] stores items 0 and 2.
    std::set<std::int64_t> rejected;
    if (answer.contains("rejected") && answer["rejected"].is_array())
        for (const Json& index : answer["rejected"])
            if (index.is_number()) rejected.insert(index.get<std::int64_t>());
    storeItems(parsed["items"], rejected);
}

// Applies the items in order, so the last one for an identifier wins: a contract followed by its
// deletion in one batch leaves nothing stored.
void FakeLookupServer::storeItems(const Json& items, const std::set<std::int64_t>& rejected) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (rejected.count(static_cast<std::int64_t>(i)) > 0) continue;
        const Json& item = items[i];
        // An item without a string "h" is passed over silently; the batch's answer does not
        // change.
        if (!item.is_object() || !item.contains("h") || !item["h"].is_string()) continue;
        std::vector<std::string> ids{item["h"].get<std::string>()};
        if (item.contains("legacy") && item["legacy"].is_string())
            ids.push_back(item["legacy"].get<std::string>());
        if (item.value("d", Json()) == Json(1)) {
            for (const std::string& id : ids) stored_.erase(id);
            continue;
        }
        // Built afresh and assigned whole, so an item without "e" clears the endsAt that an
        // earlier item had set.
        StoredItem stored;
        if (item.contains("p") && item["p"].is_string()) stored.payload = item["p"];
        if (item.contains("e") && item["e"].is_number_integer()) stored.endsAt = item["e"];
        for (const std::string& id : ids) stored_[id] = stored;
    }
}

void FakeLookupServer::queueSyncAnswer(Answer answer) {
    std::lock_guard lock(mutex_);
    syncAnswers_.push_back(std::move(answer));
}

void FakeLookupServer::queueLookupAnswer(Answer answer) {
    std::lock_guard lock(mutex_);
    lookupAnswers_.push_back(std::move(answer));
}

void FakeLookupServer::requireToken(const std::string& token) {
    std::lock_guard lock(mutex_);
    token_ = token;
}

// Affects lookups only: a sync still stores items under a blocked identifier.
void FakeLookupServer::blockLookup(const std::string& identifier, const std::string& message) {
    std::lock_guard lock(mutex_);
    blocked_[identifier] = message;
}

// A release is not kept for requests still to come, so wait until held() counts the request before
// calling this.
void FakeLookupServer::release() {
    {
        std::lock_guard lock(mutex_);
        ++releases_;
    }
    releaseSignal_.notify_all();
}

// The count rises under the same lock that the wait gives up, so a request counted here is already
// waiting and the next release reaches it.
int FakeLookupServer::held() const {
    std::lock_guard lock(mutex_);
    return held_;
}

std::map<std::string, FakeLookupServer::StoredItem> FakeLookupServer::stored() const {
    std::lock_guard lock(mutex_);
    return stored_;
}

std::vector<FakeLookupServer::SyncRequest> FakeLookupServer::syncRequests() const {
    std::lock_guard lock(mutex_);
    return syncRequests_;
}

// Refused and rejected items are included, so a batch of 3 sent twice gives 6.
std::vector<nlohmann::ordered_json> FakeLookupServer::syncItems() const {
    std::lock_guard lock(mutex_);
    std::vector<Json> out;
    for (const SyncRequest& request : syncRequests_)
        if (request.body.is_object() && request.body.contains("items") &&
            request.body["items"].is_array())
            for (const Json& item : request.body["items"]) out.push_back(item);
    return out;
}

// Uses the same conditions as syncItems; change both together or the counts drift apart.
std::size_t FakeLookupServer::syncItemCount() const {
    std::lock_guard lock(mutex_);
    std::size_t count = 0;
    for (const SyncRequest& request : syncRequests_)
        if (request.body.is_object() && request.body.contains("items") &&
            request.body["items"].is_array())
            count += request.body["items"].size();
    return count;
}

std::vector<std::string> FakeLookupServer::lookupRequests() const {
    std::lock_guard lock(mutex_);
    return lookupRequests_;
}

// Bodies of refused batches are included, and a body that was no JSON appears as "null". The
// Authorization headers are left out.
std::string FakeLookupServer::storedText() const {
    std::lock_guard lock(mutex_);
    std::string out;
    for (const auto& [id, item] : stored_) {
        out += id + '\n' + item.payload + '\n';
        if (item.endsAt) out += std::to_string(*item.endsAt) + '\n';
    }
    for (const SyncRequest& request : syncRequests_) out += request.body.dump() + '\n';
    return out;
}
