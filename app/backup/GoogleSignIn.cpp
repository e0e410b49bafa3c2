/*
 * Links a Google account by the browser consent flow with PKCE, opens a Drive client for the
 * account already linked, and unlinks it. Linking listens on a loopback port, sends the browser to
 * the consent page, takes the code from the one request that comes back and exchanges it for
 * tokens. It then asks Drive whose account it is and saves the refresh token, which opening and
 * unlinking later load. The state ties the browser's answer to this attempt, and the verifier ties
 * the code exchange to it.
 */
#include "backup/GoogleSignIn.h"

#include <QCoroAbstractSocket>
#include <QCoroIODevice>
#include <QCoroTcpServer>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>

#include "backup/DriveAccount.h"
#include "backup/DriveBackups.h"
#include "backup/DriveError.h"
#include "backup/GoogleServices.h"
#include "platform/Platform.h"
#include "shell/NetworkError.h"

namespace {

// The flow's own failures before they become the user's sentences.
class ConsentTimedOut : public AppError {
    using AppError::AppError;
};
class ConsentRefused : public AppError {
    using AppError::AppError;
};

QString base64UrlWithoutPadding(const QByteArray& bytes) {
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// A deadline that never expires reports -1; the clamp turns that into 0, so no wait is handed a
// negative time.
std::chrono::milliseconds remainingOf(const QDeadlineTimer& deadline) {
    return std::chrono::milliseconds(std::max<qint64>(deadline.remainingTime(), 0));
}

// The request line and headers of the browser's request, read up to the blank line (at most
// 16 KB); none when the time ran out or the connection ended first.
QCoro::Task<std::optional<QByteArray>> readRequestHead(QTcpSocket* socket,
                                                       QDeadlineTimer deadline) {
    QByteArray head;
    while (!head.contains("\r\n\r\n")) {
        // Tested between reads: a head still without its blank line is given up once more than
        // 16384 bytes are in.
        if (head.size() > 16 * 1024) co_return std::nullopt;
        // Bytes that came before this point raise no new signal, so waiting is only for an empty
        // buffer.
        if (socket->bytesAvailable() == 0) {
            if (deadline.hasExpired()) co_return std::nullopt;
            const bool ready = co_await qCoro(socket).waitForReadyRead(remainingOf(deadline));
            // A wait that failed may still have left bytes behind, for instance when the browser
            // sent and closed; those are read first.
            if (!ready && socket->bytesAvailable() == 0) co_return std::nullopt;
        }
        head += socket->readAll();
    }
    co_return head;
}

// What the first request carried: the code, when it is a GET with the right state and a code.
// Throws ConsentRefused for a carried "error", AppError for anything else that is not Google's
// answer.
QString codeOfRequest(const QByteArray& head, const QString& state) {
    // Only the request line matters: "GET /?state=S&code=C HTTP/1.1" splits into three parts, and
    // parts[1] is the path with its query. Headers, and whatever readAll took in after the blank
    // line, are ignored.
    const QByteArray line = head.left(head.indexOf("\r\n"));
    const QList<QByteArray> parts = line.split(' ');
    if (parts.size() != 3 || parts[0] != "GET")
        throw AppError(QStringLiteral("the sign-in server got a request that is not a GET"));
    const QUrl target = QUrl::fromEncoded("http://127.0.0.1" + parts[1]);
    const QUrlQuery query(target);
    // Checked before "error" and "code", so a request that does not belong to this attempt can
    // neither count as a refusal nor supply a code.
    if (query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded) != state)
        throw AppError(QStringLiteral("the sign-in answer carries another state"));
    if (query.hasQueryItem(QStringLiteral("error")))
        throw ConsentRefused(QStringLiteral("the consent was refused"));
    const QString code = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    if (code.isEmpty()) throw AppError(QStringLiteral("the sign-in answer carries no code"));
    return code;
}

QByteArray successPage() {
    const QByteArray body = QByteArrayLiteral(
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Authorization "
        "successful.</title></head><body><p>Application has successfully obtained access "
        "credentials</p><p>This window can be closed now.</p></body></html>");
    return QByteArrayLiteral(
               "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=UTF-8\r\n"
               "Content-Length: ") +
           QByteArray::number(body.size()) + QByteArrayLiteral("\r\nConnection: close\r\n\r\n") +
           body;
}

QByteArray failurePage() {
    return QByteArrayLiteral(
        "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
}

QCoro::Task<void> answerAndClose(QTcpSocket* socket, QByteArray answer) {
    socket->write(answer);
    // write only queues the bytes. Each wait lasts at most five seconds, and a failed one ends the
    // loop quietly: the page is a courtesy, and the link's result does not depend on it.
    while (socket->bytesToWrite() > 0 && socket->state() == QAbstractSocket::ConnectedState) {
        const auto written = co_await qCoro(socket).waitForBytesWritten(std::chrono::seconds(5));
        if (!written) break;
    }
    socket->disconnectFromHost();
}

// Step 2 of the link: the loopback server, the browser, its one request and the code exchange.
QCoro::Task<GoogleTokens> runConsentFlow(GoogleHttp& http, std::chrono::milliseconds limit) {
    // One deadline covers both the wait for the browser and the reading of its request; the code
    // exchange after them is not bound by it.
    const QDeadlineTimer deadline(limit);
    QTcpServer server;
    // Port 0 lets the system pick a free one. Listening has to come first, because the redirect
    // URI contains the chosen port and the browser may return as soon as the page opens.
    if (!server.listen(QHostAddress::LocalHost, 0))
        throw AppError(QStringLiteral("the sign-in server could not listen on loopback"));
    const QString redirectUri =
        QStringLiteral("http://127.0.0.1:") + QString::number(server.serverPort());
    const QString state = newConsentState();
    const QString verifier = newCodeVerifier();
    openConsentPage(buildConsentUrl(verifier, redirectUri, state));

    // The socket is a child of the server, so it lives until this coroutine ends and needs no
    // delete.
    QTcpSocket* socket = co_await qCoro(server).waitForNewConnection(remainingOf(deadline));
    if (!socket) throw ConsentTimedOut(QStringLiteral("no answer from the consent page"));
    // Exactly one request is served: nothing else may connect from here on.
    server.pauseAccepting();
    const auto head = co_await readRequestHead(socket, deadline);
    GoogleTokens tokens;
    // A catch block cannot co_await, so the failure is kept, the browser is answered, and only
    // then is it rethrown. The exchange runs before any answer, so the success page appears only
    // once the tokens are here.
    std::exception_ptr failure;
    try {
        if (!head) throw AppError(QStringLiteral("the sign-in server got no whole request"));
        const QString code = codeOfRequest(*head, state);
        tokens = co_await exchangeAuthorizationCode(http, code, verifier, redirectUri);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        auto answering = answerAndClose(socket, failurePage());
        co_await std::move(answering);
        std::rethrow_exception(failure);
    }
    auto answering = answerAndClose(socket, successPage());
    co_await std::move(answering);
    co_return tokens;
}

}  // namespace

// 128 characters is the longest verifier PKCE allows. The 66 in the alphabet are all ASCII and
// unreserved in URLs, so toLatin1 in codeChallengeOf loses nothing.
QString newCodeVerifier() {
    static const QString alphabet =
        QStringLiteral("0123456789-._~abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    QString out;
    out.reserve(128);
    for (int i = 0; i < 128; ++i)
        out.append(alphabet.at(static_cast<int>(Platform::secureRandom().below(alphabet.size()))));
    return out;
}

// The 32-byte hash gives 43 characters once the padding is dropped. Google hashes the verifier
// sent with the exchange the same way and compares.
QString codeChallengeOf(const QString& verifier) {
    return base64UrlWithoutPadding(
        QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256));
}

QString newConsentState() {
    QByteArray bytes;
    // Six rounds of four bytes make 24 bytes, which encode to 32 characters.
    for (int i = 0; i < 6; ++i) {
        const QByteArray four = Platform::secureRandom().bytes(4);
        bytes.append(four.left(4));
    }
    return base64UrlWithoutPadding(bytes);
}

// Carries only the verifier's hash; the verifier itself first leaves the program in the code
// exchange. The redirect URI must equal the one sent there.
QUrl buildConsentUrl(const QString& verifier, const QString& redirectUri, const QString& state) {
    const HttpFields fields{{QStringLiteral("client_id"), googleClient().id},
                            {QStringLiteral("response_type"), QStringLiteral("code")},
                            {QStringLiteral("redirect_uri"), redirectUri},
                            {QStringLiteral("scope"), googleScopes().join(QLatin1Char(' '))},
                            {QStringLiteral("code_challenge"), codeChallengeOf(verifier)},
                            {QStringLiteral("code_challenge_method"), QStringLiteral("S256")},
                            {QStringLiteral("state"), state}};
    return QUrl::fromEncoded(
        googleEndpoints().authorization.toUtf8() + '?' + encodeHttpFields(fields),
        QUrl::StrictMode);
}

// A browser that does not open is no error here: the flow keeps waiting and ends as
// ConsentTimedOut.
void openConsentPage(const QUrl& url) {
    try {
        (void)Platform::urlOpener().open(url);
    } catch (...) {
    }
}

// Failures with a sentence for the user become DriveError; others, such as a wrong state or an
// error answer to the code exchange, reach the caller unchanged.
QCoro::Task<LinkedAccount> linkGoogleAccount(std::chrono::milliseconds limit) {
    if (!isDriveSetUpInThisBuild()) throw DriveError(driveNotSetUpSentence());
    GoogleHttp http;
    GoogleTokens tokens;
    try {
        tokens = co_await runConsentFlow(http, limit);
    } catch (const DriveError&) {
        throw;
    } catch (const ConsentTimedOut&) {
        throw DriveError(QStringLiteral("صفحة جوجل اتقفلت من غير ما الربط يكمّل — جرّب تاني."));
    } catch (const ConsentRefused&) {
        throw DriveError(QStringLiteral("اتلغى."));
    } catch (const NetworkError& error) {
        if (const auto sentence = connectionFailureSentence(error)) throw DriveError(*sentence);
        throw;
    }
    // Without a refresh token there would be nothing for openDriveClient to renew access with, so
    // nothing is saved.
    if (tokens.refresh.isEmpty())
        throw DriveError(QStringLiteral("جوجل مدّتش إذن دايم — جرّب تاني."));

    // From here the grant exists at Google: a link that fails after it gives it back.
    DriveClient client(tokens.refresh);
    client.useAccessToken(tokens);
    DriveAbout about;
    std::exception_ptr failure;
    try {
        about = co_await client.about();
    } catch (...) {
        failure = std::current_exception();
    }
    QString email = about.emailAddress.trimmed();
    if (email.isEmpty()) email = QStringLiteral("حساب جوجل");
    if (!failure) {
        try {
            co_await saveDriveAccount(email, about.displayName, tokens.refresh);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (failure) {
        // Revoking ignores its own failures and stops after ten seconds, so the first failure is
        // still the one reported below.
        auto revoking = revokeGoogleToken(http, tokens.refresh, std::chrono::seconds(10));
        co_await std::move(revoking);
        try {
            // Rethrown just to sort it by type; a type with no handler here passes on as it was.
            std::rethrow_exception(failure);
        } catch (const GoogleApiError& error) {
            throw DriveError(QStringLiteral("مقدرناش نقرا بيانات الحساب: ") +
                             error.causeSentence());
        } catch (const NetworkError& error) {
            if (const auto sentence = connectionFailureSentence(error)) throw DriveError(*sentence);
            throw;
        }
    }
    co_return LinkedAccount{email};
}

QCoro::Task<std::unique_ptr<DriveClient>> openDriveClient() {
    const auto account = co_await loadDriveAccount();
    if (!account) throw DriveError(QStringLiteral("مفيش حساب جوجل مربوط."));
    // An account file of another build is of no use without this build's client.
    if (!isDriveSetUpInThisBuild()) throw DriveError(driveNotSetUpSentence());
    auto client = std::make_unique<DriveClient>(account->refresh);
    // Renewing before the client is handed out makes a withdrawn grant or a missing connection
    // fail here, not midway through the caller's work.
    auto renewing = client->renewAccess();
    co_await std::move(renewing);
    co_return client;
}

QCoro::Task<void> unlinkGoogleAccount() {
    // Revoking needs the stored refresh token, so it comes before the deletion. Whatever fails in
    // this block is dropped, so the local account is deleted even when it could not be loaded or
    // Google was out of reach; a failure of the deletion itself does reach the caller.
    try {
        const auto account = co_await loadDriveAccount();
        if (account) {
            GoogleHttp http;
            co_await revokeGoogleToken(http, account->refresh, std::chrono::seconds(10));
        }
    } catch (...) {
    }
    co_await deleteDriveAccount();
}
