#include "testkit/FakeGoogle.h"

#include <dirent.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>
#include <algorithm>
#include <thread>

#include "backup/DriveBackups.h"

// Everything the fake remembers between requests. The handlers hold a reference to it, so it must
// outlive the running server.
struct FakeGoogle::State {
    // Not recursive, so a method that holds it must not call another that locks, such as files()
    // or addFile().
    mutable std::mutex mutex;
    struct Grant {
        std::string challenge;
        std::string redirectUri;
    };
    // Codes issued but not yet exchanged, each with what the exchange must prove. A successful
    // match removes the entry, which makes a code single use.
    std::map<std::string, Grant> codes;
    std::vector<std::string> refreshTokens;
    std::vector<std::string> accessTokens;
    std::vector<std::string> revoked;
    // Once set it stays set for the life of the fake. It is consulted when a refresh token is
    // used, not when a Drive request shows its access token.
    bool grantsRevoked = false;
    bool givesRefresh = true;
    // Only the figure reported as expires_in. The fake does not time tokens out: an access token
    // in the list is accepted however old it is.
    int accessLifetime = 3600;
    std::string email = "shop@example.com";
    std::optional<std::string> displayName = std::string("Shop");
    // An error to give in place of the real answer to the next count requests whose method is
    // equal and whose path starts with prefix. A spent fault stays in the list with count 0 and is
    // passed over.
    struct Fault {
        std::string method;
        std::string prefix;
        int status;
        int count;
        std::string message;
        std::string reason;
    };
    std::vector<Fault> faults;
    // Like a fault, but applied after the handler has done its work, and narrowed further by a
    // text that the request must hold.
    struct PlannedCut {
        std::string method;
        std::string prefix;
        std::string holds;
        Cut how;
        int count;
    };
    std::vector<PlannedCut> cuts;
    std::vector<File> files;
    std::vector<Request> requests;
    bool dropExchange = false;
    // One entry is used up per upload, so listing a name twice drops two uploads of that name.
    std::vector<std::string> dropAfterCreate;
    // Keyed by name, so a second delay planned for the same name replaces the first.
    std::map<std::string, std::chrono::milliseconds> lateAfterCreate;
    // One counter for codes, tokens and file ids, so no number is given twice. On a new fake, a
    // first sign-in gives 4/code-1, then ya29.access-2 and 1//refresh-3.
    int serial = 0;
};

namespace {

QByteArray json(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

void answerJson(httplib::Response& response, int status, const QJsonObject& object) {
    response.status = status;
    const QByteArray body = json(object);
    response.set_content(body.toStdString(), "application/json; charset=UTF-8");
}

// Builds an error in Drive's shape. A 401 with "Invalid Credentials" and no reason gives
// {"error":{"code":401,"message":"Invalid Credentials"}}; a reason adds the errors array. With an
// empty message only the status is set, which lets a test plan an error that has no JSON body.
void driveError(httplib::Response& response, int status, const std::string& message,
                const std::string& reason = std::string()) {
    if (message.empty()) {
        response.status = status;
        return;
    }
    QJsonObject error{{"code", status}, {"message", QString::fromStdString(message)}};
    if (!reason.empty())
        error.insert("errors", QJsonArray{QJsonObject{{"reason", QString::fromStdString(reason)},
                                                      {"message", QString::fromStdString(message)},
                                                      {"domain", "global"}}});
    answerJson(response, status, {{"error", error}});
}

// UTC with milliseconds and a closing Z. The fixed width matters: the file listing orders these
// stamps by comparing them as text.
std::string nowRfc3339() {
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString();
}

// The S256 challenge of PKCE: the SHA-256 of the verifier in URL-safe base64 without padding. The
// 32 hash bytes become 43 characters, and leaving the "=" on would make the comparison in /token
// fail.
QString challengeOf(const std::string& verifier) {
    return QString::fromLatin1(
        QCryptographicHash::hash(QByteArray::fromStdString(verifier), QCryptographicHash::Sha256)
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Decodes a URL-encoded form into a map. When a name is repeated, the last value wins. QUrlQuery
// leaves "+" as a plus sign, so a space has to arrive as %20.
std::map<std::string, std::string> formOf(const std::string& body) {
    std::map<std::string, std::string> out;
    const QUrlQuery query(QString::fromUtf8(QByteArray::fromStdString(body)));
    for (const auto& [name, value] : query.queryItems(QUrl::FullyDecoded))
        out[name.toStdString()] = value.toStdString();
    return out;
}

// Closes the connection of the request at once, before any answer: the server's socket of this
// process whose own port is the server's and whose peer's is the request's.
void dropConnectionOf(const httplib::Request& request) {
    // Linux lists the open descriptors of the process here. The server runs inside the test
    // process, so its end of the connection is among them.
    DIR* fds = opendir("/proc/self/fd");
    if (!fds) return;
    while (const dirent* entry = readdir(fds)) {
        const int fd = std::atoi(entry->d_name);
        // Passes over the standard streams, and also "." and "..", which atoi turns into 0.
        if (fd <= 2) continue;
        sockaddr_in local{}, peer{};
        socklen_t length = sizeof local;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0 ||
            local.sin_family != AF_INET)
            continue;
        length = sizeof peer;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0) continue;
        // The direction matters, since a client in this same process has a socket with the two
        // ports the other way round. The match is shut down rather than closed: the HTTP library
        // still owns the descriptor, and closing it here would let its number be reused under the
        // library.
        if (ntohs(local.sin_port) == request.local_port &&
            ntohs(peer.sin_port) == request.remote_port)
            shutdown(fd, SHUT_RDWR);
    }
    closedir(fds);
}

// Whether the request's decoded query or form holds the text.
bool requestHolds(const httplib::Request& request, const std::string& text) {
    // No text asked for means that method and path alone decide.
    if (text.empty()) return true;
    for (const auto& [name, value] : request.params)
        if (value.find(text) != std::string::npos) return true;
    // The body is parsed here as a form whatever its content type, so a match does not depend on
    // the header the client sent.
    for (const auto& [name, value] : formOf(request.body))
        if (value.find(text) != std::string::npos) return true;
    return false;
}

// Cuts the answer's body as planned: half of it goes out, under the whole length (and the
// connection closes) or as the whole answer.
void cutAnswer(httplib::Response& response, FakeGoogle::Cut how) {
    // The length is needed after the body is replaced, so the whole text is moved out first. An
    // odd size rounds down: of 5 bytes, 2 are sent.
    const std::string whole = std::move(response.body);
    const std::string half = whole.substr(0, whole.size() / 2);
    // A moved-from string has no specified content, so it is emptied explicitly before the answer
    // is rebuilt.
    response.body.clear();
    if (how == FakeGoogle::Cut::body) {
        response.body = half;
        return;
    }
    const std::string type = response.get_header_value("Content-Type");
    // The provider call below adds its own Content-Type to a header map that allows duplicates, so
    // the old one is removed to keep a single header.
    response.headers.erase("Content-Type");
    // Announces the full length and then delivers half. Returning false tells the library that the
    // content failed, so it gives up the connection and the client sees a body shorter than
    // promised. The half is captured by value because the provider runs after this function has
    // returned.
    response.set_content_provider(whole.size(), type,
                                  [half](size_t offset, size_t, httplib::DataSink& sink) {
                                      if (offset == 0) sink.write(half.data(), half.size());
                                      return false;
                                  });
}

// One clause of a Drive query as the program writes them.
struct Clause {
    enum Kind { inParents, nameIs, mimeTypeIs, notTrashed } kind;
    std::string value;
};

// Splits a query into its clauses; none when it holds anything else.
std::optional<std::vector<Clause>> parseQuery(const std::string& q) {
    std::vector<std::string> tokens;
    // Runs in step with tokens and keeps literals apart from bare words, so a file named 'and' is
    // not taken for the operator.
    std::vector<bool> quoted;
    size_t i = 0;
    while (i < q.size()) {
        if (q[i] == ' ') {
            ++i;
            continue;
        }
        if (q[i] == '\'') {
            std::string literal;
            ++i;
            bool closed = false;
            while (i < q.size()) {
                // A backslash makes the next character literal, so 'it\'s' is read as it's and the
                // quote in the middle does not end the value.
                if (q[i] == '\\' && i + 1 < q.size()) {
                    literal += q[i + 1];
                    i += 2;
                } else if (q[i] == '\'') {
                    ++i;
                    closed = true;
                    break;
                } else {
                    literal += q[i++];
                }
            }
            // The query ended inside a literal, so it is refused as a whole.
            if (!closed) return std::nullopt;
            tokens.push_back(literal);
            quoted.push_back(true);
            continue;
        }
        // A bare word ends only at a space or a quote. "trashed = false" is therefore three
        // tokens, while "trashed=false" is a single one and the query is refused.
        std::string word;
        while (i < q.size() && q[i] != ' ' && q[i] != '\'') word += q[i++];
        tokens.push_back(word);
        quoted.push_back(false);
    }
    std::vector<Clause> clauses;
    size_t t = 0;
    while (t < tokens.size()) {
        // Clauses after the first must be joined by a bare "and"; "or" and "not" are refused.
        if (!clauses.empty()) {
            if (quoted[t] || tokens[t] != "and") return std::nullopt;
            ++t;
        }
        // A clause is exactly three tokens. This also refuses a query that ends in "and", and
        // keeps the three reads below within the list.
        if (t + 2 >= tokens.size()) return std::nullopt;
        const std::string& a = tokens[t];
        const std::string& op = tokens[t + 1];
        const std::string& b = tokens[t + 2];
        if (quoted[t] && op == "in" && b == "parents" && !quoted[t + 2]) {
            clauses.push_back({Clause::inParents, a});
        } else if (!quoted[t] && op == "=" && a == "name" && quoted[t + 2]) {
            clauses.push_back({Clause::nameIs, b});
        } else if (!quoted[t] && op == "=" && a == "mimeType" && quoted[t + 2]) {
            clauses.push_back({Clause::mimeTypeIs, b});
        } else if (!quoted[t] && op == "=" && a == "trashed" && b == "false" && !quoted[t + 2]) {
            clauses.push_back({Clause::notTrashed, ""});
        } else {
            return std::nullopt;
        }
        t += 3;
    }
    // An empty query reaches this point with no clauses, which is a valid result and matches every
    // file.
    return clauses;
}

// All clauses must hold. For "'folder-1' in parents and trashed = false", a file needs folder-1
// among its parents and must not be trashed.
bool matches(const FakeGoogle::File& file, const std::vector<Clause>& clauses) {
    for (const auto& c : clauses) {
        switch (c.kind) {
            case Clause::inParents:
                if (std::find(file.parents.begin(), file.parents.end(), c.value) ==
                    file.parents.end())
                    return false;
                break;
            case Clause::nameIs:
                // A file without a name compares as the empty string.
                if (file.name.value_or("") != c.value) return false;
                break;
            case Clause::mimeTypeIs:
                if (file.mimeType != c.value) return false;
                break;
            case Clause::notTrashed:
                if (file.trashed) return false;
                break;
        }
    }
    return true;
}

// Describes a file as Drive's JSON does. Optional fields are left out when unset rather than sent
// as null, so the program meets files that lack a name or properties.
QJsonObject fileJson(const FakeGoogle::File& file) {
    QJsonObject out{{"id", QString::fromStdString(file.id)},
                    {"mimeType", QString::fromStdString(file.mimeType)},
                    {"modifiedTime", QString::fromStdString(file.modifiedTime)}};
    if (file.name) out.insert("name", QString::fromStdString(*file.name));
    // Folders carry no size. For other files it is a string, since Drive writes 64-bit numbers as
    // JSON strings.
    if (file.mimeType != "application/vnd.google-apps.folder")
        out.insert("size", QString::number(file.content.size()));
    if (file.appProperties) {
        QJsonObject props;
        for (const auto& [k, v] : *file.appProperties)
            props.insert(QString::fromStdString(k), QString::fromStdString(v));
        out.insert("appProperties", props);
    }
    return out;
}

// The two parts of a multipart/related body: the metadata and the media.
std::optional<std::pair<std::string, std::string>> multipartOf(const httplib::Request& request) {
    const std::string type = request.get_header_value("Content-Type");
    const auto at = type.find("boundary=");
    if (type.rfind("multipart/related", 0) != 0 || at == std::string::npos) return std::nullopt;
    // Takes all that follows "boundary=", so the boundary has to be the last parameter of the
    // header. Quotes around it are stripped: boundary="abc" gives abc, and the separator becomes
    // --abc.
    std::string boundary = type.substr(at + 9);
    if (!boundary.empty() && boundary.front() == '"') boundary = boundary.substr(1);
    if (!boundary.empty() && boundary.back() == '"') boundary.pop_back();
    const std::string dash = "--" + boundary;
    std::vector<std::string> parts;
    size_t pos = request.body.find(dash);
    while (pos != std::string::npos) {
        size_t start = pos + dash.size();
        // The separator followed by two more dashes closes the body. A body that stops without it
        // fails in the searches below.
        if (request.body.compare(start, 2, "--") == 0) break;
        // Skips the part's own headers up to the blank line. Their content is not looked at; the
        // parts are told apart by order alone.
        start = request.body.find("\r\n\r\n", start);
        if (start == std::string::npos) return std::nullopt;
        start += 4;
        // The line break before a separator belongs to the separator, so it is kept out of the
        // part. Media bytes are thus returned exactly, including line breaks of their own.
        const size_t end = request.body.find("\r\n" + dash, start);
        if (end == std::string::npos) return std::nullopt;
        parts.push_back(request.body.substr(start, end - start));
        // Steps over the line break so that pos stands on the next separator, as the top of the
        // loop expects.
        pos = end + 2;
    }
    if (parts.size() != 2) return std::nullopt;
    return std::pair{parts[0], parts[1]};
}

}  // namespace

FakeGoogle::FakeGoogle() : state_(std::make_unique<State>()) {
    route();
}

FakeGoogle::~FakeGoogle() {
    // The server stops before the members are destroyed, because its handlers use the state. Only
    // then are the program's Google settings put back.
    server_.stop();
    resetGoogleServices();
}

// The client that start() gives to the program and that /token compares with the posted id and
// secret. Both sides must use the same pair, or each exchange ends in invalid_client.
GoogleClient FakeGoogle::testClient() {
    return GoogleClient{QStringLiteral("123456789012-abcdefghijklmnopqrstuvwxyz012345.apps."
                                       "googleusercontent.com"),
                        QStringLiteral("GOCSPX-test-secret-of-the-fake-000")};
}

// The server starts first, because the endpoints are built from its base URL. If it fails, the
// program's Google settings are left untouched.
bool FakeGoogle::start() {
    if (!server_.start()) return false;
    setGoogleEndpoints(endpoints());
    setGoogleClient(testClient());
    return true;
}

GoogleEndpoints FakeGoogle::endpoints() const {
    const QString base = server_.baseUrl();
    return GoogleEndpoints{base + "/o/oauth2/v2/auth", base + "/token", base + "/revoke",
                           base + "/drive/v3/", base + "/upload/drive/v3/"};
}

// Stands for the user's consent. The challenge and redirect address are kept as given, and the
// exchange must later match both exactly.
std::string FakeGoogle::issueCode(const std::string& challenge, const std::string& redirectUri) {
    std::lock_guard lock(state_->mutex);
    const std::string code = "4/code-" + std::to_string(++state_->serial);
    state_->codes[code] = {challenge, redirectUri};
    return code;
}

void FakeGoogle::setGivesRefreshToken(bool gives) {
    std::lock_guard lock(state_->mutex);
    state_->givesRefresh = gives;
}

void FakeGoogle::setAccount(const std::string& email, std::optional<std::string> displayName) {
    std::lock_guard lock(state_->mutex);
    state_->email = email;
    state_->displayName = std::move(displayName);
}

void FakeGoogle::setAccessLifetimeSeconds(int seconds) {
    std::lock_guard lock(state_->mutex);
    state_->accessLifetime = seconds;
}

// Later refreshes answer invalid_grant, as when a user withdraws access. Access tokens already
// issued still open the Drive routes.
void FakeGoogle::revokeAllGrants() {
    std::lock_guard lock(state_->mutex);
    state_->grantsRevoked = true;
}

// Plans add up and are tried in the order they were made. A faulted request is still recorded, but
// its handler does not run, so nothing is created or changed.
void FakeGoogle::failNext(const std::string& method, const std::string& pathPrefix, int status,
                          int count, const std::string& message, const std::string& reason) {
    std::lock_guard lock(state_->mutex);
    state_->faults.push_back({method, pathPrefix, status, count, message, reason});
}

// The next valid exchange uses up its code and then loses the connection, so the client gets no
// token and a retry with that code is refused.
void FakeGoogle::dropAfterExchangingCode() {
    std::lock_guard lock(state_->mutex);
    state_->dropExchange = true;
}

// The request takes full effect before its answer is cut, unlike with failNext(), which stops it
// beforehand.
void FakeGoogle::cutNextAnswer(const std::string& method, const std::string& pathPrefix, Cut how,
                               const std::string& holds, int count) {
    std::lock_guard lock(state_->mutex);
    state_->cuts.push_back({method, pathPrefix, holds, how, count});
}

// The trailing slash keeps the listing at /drive/v3/files out of the match, leaving the requests
// for a single file.
void FakeGoogle::cutNextDownload() {
    cutNextAnswer("GET", "/drive/v3/files/");
}

// The upload is stored and only its answer is lost, so the program sees a failure although the
// file exists.
void FakeGoogle::dropAfterCreating(const std::string& name) {
    std::lock_guard lock(state_->mutex);
    state_->dropAfterCreate.push_back(name);
}

void FakeGoogle::answerLateAfterCreating(const std::string& name, std::chrono::milliseconds delay) {
    std::lock_guard lock(state_->mutex);
    state_->lateAfterCreate[name] = delay;
}

// Fills in an id and a time only where the caller left them empty. A given id is not checked
// against the files already held.
std::string FakeGoogle::addFile(File file) {
    std::lock_guard lock(state_->mutex);
    if (file.id.empty()) file.id = "file-" + std::to_string(++state_->serial);
    if (file.modifiedTime.empty()) file.modifiedTime = nowRfc3339();
    state_->files.push_back(file);
    return file.id;
}

// Puts a file in the program's backup folder and creates the folder if there is none. The mutex is
// not taken here, since files() and addFile() each take it themselves.
std::string FakeGoogle::addToBackupFolder(const std::string& name, const QByteArray& content,
                                          const std::string& modifiedTime) {
    const std::string folderName = driveFolderName().toStdString();
    std::string folder;
    // Works on a copy of the list. If several folders have the name, the last one added is used.
    for (const File& f : files())
        if (f.mimeType == "application/vnd.google-apps.folder" && f.name == folderName)
            folder = f.id;
    if (folder.empty()) {
        File f;
        f.name = folderName;
        f.mimeType = "application/vnd.google-apps.folder";
        folder = addFile(f);
    }
    File f;
    f.name = name;
    f.parents = {folder};
    f.content = content;
    f.modifiedTime = modifiedTime;
    return addFile(f);
}

// Returns a copy, so a test can inspect it while requests go on changing the files.
std::vector<FakeGoogle::File> FakeGoogle::files() const {
    std::lock_guard lock(state_->mutex);
    return state_->files;
}

// Names need not be unique; the file added first is the one returned.
std::optional<FakeGoogle::File> FakeGoogle::fileNamed(const std::string& name) const {
    std::lock_guard lock(state_->mutex);
    for (const auto& f : state_->files)
        if (f.name == name) return f;
    return std::nullopt;
}

void FakeGoogle::setModifiedTime(const std::string& id, const std::string& time) {
    std::lock_guard lock(state_->mutex);
    for (auto& f : state_->files)
        if (f.id == id) f.modifiedTime = time;
}

std::vector<FakeGoogle::Request> FakeGoogle::requests() const {
    std::lock_guard lock(state_->mutex);
    return state_->requests;
}

// Gathers the values that a test can search for in places where secrets must not appear. Codes
// leave the map when exchanged, so only those still outstanding are included.
std::vector<std::string> FakeGoogle::issuedSecrets() const {
    std::lock_guard lock(state_->mutex);
    std::vector<std::string> out = state_->refreshTokens;
    out.insert(out.end(), state_->accessTokens.begin(), state_->accessTokens.end());
    for (const auto& [code, grant] : state_->codes) out.push_back(code);
    return out;
}

std::vector<std::string> FakeGoogle::revokedTokens() const {
    std::lock_guard lock(state_->mutex);
    return state_->revoked;
}

void FakeGoogle::route() {
    State& s = *state_;
    auto& http = server_.server();

    // Every request is recorded, and a planned fault answers it before its handler.
    http.set_pre_routing_handler(
        [&s](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(s.mutex);
            // The body is not read yet when this runs; only the request's head is kept.
            Request seen{request.method, request.path, {}, {}};
            // Keeps the query as sent, still percent-encoded, since the path has already been
            // separated from it.
            const auto q = request.target.find('?');
            if (q != std::string::npos) seen.query = request.target.substr(q + 1);
            for (const auto& [k, v] : request.headers) seen.headers[k] = v;
            s.requests.push_back(seen);
            // Faults come before the credentials check, so a planned error is given even to a
            // request without a valid token. Only the first match is spent.
            for (auto& fault : s.faults) {
                if (fault.count > 0 && fault.method == request.method &&
                    request.path.rfind(fault.prefix, 0) == 0) {
                    --fault.count;
                    driveError(response, fault.status, fault.message, fault.reason);
                    return httplib::Server::HandlerResponse::Handled;
                }
            }
            // Just the Drive routes need a bearer token; /token and /revoke are called without
            // one.
            const bool drive = request.path.rfind("/drive/", 0) == 0 ||
                               request.path.rfind("/upload/drive/", 0) == 0;
            if (drive) {
                const std::string auth = request.get_header_value("Authorization");
                const bool live = auth.rfind("Bearer ", 0) == 0 &&
                                  std::find(s.accessTokens.begin(), s.accessTokens.end(),
                                            auth.substr(7)) != s.accessTokens.end();
                if (!live) {
                    driveError(response, 401, "Invalid Credentials");
                    return httplib::Server::HandlerResponse::Handled;
                }
            }
            return httplib::Server::HandlerResponse::Unhandled;
        });
    // A planned cut takes the answer its handler made.
    http.set_post_routing_handler(
        [&s](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(s.mutex);
            // Only a successful answer with a body can be cut. Others leave the plan unspent, so
            // it waits for the next answer that fits.
            if (response.status < 200 || response.status >= 300 || response.body.empty()) return;
            for (auto& cut : s.cuts) {
                if (cut.count > 0 && cut.method == request.method &&
                    request.path.rfind(cut.prefix, 0) == 0 && requestHolds(request, cut.holds)) {
                    --cut.count;
                    cutAnswer(response, cut.how);
                    return;
                }
            }
        });

    http.Post("/token", [&s](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard lock(s.mutex);
        const auto form = formOf(request.body);
        auto field = [&form](const char* name) {
            const auto it = form.find(name);
            return it == form.end() ? std::string() : it->second;
        };
        const GoogleClient client = FakeGoogle::testClient();
        if (field("client_id") != client.id.toStdString() ||
            field("client_secret") != client.secret.toStdString()) {
            answerJson(response, 401, {{"error", "invalid_client"}});
            return;
        }
        // Made before the grant is checked, so a refused grant also uses up a number. The token is
        // worth nothing until it is added to accessTokens.
        const std::string access = "ya29.access-" + std::to_string(++s.serial);
        if (field("grant_type") == "authorization_code") {
            const auto it = s.codes.find(field("code"));
            // The code must be known, the redirect address must be the one from the consent link,
            // and the verifier must hash to the stored challenge. A failed try leaves the code in
            // place.
            if (it == s.codes.end() || it->second.redirectUri != field("redirect_uri") ||
                challengeOf(field("code_verifier")).toStdString() != it->second.challenge) {
                answerJson(response, 400,
                           {{"error", "invalid_grant"}, {"error_description", "Bad Request"}});
                return;
            }
            // Used up before the planned drop below, so that a lost answer still costs the code.
            // The iterator must not be used after this.
            s.codes.erase(it);
            if (s.dropExchange) {
                s.dropExchange = false;
                dropConnectionOf(request);
                return;
            }
            s.accessTokens.push_back(access);
            QJsonObject answer{{"access_token", QString::fromStdString(access)},
                               {"expires_in", s.accessLifetime},
                               {"token_type", "Bearer"}};
            // Without this the client gets an access token alone, a case it has to handle when it
            // expects to stay signed in.
            if (s.givesRefresh) {
                const std::string refresh = "1//refresh-" + std::to_string(++s.serial);
                s.refreshTokens.push_back(refresh);
                answer.insert("refresh_token", QString::fromStdString(refresh));
            }
            answerJson(response, 200, answer);
            return;
        }
        if (field("grant_type") == "refresh_token") {
            const std::string refresh = field("refresh_token");
            const bool known = std::find(s.refreshTokens.begin(), s.refreshTokens.end(), refresh) !=
                               s.refreshTokens.end();
            const bool revoked =
                std::find(s.revoked.begin(), s.revoked.end(), refresh) != s.revoked.end();
            // A refresh token works only if it was issued here, has not been posted to /revoke,
            // and the grants as a whole still stand.
            if (!known || revoked || s.grantsRevoked) {
                answerJson(response, 400,
                           {{"error", "invalid_grant"},
                            {"error_description", "Token has been expired or revoked."}});
                return;
            }
            // The refresh token remains valid and is not sent again, so the client has to keep the
            // one it has.
            s.accessTokens.push_back(access);
            answerJson(response, 200,
                       {{"access_token", QString::fromStdString(access)},
                        {"expires_in", s.accessLifetime},
                        {"token_type", "Bearer"}});
            return;
        }
        answerJson(response, 400, {{"error", "unsupported_grant_type"}});
    });

    http.Post("/revoke", [&s](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard lock(s.mutex);
        const auto form = formOf(request.body);
        const auto it = form.find("token");
        // Unknown tokens are recorded too and the answer is 200 either way. The refresh branch of
        // /token reads this list.
        if (it != form.end()) s.revoked.push_back(it->second);
        response.status = 200;
    });

    http.Get("/drive/v3/about", [&s](const httplib::Request&, httplib::Response& response) {
        std::lock_guard lock(s.mutex);
        QJsonObject user{{"emailAddress", QString::fromStdString(s.email)}};
        if (s.displayName) user.insert("displayName", QString::fromStdString(*s.displayName));
        answerJson(response, 200, {{"user", user}});
    });

    http.Get("/drive/v3/files", [&s](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard lock(s.mutex);
        // A missing q is read as an empty query and lists everything, while a form the parser does
        // not know gives 400 instead of a wrong list.
        const auto clauses = parseQuery(request.get_param_value("q"));
        if (!clauses) {
            driveError(response, 400, "Invalid Value");
            return;
        }
        std::vector<File> found;
        for (const auto& f : s.files)
            if (matches(f, *clauses)) found.push_back(f);
        // Newest first, by comparing the stamps as text, which is right as long as all have the
        // same format. Equal times keep the order in which the files were added.
        if (request.get_param_value("orderBy") == "modifiedTime desc")
            std::stable_sort(found.begin(), found.end(), [](const File& a, const File& b) {
                return a.modifiedTime > b.modifiedTime;
            });
        // The cut comes after sorting, so the newest files are the ones kept. Without the
        // parameter up to 100 are listed.
        const int pageSize =
            request.has_param("pageSize") ? std::stoi(request.get_param_value("pageSize")) : 100;
        QJsonArray list;
        for (size_t i = 0; i < found.size() && int(i) < pageSize; ++i)
            list.append(fileJson(found[i]));
        answerJson(response, 200, {{"files", list}});
    });

    http.Post("/drive/v3/files",
              [&s](const httplib::Request& request, httplib::Response& response) {
                  std::lock_guard lock(s.mutex);
                  const QJsonObject meta =
                      QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object();
                  File folder;
                  folder.id = "folder-" + std::to_string(++s.serial);
                  folder.name = meta.value("name").toString().toStdString();
                  folder.mimeType = meta.value("mimeType").toString().toStdString();
                  folder.modifiedTime = nowRfc3339();
                  s.files.push_back(folder);
                  answerJson(response, 200, {{"id", QString::fromStdString(folder.id)}});
              });

    http.Post("/upload/drive/v3/files", [&s](const httplib::Request& request,
                                             httplib::Response& response) {
        // A unique_lock, since the planned delay at the end has to let go of it early.
        std::unique_lock lock(s.mutex);
        const auto parts = multipartOf(request);
        if (request.get_param_value("uploadType") != "multipart" || !parts) {
            driveError(response, 400, "Bad multipart body");
            return;
        }
        const QJsonObject meta =
            QJsonDocument::fromJson(QByteArray::fromStdString(parts->first)).object();
        File file;
        file.id = "file-" + std::to_string(++s.serial);
        file.name = meta.value("name").toString().toStdString();
        for (const auto& p : meta.value("parents").toArray())
            file.parents.push_back(p.toString().toStdString());
        if (meta.contains("appProperties")) {
            std::map<std::string, std::string> props;
            const QJsonObject o = meta.value("appProperties").toObject();
            for (auto it = o.begin(); it != o.end(); ++it)
                props[it.key().toStdString()] = it.value().toString().toStdString();
            file.appProperties = props;
        }
        file.content = QByteArray::fromStdString(parts->second);
        file.modifiedTime = nowRfc3339();
        s.files.push_back(file);
        // Looked up after the file is stored, so the lost answer leaves a real file behind. If a
        // delay is planned for the same name as well, it stays for a later upload.
        const auto drop = std::find(s.dropAfterCreate.begin(), s.dropAfterCreate.end(), *file.name);
        if (drop != s.dropAfterCreate.end()) {
            s.dropAfterCreate.erase(drop);
            dropConnectionOf(request);
            return;
        }
        answerJson(response, 200,
                   {{"id", QString::fromStdString(file.id)},
                    {"name", QString::fromStdString(*file.name)}});
        // The answer is already filled in, but the library sends it only when this handler
        // returns, so sleeping here holds it back.
        const auto late = s.lateAfterCreate.find(*file.name);
        if (late != s.lateAfterCreate.end()) {
            const auto delay = late->second;
            s.lateAfterCreate.erase(late);
            // Other requests need the mutex even to be recorded. Released here, they are served
            // during the delay and can already see the new file.
            lock.unlock();
            std::this_thread::sleep_for(delay);
        }
    });

    // Replaces the content of a file. The whole request body is the new media, and id, name,
    // parents and properties stay as they were.
    http.Patch(R"(/upload/drive/v3/files/([^/]+))",
               [&s](const httplib::Request& request, httplib::Response& response) {
                   std::lock_guard lock(s.mutex);
                   for (auto& f : s.files) {
                       if (f.id == request.matches[1]) {
                           f.content = QByteArray::fromStdString(request.body);
                           f.modifiedTime = nowRfc3339();
                           answerJson(response, 200, {{"id", QString::fromStdString(f.id)}});
                           return;
                       }
                   }
                   driveError(response, 404, "File not found");
               });

    http.Get(R"(/drive/v3/files/([^/]+))",
             [&s](const httplib::Request& request, httplib::Response& response) {
                 std::lock_guard lock(s.mutex);
                 for (const auto& f : s.files) {
                     // Only downloads are served: without alt=media even an existing file falls
                     // through to the 404.
                     if (f.id == request.matches[1] && request.get_param_value("alt") == "media") {
                         response.status = 200;
                         response.set_content(f.content.toStdString(), "application/octet-stream");
                         return;
                     }
                 }
                 driveError(response, 404, "File not found");
             });

    // Removes the file at once rather than marking it as trashed, so a second deletion of the same
    // id gets 404.
    http.Delete(R"(/drive/v3/files/([^/]+))", [&s](const httplib::Request& request,
                                                   httplib::Response& response) {
        std::lock_guard lock(s.mutex);
        const auto it = std::find_if(s.files.begin(), s.files.end(),
                                     [&](const File& f) { return f.id == request.matches[1]; });
        if (it == s.files.end()) {
            driveError(response, 404, "File not found");
            return;
        }
        s.files.erase(it);
        response.status = 204;
    });
}

FakeGoogleBrowser::FakeGoogleBrowser(FakeGoogle& google)
    : google_(google), network_(std::make_unique<QNetworkAccessManager>()) {}

FakeGoogleBrowser::~FakeGoogleBrowser() = default;

// Follows a consent link as a user's browser would and calls the program's redirect address in the
// way act selects. It returns before the reply arrives; answeredStatus and answeredBody are filled
// in once the event loop delivers it.
bool FakeGoogleBrowser::open(const QUrl& link) {
    opened.append(link);
    // The user closes the page: the link is noted, but no code is issued and the program is not
    // called back.
    if (act == Act::abandon) return true;
    const QUrlQuery consent(link);
    const QString redirect = consent.queryItemValue("redirect_uri", QUrl::FullyDecoded);
    const QString state = consent.queryItemValue("state", QUrl::FullyDecoded);
    // Issued before the choice below, so a refused or incomplete answer also leaves a code in the
    // fake that nobody receives.
    const std::string code = google_.issueCode(
        consent.queryItemValue("code_challenge", QUrl::FullyDecoded).toStdString(),
        redirect.toStdString());
    QUrlQuery back;
    switch (act) {
        case Act::refuse:
            back.addQueryItem("error", "access_denied");
            back.addQueryItem("state", state);
            break;
        case Act::wrongState:
            back.addQueryItem("code", QString::fromStdString(code));
            // One extra character is enough to break the match with the state the program sent,
            // while the code itself is real.
            back.addQueryItem("state", state + "x");
            break;
        case Act::noCode:
            back.addQueryItem("state", state);
            break;
        // Consent given. A post also lands here, so it carries a valid code and state and differs
        // only in its HTTP method.
        default:
            back.addQueryItem("code", QString::fromStdString(code));
            back.addQueryItem("state", state);
            break;
    }
    QUrl target(redirect + "/");
    target.setQuery(back);
    QNetworkRequest request(target);
    QNetworkReply* reply =
        act == Act::post ? network_->post(request, QByteArray("x")) : network_->get(request);
    // The status is 0 when no HTTP answer came, as when the connection failed. The reply is
    // released with deleteLater because it is still emitting the signal at this point.
    QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply] {
        answeredStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        answeredBody = reply->readAll();
        reply->deleteLater();
    });
    return true;
}
