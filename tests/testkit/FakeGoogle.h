#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "backup/GoogleServices.h"
#include "platform/UrlOpener.h"
#include "testkit/LoopbackServer.h"

class QNetworkAccessManager;

// A fake of Google's OAuth endpoints and of the Drive v3 requests the program makes, on a
// loopback server: the token endpoint (code exchange with the PKCE check, refresh), revocation,
// Drive "about", the files listing with the query forms the program writes (clauses joined by
// "and": 'id' in parents, name = '...', mimeType = '...', trashed = false; \ and ' escaped),
// folder creation, the multipart upload, the media update (PATCH), the download (alt=media) and
// the delete. Every Drive request must carry a live access token. The state is kept under a
// lock: handlers run on the server's thread.
class FakeGoogle {
  public:
    struct File {
        std::string id;
        std::optional<std::string> name;
        std::string mimeType = "application/octet-stream";
        std::vector<std::string> parents;
        QByteArray content;
        std::optional<std::map<std::string, std::string>> appProperties;
        std::string modifiedTime;  // RFC 3339 in UTC
        bool trashed = false;
    };
    struct Request {
        std::string method;
        std::string path;
        std::string query;  // the raw query text
        std::map<std::string, std::string> headers;
    };

    FakeGoogle();
    ~FakeGoogle();
    FakeGoogle(const FakeGoogle&) = delete;
    FakeGoogle& operator=(const FakeGoogle&) = delete;

    // Starts the server and points the program's Google addresses and client at it.
    bool start();
    GoogleEndpoints endpoints() const;
    static GoogleClient testClient();
    int port() const { return server_.port(); }
    void stop() { server_.stop(); }

    // The consent page's part: a code for the challenge and redirect, as Google sends to the
    // browser.
    std::string issueCode(const std::string& challenge, const std::string& redirectUri);
    // What the token and about answers hold.
    void setGivesRefreshToken(bool gives);
    void setAccount(const std::string& email, std::optional<std::string> displayName);
    void setAccessLifetimeSeconds(int seconds);
    // Refuses every refresh from now on (a revoked or expired grant).
    void revokeAllGrants();
    // Answers the next count requests of the method whose path begins with the prefix with
    // this status and a Drive-style error message (or an empty body when message is empty),
    // with the reason in its list of errors when one is given.
    void failNext(const std::string& method, const std::string& pathPrefix, int status,
                  int count = 1, const std::string& message = "Backend Error",
                  const std::string& reason = std::string());

    // The next code exchange takes the code (it cannot be used again), then closes the
    // connection before any answer.
    void dropAfterExchangingCode();
    // How a successful answer is cut off in its body: `connection` announces the whole body's
    // length, sends half of it and closes the connection; `body` sends the first half as a whole
    // answer of that length (as a proxy that lost the rest would).
    enum class Cut { connection, body };
    // Cuts the next count successful answers with a body to requests of the method whose path
    // begins with the prefix and whose decoded query or form holds the text (any when empty).
    void cutNextAnswer(const std::string& method, const std::string& pathPrefix,
                       Cut how = Cut::connection, const std::string& holds = std::string(),
                       int count = 1);
    // The next download sends its length and half its bytes, then closes the connection.
    void cutNextDownload();
    // The next media upload that creates a file of this name keeps the file, then closes the
    // connection before any answer (as a connection lost after Drive took the upload).
    void dropAfterCreating(const std::string& name);
    // The next media upload that creates a file of this name keeps the file and answers only
    // after the delay.
    void answerLateAfterCreating(const std::string& name, std::chrono::milliseconds delay);

    // Drive's files, in creation order.
    std::string addFile(File file);
    // A file in the program's backup folder ("بيلومار - نسخ احتياطية"), made first when missing.
    std::string addToBackupFolder(const std::string& name, const QByteArray& content,
                                  const std::string& modifiedTime);
    std::vector<File> files() const;
    std::optional<File> fileNamed(const std::string& name) const;
    // Sets a file's modification time (RFC 3339 in UTC).
    void setModifiedTime(const std::string& id, const std::string& time);
    std::vector<Request> requests() const;
    // The tokens it handed out (to look for them where they must not be).
    std::vector<std::string> issuedSecrets() const;
    std::vector<std::string> revokedTokens() const;

  private:
    struct State;
    void route();
    LoopbackServer server_;
    std::unique_ptr<State> state_;
};

// A browser for the sign-in: takes the consent URL the program opens, gets a code from the fake
// Google for its challenge and redirect, and sends the redirect's request to the program's
// loopback server as told; records the status that server answered.
class FakeGoogleBrowser final : public UrlOpener {
  public:
    enum class Act { approve, refuse, wrongState, post, noCode, abandon };
    explicit FakeGoogleBrowser(FakeGoogle& google);
    ~FakeGoogleBrowser() override;
    bool open(const QUrl& link) override;

    Act act = Act::approve;
    QList<QUrl> opened;
    // The status the program's loopback server answered, -1 before an answer (0 on a failed
    // connection).
    int answeredStatus = -1;
    QByteArray answeredBody;

  private:
    FakeGoogle& google_;
    std::unique_ptr<QNetworkAccessManager> network_;
};
