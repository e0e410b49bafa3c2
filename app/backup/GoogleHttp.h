#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QMap>
#include <QNetworkRequest>
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "data/Errors.h"

class QIODevice;
class QNetworkAccessManager;

// The HTTP side of Google sign-in and Drive: a base client over QNetworkAccessManager, the
// OAuth token calls and the authorised Drive client with the requests the program makes.
// Failures: a connection that could not be made or kept throws NetworkError (NetworkError.h),
// a request without progress for a minute TimeoutError, an error answer GoogleApiError. An
// answer is only what came whole: one whose connection went before its end (after its status,
// too), or a success whose body is not the whole JSON the request asks for, is a NetworkError of
// a closed connection, never a shorter answer. Every error is built from the answer's status and
// Google's message only, so no token, code or Authorization header reaches a log or the screen.

// An error answer of Google: its HTTP status, the message Google gave and the reason Drive named
// ("storageQuotaExceeded", "rateLimitExceeded"...; both may be empty). A 429 or 5xx answer is
// such an error too: the operation failed and the next trigger tries again. Google's texts are
// English: they stay in the error's own text (the debug line); the user reads causeSentence.
class GoogleApiError : public AppError {
  public:
    GoogleApiError(int status, const QString& apiMessage, const QString& reason = QString());
    int status() const { return status_; }
    const QString& apiMessage() const { return apiMessage_; }
    const QString& reason() const { return reason_; }
    // The plain Arabic sentence of the answer's cause: the grant refused (401), a full Drive,
    // too many requests (429 or a rate-limit reason), access refused (other 403s), a file that
    // is not there (404), Google down or busy (5xx), any other refusal.
    QString causeSentence() const;

  private:
    int status_;
    QString apiMessage_;
    QString reason_;
};

// The sentence of Google being down or busy (a 5xx answer): the next trigger tries again.
QString googleBusySentence();

// Progress of a transfer: bytes done and the total (-1 when unknown).
using TransferProgress = std::function<void(std::int64_t done, std::int64_t total)>;

// One answer: status and the whole body.
struct HttpAnswer {
    int status = 0;
    QByteArray body;
};

// A form or query: name and value pairs in order, percent-encoded when sent.
using HttpFields = std::vector<std::pair<QString, QString>>;
QByteArray encodeHttpFields(const HttpFields& fields);

// The base client: one network access manager for the operation that made it; closed (its
// requests ended) when it goes.
class GoogleHttp {
  public:
    GoogleHttp();
    ~GoogleHttp();
    GoogleHttp(const GoogleHttp&) = delete;
    GoogleHttp& operator=(const GoogleHttp&) = delete;

    // Sends one request with a body held in memory and answers status and body (any status).
    QCoro::Task<HttpAnswer> send(QNetworkRequest request, QByteArray verb, QByteArray body);
    // Sends one request whose body is read from the device (open, with its size known), with
    // upload progress. The device must outlive the call.
    QCoro::Task<HttpAnswer> sendFrom(QNetworkRequest request, QByteArray verb, QIODevice* body,
                                     TransferProgress progress);
    // GETs into the device as the bytes arrive when the answer is 2xx (its status returned,
    // nothing else read); any other status answers with its body and writes nothing. Throws
    // FileSystemError when the device refuses a write.
    QCoro::Task<HttpAnswer> receiveInto(QNetworkRequest request, QIODevice* sink,
                                        TransferProgress progress);
    // A form POST (application/x-www-form-urlencoded).
    QCoro::Task<HttpAnswer> postForm(QString url, HttpFields fields);
    // The same, never sent twice: the network layer resends a request whose connection closed
    // before an answer; this one fails instead, as a lost connection.
    QCoro::Task<HttpAnswer> postFormOnce(QString url, HttpFields fields);

    QNetworkAccessManager& network() { return *network_; }
    // The time a request may go without progress (a minute unless a test shortens it).
    void setStallLimit(std::chrono::milliseconds limit) { stallLimit_ = limit; }
    std::chrono::milliseconds stallLimit() const { return stallLimit_; }

  private:
    std::unique_ptr<QNetworkAccessManager> network_;
    std::chrono::milliseconds stallLimit_{60'000};
};

// The tokens of a code exchange or a refresh. refresh is empty when Google sent none.
struct GoogleTokens {
    QString access;
    std::int64_t expiresInSeconds = 0;
    QString refresh;
};

// The code exchange at the token endpoint (client id and secret of the build, the code, the
// PKCE verifier, grant "authorization_code" and the redirect URI). Non-200: GoogleApiError.
QCoro::Task<GoogleTokens> exchangeAuthorizationCode(GoogleHttp& http, QString code,
                                                    QString verifier, QString redirectUri);
// A fresh access token from the refresh token (grant "refresh_token").
QCoro::Task<GoogleTokens> refreshAccessToken(GoogleHttp& http, QString refreshToken);
// Revokes the token at Google's revocation endpoint; every failure and answer is ignored, and
// it gives up after the limit.
QCoro::Task<void> revokeGoogleToken(GoogleHttp& http, QString token,
                                    std::chrono::milliseconds limit);

// Who the linked account is (Drive "about", fields "user").
struct DriveAbout {
    QString emailAddress;  // as Google sent it, possibly empty
    std::optional<QString> displayName;
};

// One file as a Drive listing gives it.
struct DriveFileEntry {
    QString id;  // empty when Drive sent none
    std::optional<QString> name;
    std::optional<QString> size;            // decimal text
    std::optional<QDateTime> modifiedTime;  // local time
    std::optional<QMap<QString, QString>> appProperties;
};

// The file's size as the listing gave it; none when missing or not a number.
std::optional<std::int64_t> listedSize(const DriveFileEntry& file);

// A Drive files listing: q, pageSize, fields and, when not empty, orderBy (spaces "drive").
struct DriveListQuery {
    QString q;
    int pageSize = 100;
    QString fields;
    QString orderBy;
};

// A text as a literal of a Drive query: between single quotes, with \ and ' escaped.
QString driveQueryLiteral(const QString& text);

// The authorised Drive client of one operation (made by openDriveClient, GoogleSignIn.h): adds
// the access token to every request and refreshes it with the refresh token whenever it has
// expired. The requests of the Drive v3 API the program makes, each throwing as the top of this
// header says.
class DriveClient {
  public:
    explicit DriveClient(QString refreshToken);
    ~DriveClient();
    DriveClient(const DriveClient&) = delete;
    DriveClient& operator=(const DriveClient&) = delete;

    // A new access token now, failing as Google answered.
    QCoro::Task<void> refresh();
    // A new access token now (openDriveClient calls it before handing the client out, and every
    // request when the token expired or Google refused it); a failure is a DriveError: no
    // connection, a connection lost midway or an answer cut short, a secure connection that
    // failed, Google busy, or (only when Google refuses it) a grant that no longer holds. A stall
    // passes as TimeoutError.
    QCoro::Task<void> renewAccess();
    // Takes the access token of a code exchange (the link's first request).
    void useAccessToken(const GoogleTokens& tokens);

    QCoro::Task<DriveAbout> about();
    QCoro::Task<std::vector<DriveFileEntry>> listFiles(DriveListQuery query);
    // The files of that name in the folder (not trashed, with an id), newest first by their
    // modification time.
    QCoro::Task<std::vector<DriveFileEntry>> filesNamed(QString name, QString parentId);
    // A folder of that name at the top of the account; its id.
    QCoro::Task<QString> createFolder(QString name);
    // A new file in the folder, its content read from the device (open, random-access, from
    // where it stands) and sent with the metadata in one media upload; the new file's id and
    // name. The request is never sent twice by the network layer: when the connection goes
    // before an answer, a file of that name in the folder (the newest) is taken as this one's,
    // since Drive may have made it, and only when there is none is the file sent once more.
    // After a stall (no answer in time) the file is looked up the same way but never sent again.
    // The caller makes sure no file of the name was there before.
    QCoro::Task<DriveFileEntry> createFile(QString name, QString parentId,
                                           std::optional<QMap<QString, QString>> appProperties,
                                           QIODevice* content, TransferProgress progress = {});
    // Replaces a file's content (a media upload with PATCH, no metadata).
    QCoro::Task<void> updateContent(QString fileId, QIODevice* content,
                                    TransferProgress progress = {});
    // The file's content (alt=media) written into the sink as it arrives. When the size the
    // listing gave is passed, a content of another length is an answer cut short.
    QCoro::Task<void> download(QString fileId, QIODevice* sink, TransferProgress progress = {},
                               std::optional<std::int64_t> expectedSize = std::nullopt);
    QCoro::Task<void> deleteFile(QString fileId);

    GoogleHttp& http() { return http_; }

  private:
    QCoro::Task<QNetworkRequest> authorised(QString url);
    // Sends with the current access token through send; when Google refuses the token (401),
    // renews it and sends once more (a second refusal is the lost grant's DriveError).
    QCoro::Task<HttpAnswer> sendAuthorised(
        QString url, std::function<QCoro::Task<HttpAnswer>(QNetworkRequest)> send);
    // One multipart create whose media part cannot be rewound.
    QCoro::Task<HttpAnswer> sendCreate(QNetworkRequest request, QByteArray metadata,
                                       QIODevice* content, TransferProgress progress);

    GoogleHttp http_;
    QString refreshToken_;
    QString accessToken_;
    QDateTime expiresAtUtc_;
};
