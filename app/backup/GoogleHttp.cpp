/*
 * Talks to Google's OAuth and Drive endpoints and turns each reply into an answer or a typed
 * error. GoogleHttp sends the requests and answerOf sorts the outcomes: an HTTP status that
 * arrived whole comes back as an answer, a stalled transfer throws TimeoutError and a lost
 * connection NetworkError. DriveClient's calls go through sendAuthorised, which obtains an access
 * token when needed and renews it once after a 401; other refusals become GoogleApiError. Requests
 * that create something use a body that cannot be rewound, so the network layer cannot quietly
 * send them twice.
 */
#include "backup/GoogleHttp.h"

#include <QBuffer>
#include <QCoroNetworkReply>
#include <QHttpMultiPart>
#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QUrl>

#include "backup/DriveBackups.h"
#include "backup/DriveError.h"
#include "backup/GoogleServices.h"
#include "platform/Platform.h"
#include "shell/FileSystemError.h"
#include "shell/NetworkError.h"

namespace {

// Google's message in an error answer: Drive's {"error": {"message": ...}} or OAuth's
// {"error": "...", "error_description": "..."}. Nothing else of the answer is kept but the reason.
QString googleMessageOf(const QByteArray& body) {
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    // A body that is not JSON parses to a null document and ends here too, so an HTML error page
    // gives an empty message instead of a failure.
    if (!doc.isObject()) return QString();
    const QJsonValue error = doc.object().value(QLatin1String("error"));
    if (error.isObject()) return error.toObject().value(QLatin1String("message")).toString();
    if (error.isString()) {
        const QString description =
            doc.object().value(QLatin1String("error_description")).toString();
        // For example "invalid_grant" with the description "Bad Request" gives "invalid_grant: Bad
        // Request".
        return description.isEmpty() ? error.toString()
                                     : error.toString() + QStringLiteral(": ") + description;
    }
    return QString();
}

// The reason Drive gave for an error answer: {"error": {"errors": [{"reason": ...}]}}, else the
// error's "status" ("RESOURCE_EXHAUSTED"...); empty when there is none.
QString googleReasonOf(const QByteArray& body) {
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isObject()) return QString();
    // In an OAuth answer "error" is a string, and toObject() makes an empty object of it: the loop
    // finds nothing and the reason comes out empty.
    const QJsonObject error = doc.object().value(QLatin1String("error")).toObject();
    const QJsonArray errors = error.value(QLatin1String("errors")).toArray();
    for (const QJsonValue& e : errors) {
        const QString reason = e.toObject().value(QLatin1String("reason")).toString();
        if (!reason.isEmpty()) return reason;
    }
    return error.value(QLatin1String("status")).toString();
}

// Called once a status is known to be a refusal. It does not return, so the code after a status
// check can count on a successful answer.
[[noreturn]] void throwApiError(const HttpAnswer& answer) {
    throw GoogleApiError(answer.status, googleMessageOf(answer.body), googleReasonOf(answer.body));
}

bool isSuccess(int status) {
    return status >= 200 && status < 300;
}

// Whether the reply's error says its connection failed (could not be made, or went before the
// answer's end, also after its status came) rather than naming an error status of the answer.
bool connectionFailed(QNetworkReply::NetworkError code) {
    // Qt numbers connection and proxy errors below ContentAccessDenied and the errors that stand
    // for an HTTP status from there on. A 404 (ContentNotFoundError) is therefore not a failed
    // connection, while a host that closed early is. ProtocolFailure lies above that range and is
    // named by itself.
    return (code > QNetworkReply::NoError && code < QNetworkReply::ContentAccessDenied) ||
           code == QNetworkReply::ProtocolFailure;
}

// The reply's outcome once it finished: the answer when the server sent a status and the
// connection held to the answer's end; else the failure of the connection (a description of the
// code only, never the URL or a header). What came of an answer broken off is not the answer.
HttpAnswer answerOf(QNetworkReply* reply, QByteArray body) {
    // Cancellation is looked at before the status, because a stalled transfer may already have
    // received its 200. It must come out as TimeoutError and not as NetworkError: createFile sends
    // again after the second but not after the first.
    auto code = reply->error();
    // The transfer's time limit aborts a request that makes no progress.
    if (code == QNetworkReply::OperationCanceledError)
        throw TimeoutError(QStringLiteral("Google request made no progress in time"));
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && status.toInt() > 0 && !connectionFailed(code))
        return HttpAnswer{status.toInt(), std::move(body)};
    // A body that may not be sent twice (NoRewindDevice): the connection closed before an answer.
    if (code == QNetworkReply::ContentReSendError) code = QNetworkReply::RemoteHostClosedError;
    throw NetworkError(
        code,
        QStringLiteral("Google request failed (network error %1)").arg(static_cast<int>(code)));
}

// A successful answer whose body is not the whole JSON asked for: the connection went before its
// end (or something on the way dropped the rest), so it is a lost connection too.
[[noreturn]] void throwCutAnswer() {
    throw NetworkError(QNetworkReply::RemoteHostClosedError,
                       QStringLiteral("Google's answer was cut short"));
}

// The JSON object of a successful answer, which must hold the key with a value of that type (a
// text not empty); else the answer was cut short.
QJsonObject wholeAnswerOf(const HttpAnswer& answer, QLatin1String key, QJsonValue::Type type) {
    // Checks the body even though the status was a success: a body that stops halfway, such as
    // {"id":"ab, does not parse. A missing key has the type Undefined and so fails the type check
    // in the same way.
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(answer.body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) throwCutAnswer();
    const QJsonValue value = doc.object().value(key);
    if (value.type() != type || (value.isString() && value.toString().isEmpty())) throwCutAnswer();
    return doc.object();
}

// Deletes the reply whatever happens after it was sent.
struct ReplyOwner {
    QNetworkReply* reply;
    ~ReplyOwner() {
        // The signals are cut first, so that abort(), which makes the reply finish, no longer
        // reaches the progress and read handlers. The reply is deleted later and not at once,
        // since this destructor may run in a coroutine that the reply's own signal resumed.
        if (reply) {
            reply->disconnect();
            if (!reply->isFinished()) reply->abort();
            reply->deleteLater();
        }
    }
};

// Tries the form with milliseconds first, then the one without. Text that fits neither gives an
// invalid QDateTime, which the caller has to test for.
QDateTime parseGoogleTime(const QString& text) {
    QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!t.isValid()) t = QDateTime::fromString(text, Qt::ISODate);
    return t;
}

QNetworkRequest jsonRequest(QNetworkRequest request) {
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QStringLiteral("application/json; charset=UTF-8"));
    return request;
}

// The base and the path are joined as they stand, so a slash between them has to come from the
// base. The text is already percent-encoded when it reaches QUrl, hence fromEncoded: an "&" inside
// a value is "%26" by then and does not start a new field.
QUrl urlOf(const QString& base, const QString& path, const HttpFields& query = {}) {
    QByteArray text = (base + path).toUtf8();
    if (!query.empty()) text += '?' + encodeHttpFields(query);
    return QUrl::fromEncoded(text, QUrl::StrictMode);
}

// Encodes an id for use as one path segment: a "/" in it becomes "%2F" and cannot lead to another
// path.
QString percentPath(const QString& id) {
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

// The rest of an open random-access device, from where it stands, as a body that cannot be
// rewound. The network layer rewinds a body to send its request once more when the connection
// closed before an answer; a create sent twice makes two files, so its body refuses, and the
// request fails instead (ContentReSendError).
class NoRewindDevice final : public QIODevice {
  public:
    // The inner device has to be open and placed where the body starts, and it must outlive this
    // one, which does not own it. Unbuffered keeps QIODevice from reading ahead of what the
    // network layer asks for.
    explicit NoRewindDevice(QIODevice* inner) : inner_(inner), start_(inner->pos()) {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    // Reported as random access so that the network layer can rely on size(). Only the rewinding
    // is refused.
    bool isSequential() const override { return false; }
    // With the inner device at 100 of 1000 bytes when it was wrapped, the body is 900 bytes long.
    qint64 size() const override { return inner_->size() - start_; }
    bool reset() override { return false; }
    // Seeking to the present position is allowed, as it moves nothing: seek(0) works before the
    // first byte is read and fails once any has been.
    bool seek(qint64 position) override { return position == pos() && QIODevice::seek(position); }

  protected:
    // Reads move the inner device along, so nothing else may read or seek it while the request is
    // on its way.
    qint64 readData(char* data, qint64 maxSize) override { return inner_->read(data, maxSize); }
    qint64 writeData(const char*, qint64) override { return -1; }

  private:
    QIODevice* inner_;
    qint64 start_;
};

// Google refused the access token (it stopped working before its time).
bool isRefusedToken(const HttpAnswer& answer) {
    // Only a 401 leads to a new token. A 403 is a refusal of the request itself, which another
    // token from the same grant would not change, so it goes to the caller.
    return answer.status == 401;
}

// One wording for a lost grant, shared by renewAccess, sendAuthorised and causeSentence.
QString expiredGrantSentence() {
    return QStringLiteral("الصلاحية انتهت — افتح الإعدادات واربط الحساب تاني.");
}

}  // namespace

// Status 403 with the reason "quotaExceeded" and the message "Full" reads "Google answered 403
// (quotaExceeded): Full". An empty reason or message leaves out its brackets or colon as well.
GoogleApiError::GoogleApiError(int status, const QString& apiMessage, const QString& reason)
    : AppError(QStringLiteral("Google answered %1%2%3")
                   .arg(status)
                   .arg(reason.isEmpty() ? QString() : QStringLiteral(" (") + reason + u')')
                   .arg(apiMessage.isEmpty() ? QString() : QStringLiteral(": ") + apiMessage)),
      status_(status),
      apiMessage_(apiMessage),
      reason_(reason) {}

// Picks the sentence shown to the user. The reason is weighed before the status, because Drive
// uses 403 for a full drive and for too many requests as well as for missing rights: 403 with
// "userRateLimitExceeded" asks the user to wait, while 403 with an unlisted reason asks for a new
// link.
QString GoogleApiError::causeSentence() const {
    static const QStringList fullDrive = {QStringLiteral("storageQuotaExceeded"),
                                          QStringLiteral("quotaExceeded"),
                                          QStringLiteral("teamDriveFileLimitExceeded")};
    static const QStringList tooMany = {
        QStringLiteral("rateLimitExceeded"), QStringLiteral("userRateLimitExceeded"),
        QStringLiteral("dailyLimitExceeded"), QStringLiteral("sharingRateLimitExceeded"),
        QStringLiteral("RESOURCE_EXHAUSTED")};
    if (fullDrive.contains(reason_))
        return QStringLiteral(
            "مساحة جوجل درايف خلصت — امسح حاجات من درايف أو زوّد المساحة وجرّب تاني.");
    if (status_ == 429 || tooMany.contains(reason_))
        return QStringLiteral("طلبات كتير على جوجل درايف في وقت قصير — استنى شوية وجرّب تاني.");
    if (status_ == 401) return expiredGrantSentence();
    if (status_ == 403)
        return QStringLiteral(
            "جوجل درايف رفض الطلب — الحساب المربوط ملوش صلاحية على ده. اربط الحساب تاني من "
            "الإعدادات.");
    if (status_ == 404)
        return QStringLiteral("الملف مش موجود على درايف — يمكن اتمسح أو اتنقل. جرّب تاني.");
    // A request that timed out at the server and all of the 5xx statuses count as Google being
    // busy. What is left, such as a 400, gets the general refusal below.
    if (status_ == 408 || status_ >= 500) return googleBusySentence();
    return QStringLiteral(
        "جوجل درايف رفض الطلب — جرّب تاني، ولو اتكررت اربط الحساب تاني من الإعدادات.");
}

QString googleBusySentence() {
    return QStringLiteral("جوجل مش بيرد دلوقتي — جرّب تاني كمان شوية.");
}

// Serves both as the query of a URL and as the body of a form. The fields q = "a b" and x = "1&2"
// become "q=a%20b&x=1%262"; the order of the fields is kept, and an empty list gives an empty
// body.
QByteArray encodeHttpFields(const HttpFields& fields) {
    QByteArray out;
    for (const auto& [name, value] : fields) {
        if (!out.isEmpty()) out += '&';
        out += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return out;
}

// Redirects are followed, but not from https to http, where the request would travel unencrypted.
GoogleHttp::GoogleHttp() : network_(std::make_unique<QNetworkAccessManager>()) {
    network_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

GoogleHttp::~GoogleHttp() = default;

// Sends a body held in memory, which the network layer may send again by itself after a dropped
// connection. It therefore suits requests that can be repeated without harm; those that cannot go
// through sendFrom with a NoRewindDevice.
QCoro::Task<HttpAnswer> GoogleHttp::send(QNetworkRequest request, QByteArray verb,
                                         QByteArray body) {
    // The limit is on time without progress and not on the whole transfer, so a slow request that
    // keeps moving is not cut off.
    request.setTransferTimeout(static_cast<int>(stallLimit_.count()));
    ReplyOwner owner{network_->sendCustomRequest(request, verb, body)};
    co_await qCoro(owner.reply).waitForFinished();
    co_return answerOf(owner.reply, owner.reply->readAll());
}

// Streams the body from a device instead of holding it in memory. The device is only borrowed: the
// caller keeps it open and alive until the task has finished. Whether the network layer can send
// it a second time depends on whether the device can be rewound.
QCoro::Task<HttpAnswer> GoogleHttp::sendFrom(QNetworkRequest request, QByteArray verb,
                                             QIODevice* body, TransferProgress progress) {
    request.setTransferTimeout(static_cast<int>(stallLimit_.count()));
    // A NoRewindDevice reports only what lies after its starting position, so the length matches
    // the bytes that will be sent.
    request.setHeader(QNetworkRequest::ContentLengthHeader, body->size());
    ReplyOwner owner{network_->sendCustomRequest(request, verb, body)};
    // The reply is the context of the connection too, so the handler goes when the reply does.
    if (progress)
        QObject::connect(owner.reply, &QNetworkReply::uploadProgress, owner.reply,
                         [progress](qint64 done, qint64 total) { progress(done, total); });
    co_await qCoro(owner.reply).waitForFinished();
    co_return answerOf(owner.reply, owner.reply->readAll());
}

// Writes a successful body into the sink piece by piece, so that a large file does not have to fit
// in memory, and keeps an error's body apart for its message. When this throws, the sink may
// already hold part of the file, and the caller has to discard it.
QCoro::Task<HttpAnswer> GoogleHttp::receiveInto(QNetworkRequest request, QIODevice* sink,
                                                TransferProgress progress) {
    request.setTransferTimeout(static_cast<int>(stallLimit_.count()));
    ReplyOwner owner{network_->get(request)};
    QNetworkReply* reply = owner.reply;
    // Shared with the read handler below, which runs while this coroutine waits.
    auto writeFailed = std::make_shared<bool>(false);
    auto errorBody = std::make_shared<QByteArray>();
    QObject::connect(
        reply, &QNetworkReply::readyRead, reply, [reply, sink, writeFailed, errorBody] {
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            const QByteArray chunk = reply->readAll();
            // The status decides for each piece where it goes, so the JSON of a refusal does not
            // end up in the sink.
            if (!status.isValid() || !isSuccess(status.toInt())) {
                // The limit is tested before appending, so the last piece may go past it: with
                // 60,000 bytes held, a piece of 10,000 is still added and the next one is dropped.
                if (errorBody->size() < 65'536) errorBody->append(chunk);
                return;
            }
            if (*writeFailed) return;
            // A short write, as on a full disk, counts as a failure. Aborting finishes the reply,
            // which wakes the wait below at once instead of after the rest of the download.
            if (sink->write(chunk) != chunk.size()) {
                *writeFailed = true;
                reply->abort();
            }
        });
    // Qt gives -1 as the total when the server did not tell the length, and it is passed on
    // unchanged.
    if (progress)
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                         [progress](qint64 done, qint64 total) { progress(done, total); });
    co_await qCoro(reply).waitForFinished();
    // This has to come before answerOf: the abort in the read handler leaves
    // OperationCanceledError on the reply, and a full disk would be reported as a timeout.
    if (*writeFailed)
        throw FileSystemError(QStringLiteral("the downloaded bytes could not be written"),
                              QString());
    // What came after the last readyRead goes where the rest went.
    const QByteArray rest = reply->readAll();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && isSuccess(status.toInt())) {
        if (sink->write(rest) != rest.size())
            throw FileSystemError(QStringLiteral("the downloaded bytes could not be written"),
                                  QString());
    } else {
        errorBody->append(rest);
    }
    // A body cut short after a 2xx status fails here as its connection did.
    HttpAnswer answer = answerOf(reply, *errorBody);
    // On success the bytes are in the sink, so the answer carries the status alone.
    if (isSuccess(answer.status)) answer.body.clear();
    co_return answer;
}

namespace {

QNetworkRequest formRequest(const QString& url) {
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QStringLiteral("application/x-www-form-urlencoded"));
    return request;
}

}  // namespace

// The form is held in memory and may be sent again by the network layer, which suits refreshing
// and revoking a token.
QCoro::Task<HttpAnswer> GoogleHttp::postForm(QString url, HttpFields fields) {
    auto sending = send(formRequest(url), QByteArrayLiteral("POST"), encodeHttpFields(fields));
    co_return co_await std::move(sending);
}

// Like postForm, but a connection that drops after the body was read fails with NetworkError
// instead of sending the form again. The buffer and its wrapper live in this coroutine's frame,
// which lasts until the request has its outcome.
QCoro::Task<HttpAnswer> GoogleHttp::postFormOnce(QString url, HttpFields fields) {
    QBuffer bytes;
    bytes.setData(encodeHttpFields(fields));
    bytes.open(QIODevice::ReadOnly);
    NoRewindDevice body(&bytes);
    auto sending = sendFrom(formRequest(url), QByteArrayLiteral("POST"), &body, {});
    co_return co_await std::move(sending);
}

namespace {

// Reads both kinds of token answer. Any status other than 200 is a refusal, and a 200 without an
// access token counts as cut short.
GoogleTokens tokensOf(const HttpAnswer& answer) {
    if (answer.status != 200) throwApiError(answer);
    const QJsonObject json =
        wholeAnswerOf(answer, QLatin1String("access_token"), QJsonValue::String);
    GoogleTokens tokens;
    tokens.access = json.value(QLatin1String("access_token")).toString();
    // Falls back to an hour when the field is missing or is not a number.
    tokens.expiresInSeconds = json.value(QLatin1String("expires_in")).toInteger(3600);
    // Empty when the answer brings none, as is usual when a token is refreshed. DriveClient goes
    // on using the refresh token it was built with.
    tokens.refresh = json.value(QLatin1String("refresh_token")).toString();
    return tokens;
}

}  // namespace

QCoro::Task<GoogleTokens> exchangeAuthorizationCode(GoogleHttp& http, QString code,
                                                    QString verifier, QString redirectUri) {
    const GoogleClient client = googleClient();
    HttpFields fields;
    fields.emplace_back(QStringLiteral("client_id"), client.id);
    fields.emplace_back(QStringLiteral("client_secret"), client.secret);
    fields.emplace_back(QStringLiteral("code"), code);
    fields.emplace_back(QStringLiteral("code_verifier"), verifier);
    fields.emplace_back(QStringLiteral("grant_type"), QStringLiteral("authorization_code"));
    // OAuth compares it with the address the code was asked for, so the caller passes the very
    // same text.
    fields.emplace_back(QStringLiteral("redirect_uri"), redirectUri);
    // Google takes a code once: sent again after a lost connection it is refused, so the link
    // fails as lost and the user links anew.
    auto posting = http.postFormOnce(googleEndpoints().token, fields);
    const HttpAnswer answer = co_await std::move(posting);
    co_return tokensOf(answer);
}

// Goes through postForm, since a refresh token, unlike a code, can be used more than once.
QCoro::Task<GoogleTokens> refreshAccessToken(GoogleHttp& http, QString refreshToken) {
    const GoogleClient client = googleClient();
    HttpFields fields;
    fields.emplace_back(QStringLiteral("client_id"), client.id);
    fields.emplace_back(QStringLiteral("client_secret"), client.secret);
    fields.emplace_back(QStringLiteral("refresh_token"), refreshToken);
    fields.emplace_back(QStringLiteral("grant_type"), QStringLiteral("refresh_token"));
    auto posting = http.postForm(googleEndpoints().token, fields);
    const HttpAnswer answer = co_await std::move(posting);
    co_return tokensOf(answer);
}

// A best effort: exceptions are swallowed and the answer's status is not looked at, so the caller
// learns nothing of the outcome. The limit applies to the GoogleHttp object as a whole, and
// another request started on it meanwhile would take it too.
QCoro::Task<void> revokeGoogleToken(GoogleHttp& http, QString token,
                                    std::chrono::milliseconds limit) {
    const auto before = http.stallLimit();
    http.setStallLimit(limit);
    try {
        HttpFields fields;
        fields.emplace_back(QStringLiteral("token"), token);
        auto posting = http.postForm(googleEndpoints().revocation, fields);
        co_await std::move(posting);
    } catch (...) {
    }
    // Reached after a failure as well, because the catch above lets nothing through.
    http.setStallLimit(before);
}

// Drive gives the size as text. "1024" becomes 1024, while a missing size, "", "12x" and "-1" all
// give none, so an unknown size is not mistaken for an empty file.
std::optional<std::int64_t> listedSize(const DriveFileEntry& file) {
    if (!file.size) return std::nullopt;
    bool ok = false;
    const qlonglong n = file.size->toLongLong(&ok);
    if (!ok || n < 0) return std::nullopt;
    return n;
}

QString driveQueryLiteral(const QString& text) {
    QString escaped = text;
    // Backslashes go first. The other way round, the backslash put before a quote would itself be
    // doubled, and the quote would end the literal early. With this order a'b becomes 'a\'b'.
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

// Only keeps the refresh token and sends nothing. The first request fetches an access token,
// unless useAccessToken has supplied one by then.
DriveClient::DriveClient(QString refreshToken) : refreshToken_(std::move(refreshToken)) {}

DriveClient::~DriveClient() = default;

// Lets the errors through as they came; renewAccess is the one that turns them into sentences for
// the user.
QCoro::Task<void> DriveClient::refresh() {
    useAccessToken(co_await refreshAccessToken(http_, refreshToken_));
}

// Refreshes the token and sorts the failures, so that the user is told to link again only when the
// grant looks lost and not when the network or Google was at fault.
QCoro::Task<void> DriveClient::renewAccess() {
    try {
        co_await refresh();
    } catch (const NetworkError&) {
        // A connection that failed says nothing of the grant.
        rethrowAsDriveError(QString(), offlineSentence());
    } catch (const TimeoutError&) {
        // Caught only to be passed on: otherwise the last handler would take a stalled connection
        // for a lost grant.
        throw;
    } catch (const GoogleApiError& error) {
        // Google being busy or down is not a lost grant: the next trigger tries again.
        if (error.status() == 429 || error.status() >= 500) throw DriveError(googleBusySentence());
        // What is left are refusals such as the 400 Google gives for a refresh token that was
        // revoked.
        throw DriveError(expiredGrantSentence());
    } catch (...) {
        throw DriveError(expiredGrantSentence());
    }
}

void DriveClient::useAccessToken(const GoogleTokens& tokens) {
    // With 3600 seconds granted, the token is renewed after 3540. With 30 granted, the margin
    // would give a negative time, so it counts as expired at once and the next request renews it.
    accessToken_ = tokens.access;
    // A minute's margin, so a token never expires between the check and Google's reading of it.
    expiresAtUtc_ = QDateTime::currentDateTimeUtc().addSecs(
        std::max<std::int64_t>(tokens.expiresInSeconds - 60, 0));
}

// Builds a request that carries a token, renewing it first when there is none or its time is up.
// The time is not checked again after the renewal, so even a very short-lived token is used for
// the request at hand.
QCoro::Task<QNetworkRequest> DriveClient::authorised(QString url) {
    if (accessToken_.isEmpty() || QDateTime::currentDateTimeUtc() >= expiresAtUtc_) {
        auto renewing = renewAccess();
        co_await std::move(renewing);
    }
    // The callers pass a URL that is already encoded, and it is read back as such so that its
    // escapes are kept.
    QNetworkRequest request{QUrl::fromEncoded(url.toUtf8(), QUrl::StrictMode)};
    request.setRawHeader(QByteArrayLiteral("Authorization"),
                         QByteArrayLiteral("Bearer ") + accessToken_.toUtf8());
    co_return request;
}

// The path of every Drive call. The callback may run twice, so it has to start over each time, as
// the uploads do by seeking back to where their content began. Statuses other than 401 are
// returned for the caller to judge; errors of the connection pass through without another try.
QCoro::Task<HttpAnswer> DriveClient::sendAuthorised(
    QString url, std::function<QCoro::Task<HttpAnswer>(QNetworkRequest)> send) {
    for (int attempt = 0;; ++attempt) {
        auto authorising = authorised(url);
        const QNetworkRequest request = co_await std::move(authorising);
        // A callback that is itself a coroutine uses its captures until it ends. They stay alive
        // because the function object is a parameter and so lives in this frame.
        auto sending = send(request);
        HttpAnswer answer = co_await std::move(sending);
        if (!isRefusedToken(answer)) co_return answer;
        // Refused again with a token just given: the grant itself no longer holds.
        if (attempt > 0) throw DriveError(expiredGrantSentence());
        // An empty token makes authorised() renew on the next round, although the time noted for
        // the old one is not up.
        accessToken_.clear();
    }
}

QCoro::Task<DriveAbout> DriveClient::about() {
    const QUrl url = urlOf(googleEndpoints().driveApi, QStringLiteral("about"),
                           {{QStringLiteral("fields"), QStringLiteral("user")}});
    // The callback reaches into this object, so the DriveClient has to outlive the task.
    GoogleHttp* http = &http_;
    auto sending = sendAuthorised(QString::fromUtf8(url.toEncoded()), [http](QNetworkRequest r) {
        return http->send(r, QByteArrayLiteral("GET"), QByteArray());
    });
    const HttpAnswer answer = co_await std::move(sending);
    if (!isSuccess(answer.status)) throwApiError(answer);
    const QJsonObject user = wholeAnswerOf(answer, QLatin1String("user"), QJsonValue::Object)
                                 .value(QLatin1String("user"))
                                 .toObject();
    DriveAbout about;
    // Left empty when Google names no address; only a missing "user" object counts as a cut
    // answer.
    about.emailAddress = user.value(QLatin1String("emailAddress")).toString();
    const QJsonValue name = user.value(QLatin1String("displayName"));
    if (name.isString()) about.displayName = name.toString();
    co_return about;
}

// Asks for a single page, so the result holds what Drive puts into one answer of up to pageSize
// files. Fields that were not asked for, or came with another type, stay unset in the entries.
QCoro::Task<std::vector<DriveFileEntry>> DriveClient::listFiles(DriveListQuery query) {
    HttpFields fields{{QStringLiteral("q"), query.q},
                      {QStringLiteral("pageSize"), QString::number(query.pageSize)},
                      {QStringLiteral("spaces"), QStringLiteral("drive")},
                      {QStringLiteral("fields"), query.fields}};
    if (!query.orderBy.isEmpty()) fields.emplace_back(QStringLiteral("orderBy"), query.orderBy);
    const QUrl url = urlOf(googleEndpoints().driveApi, QStringLiteral("files"), fields);
    GoogleHttp* http = &http_;
    auto sending = sendAuthorised(QString::fromUtf8(url.toEncoded()), [http](QNetworkRequest r) {
        return http->send(r, QByteArrayLiteral("GET"), QByteArray());
    });
    const HttpAnswer answer = co_await std::move(sending);
    if (!isSuccess(answer.status)) throwApiError(answer);
    std::vector<DriveFileEntry> files;
    // A list cut short is never read as fewer files, or none.
    const QJsonArray list = wholeAnswerOf(answer, QLatin1String("files"), QJsonValue::Array)
                                .value(QLatin1String("files"))
                                .toArray();
    for (const QJsonValue& value : list) {
        // One entry that is not an object spoils the whole list, in keeping with the rule above:
        // no part of it is returned.
        if (!value.isObject()) throwCutAnswer();
        const QJsonObject file = value.toObject();
        DriveFileEntry entry;
        entry.id = file.value(QLatin1String("id")).toString();
        if (file.value(QLatin1String("name")).isString())
            entry.name = file.value(QLatin1String("name")).toString();
        if (file.value(QLatin1String("size")).isString())
            entry.size = file.value(QLatin1String("size")).toString();
        if (file.value(QLatin1String("modifiedTime")).isString()) {
            const QDateTime t =
                parseGoogleTime(file.value(QLatin1String("modifiedTime")).toString());
            // Google sends UTC and the entries hold local time. A time that cannot be read leaves
            // the field unset and does not drop the file.
            if (t.isValid()) entry.modifiedTime = t.toLocalTime();
        }
        if (file.value(QLatin1String("appProperties")).isObject()) {
            QMap<QString, QString> properties;
            const QJsonObject props = file.value(QLatin1String("appProperties")).toObject();
            for (auto it = props.begin(); it != props.end(); ++it)
                if (it.value().isString()) properties.insert(it.key(), it.value().toString());
            entry.appProperties = properties;
        }
        files.push_back(std::move(entry));
    }
    co_return files;
}

// Finds the files of exactly this name directly in the folder, leaving out the trash. The newest
// comes first, and createFile relies on that when it takes the front one.
QCoro::Task<std::vector<DriveFileEntry>> DriveClient::filesNamed(QString name, QString parentId) {
    DriveListQuery query;
    // For the folder F and the name N this gives: 'F' in parents and name = 'N' and trashed =
    // false.
    query.q = driveQueryLiteral(parentId) + QStringLiteral(" in parents and name = ") +
              driveQueryLiteral(name) + QStringLiteral(" and trashed = false");
    query.pageSize = 100;
    query.fields = QStringLiteral("files(id, name, size, modifiedTime)");
    query.orderBy = QStringLiteral("modifiedTime desc");
    auto listing = listFiles(query);
    std::vector<DriveFileEntry> files = co_await std::move(listing);
    // An entry without an id could be neither updated, downloaded nor deleted, so callers can
    // count on an id in what is left.
    std::erase_if(files, [](const DriveFileEntry& file) { return file.id.isEmpty(); });
    co_return files;
}

// The body cannot be rewound, so a dropped connection does not lead to a second folder. Unlike
// createFile, it does not look whether the folder was made after all: the NetworkError goes to the
// caller.
QCoro::Task<QString> DriveClient::createFolder(QString name) {
    const QUrl url = urlOf(googleEndpoints().driveApi, QStringLiteral("files"),
                           {{QStringLiteral("fields"), QStringLiteral("id")}});
    const QJsonObject metadata{
        {QStringLiteral("name"), name},
        {QStringLiteral("mimeType"), QStringLiteral("application/vnd.google-apps.folder")}};
    // Shared with the callback, which holds on to the bytes for a second attempt.
    auto bytes = std::make_shared<QBuffer>();
    bytes->setData(QJsonDocument(metadata).toJson(QJsonDocument::Compact));
    bytes->open(QIODevice::ReadOnly);
    GoogleHttp* http = &http_;
    auto sending = sendAuthorised(QString::fromUtf8(url.toEncoded()),
                                  [http, bytes](QNetworkRequest r) -> QCoro::Task<HttpAnswer> {
                                      // After a 401 the buffer stands at its end. It is rewound
                                      // here, and a fresh wrapper starts again from the first
                                      // byte.
                                      bytes->seek(0);
                                      NoRewindDevice body(bytes.get());
                                      auto posting = http->sendFrom(
                                          jsonRequest(r), QByteArrayLiteral("POST"), &body, {});
                                      co_return co_await std::move(posting);
                                  });
    const HttpAnswer answer = co_await std::move(sending);
    if (!isSuccess(answer.status)) throwApiError(answer);
    co_return wholeAnswerOf(answer, QLatin1String("id"), QJsonValue::String)
        .value(QLatin1String("id"))
        .toString();
}

// Posts the metadata and the content as the two parts of one multipart/related body. It makes a
// single attempt: seeking back, sending again and looking for a file already made are left to
// createFile.
QCoro::Task<HttpAnswer> DriveClient::sendCreate(QNetworkRequest request, QByteArray metadata,
                                                QIODevice* content, TransferProgress progress) {
    // This request does not pass through send or sendFrom, so the stall limit has to be set here
    // as well.
    request.setTransferTimeout(static_cast<int>(http_.stallLimit().count()));
    auto multipart = std::make_unique<QHttpMultiPart>(QHttpMultiPart::RelatedType);
    QHttpPart metadataPart;
    metadataPart.setHeader(QNetworkRequest::ContentTypeHeader,
                           QStringLiteral("application/json; charset=UTF-8"));
    metadataPart.setBody(metadata);
    QHttpPart mediaPart;
    mediaPart.setHeader(QNetworkRequest::ContentTypeHeader,
                        QStringLiteral("application/octet-stream"));
    // The multipart body rewinds itself through its parts: this one refuses.
    auto* media = new NoRewindDevice(content);
    // A part does not own its body device, so the device is made a child of the multipart and is
    // freed together with it.
    media->setParent(multipart.get());
    mediaPart.setBodyDevice(media);
    // The order matters: Drive expects the metadata as the first part and the content as the
    // second.
    multipart->append(metadataPart);
    multipart->append(mediaPart);

    ReplyOwner owner{http_.network().post(request, multipart.get())};
    // The reply reads the body until it is deleted, which is later than this frame's end.
    multipart.release()->setParent(owner.reply);
    // The figures count the whole multipart body, so the total is somewhat larger than the
    // content.
    if (progress)
        QObject::connect(owner.reply, &QNetworkReply::uploadProgress, owner.reply,
                         [progress](qint64 done, qint64 total) { progress(done, total); });
    co_await qCoro(owner.reply).waitForFinished();
    co_return answerOf(owner.reply, owner.reply->readAll());
}

// Creates a file and copes with a connection lost before the answer, when nobody can tell whether
// Drive stored it. The content has to be open, seekable and alive until the task ends, and it is
// sent from the position it has now.
QCoro::Task<DriveFileEntry> DriveClient::createFile(
    QString name, QString parentId, std::optional<QMap<QString, QString>> appProperties,
    QIODevice* content, TransferProgress progress) {
    const QUrl url = urlOf(googleEndpoints().driveUpload, QStringLiteral("files"),
                           {{QStringLiteral("uploadType"), QStringLiteral("multipart")},
                            {QStringLiteral("fields"), QStringLiteral("id,name")}});
    QJsonObject metadata{{QStringLiteral("name"), name},
                         {QStringLiteral("parents"), QJsonArray{parentId}}};
    if (appProperties) {
        QJsonObject props;
        for (auto it = appProperties->begin(); it != appProperties->end(); ++it)
            props.insert(it.key(), it.value());
        metadata.insert(QStringLiteral("appProperties"), props);
    }
    const QByteArray metadataJson = QJsonDocument(metadata).toJson(QJsonDocument::Compact);
    const qint64 start = content->pos();
    DriveClient* self = this;
    auto sendOnce = [self, metadataJson, content, start,
                     progress](QNetworkRequest request) -> QCoro::Task<HttpAnswer> {
        // Each attempt begins at the same byte, since the one before may have read any part of the
        // content.
        if (!content->seek(start))
            throw FileSystemError(QStringLiteral("cannot read the upload again"), QString());
        auto creating = self->sendCreate(request, metadataJson, content, progress);
        co_return co_await std::move(creating);
    };
    std::exception_ptr dropped;
    // At most two rounds. A lost connection leads to a look in the folder: a file found there is
    // returned, otherwise the second round sends again. If that one is lost too, the folder is
    // looked through once more before the error is thrown. Refusals by Google leave the loop at
    // once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            auto sending = sendAuthorised(QString::fromUtf8(url.toEncoded()), sendOnce);
            const HttpAnswer answer = co_await std::move(sending);
            if (!isSuccess(answer.status)) throwApiError(answer);
            // An answer cut short is a lost connection, looked up below like one.
            const QJsonObject json = wholeAnswerOf(answer, QLatin1String("id"), QJsonValue::String);
            DriveFileEntry created;
            created.id = json.value(QLatin1String("id")).toString();
            if (json.value(QLatin1String("name")).isString())
                created.name = json.value(QLatin1String("name")).toString();
            co_return created;
        } catch (const NetworkError&) {
            // Only kept here, because C++ does not allow co_await inside a catch block; the lookup
            // has to wait until the handler has ended.
            dropped = std::current_exception();
        } catch (const TimeoutError&) {
            // No answer in time: Drive may be answering late for a file it stored. It is looked
            // up as below, but not sent again, since it may still be on its way.
            dropped = std::current_exception();
            // Makes this the last round: the lookup still runs, then the loop ends and the timeout
            // is thrown.
            attempt = 1;
        }
        // The connection went before an answer, and Drive may have made the file all the same:
        // one of that name in the folder is taken as this create's before creating again.
        auto looking = filesNamed(name, parentId);
        // If the lookup fails as well, its own error goes to the caller in place of the one kept.
        const std::vector<DriveFileEntry> found = co_await std::move(looking);
        if (!found.empty()) co_return found.front();
    }
    // There is always an error to throw here: a round that neither returned nor threw has set it.
    std::rethrow_exception(dropped);
}

// Replaces the content of an existing file and keeps its id. The device is passed without a
// NoRewindDevice, because sending the same bytes to the same file twice ends in the same content.
// After a NetworkError or a timeout the caller cannot tell whether the old or the new content is
// on Drive.
QCoro::Task<void> DriveClient::updateContent(QString fileId, QIODevice* content,
                                             TransferProgress progress) {
    const QUrl url =
        urlOf(googleEndpoints().driveUpload, QStringLiteral("files/") + percentPath(fileId),
              {{QStringLiteral("uploadType"), QStringLiteral("media")}});
    const qint64 start = content->pos();
    GoogleHttp* http = &http_;
    auto sending = sendAuthorised(
        QString::fromUtf8(url.toEncoded()),
        [http, content, start, progress](QNetworkRequest r) -> QCoro::Task<HttpAnswer> {
            // A second attempt follows a 401, by which time the first may have read the content.
            if (!content->seek(start))
                throw FileSystemError(QStringLiteral("cannot read the upload again"), QString());
            r.setHeader(QNetworkRequest::ContentTypeHeader,
                        QStringLiteral("application/octet-stream"));
            auto patching = http->sendFrom(r, QByteArrayLiteral("PATCH"), content, progress);
            co_return co_await std::move(patching);
        });
    const HttpAnswer answer = co_await std::move(sending);
    if (!isSuccess(answer.status)) throwApiError(answer);
    // Drive answers with the file: an answer cut short does not tell the content was replaced.
    wholeAnswerOf(answer, QLatin1String("id"), QJsonValue::String);
}

// Appends the file to the sink from its present position. On an error the sink may hold part of
// the file, and removing that is up to the caller.
QCoro::Task<void> DriveClient::download(QString fileId, QIODevice* sink, TransferProgress progress,
                                        std::optional<std::int64_t> expectedSize) {
    const qint64 start = sink->pos();
    const QUrl url =
        urlOf(googleEndpoints().driveApi, QStringLiteral("files/") + percentPath(fileId),
              {{QStringLiteral("alt"), QStringLiteral("media")}});
    GoogleHttp* http = &http_;
    // An error answer writes nothing into the sink, so a refused token's answer leaves it empty.
    auto sending = sendAuthorised(
        QString::fromUtf8(url.toEncoded()),
        [http, sink, progress](QNetworkRequest r) { return http->receiveInto(r, sink, progress); });
    const HttpAnswer answer = co_await std::move(sending);
    if (!isSuccess(answer.status)) throwApiError(answer);
    // Catches a body that ended early without an error from the connection: with 1000 bytes
    // expected and 900 written, the download fails as cut short. Measuring from the start position
    // lets the sink hold earlier data. Without an expected size this check is skipped.
    if (expectedSize && sink->pos() - start != *expectedSize) throwCutAnswer();
}

// Deletes by id. The body of a success is not checked, as Drive sends none for a delete. A file
// that is already gone gives a 404 and so a GoogleApiError, which a caller content with that has
// to catch.
QCoro::Task<void> DriveClient::deleteFile(QString fileId) {
    const QUrl url =
        urlOf(googleEndpoints().driveApi, QStringLiteral("files/") + percentPath(fileId));
    GoogleHttp* http = &http_;
    auto sending = sendAuthorised(QString::fromUtf8(url.toEncoded()), [http](QNetworkRequest r) {
        return http->send(r, QByteArrayLiteral("DELETE"), QByteArray());
    });
    const HttpAnswer answer = co_await std::move(sending);
    if (!isSuccess(answer.status)) throwApiError(answer);
}
