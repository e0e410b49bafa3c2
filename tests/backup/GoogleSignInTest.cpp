#include <gtest/gtest.h>

#include <QFile>
#include <QUrlQuery>

#include "backup/DriveAccount.h"
#include "backup/DriveError.h"
#include "backup/GoogleHttp.h"
#include "backup/GoogleServices.h"
#include "backup/GoogleSignIn.h"
#include "testkit/AwaitTask.h"
#include "testkit/FakeDriveServices.h"
#include "testkit/Wait.h"

namespace {

// The message of the error a task ends with ("" when it ends well); any type.
template <class T>
QString failureOf(QCoro::Task<T> task) {
    try {
        awaitTask(std::move(task), 20000);
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
    return QString();
}

template <class T>
bool failsWithDriveError(QCoro::Task<T> task, const QString& message) {
    try {
        awaitTask(std::move(task), 20000);
    } catch (const DriveError& error) {
        EXPECT_EQ(error.message(), message);
        return error.message() == message;
    } catch (const std::exception& error) {
        ADD_FAILURE() << "another error: " << error.what();
        return false;
    }
    ADD_FAILURE() << "no error";
    return false;
}

}  // namespace

TEST(GoogleSignIn, ChallengeOfTheRfc7636Vector) {
    EXPECT_EQ(codeChallengeOf(QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")),
              QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
}

TEST(GoogleSignIn, VerifierStateAndChallengeHaveTheirShapes) {
    const QString allowed =
        QStringLiteral("0123456789-._~abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    for (int i = 0; i < 20; ++i) {
        const QString verifier = newCodeVerifier();
        ASSERT_EQ(verifier.size(), 128);
        for (const QChar c : verifier) ASSERT_TRUE(allowed.contains(c)) << int(c.unicode());
        const QString challenge = codeChallengeOf(verifier);
        EXPECT_EQ(challenge.size(), 43);
        EXPECT_FALSE(challenge.contains(QLatin1Char('=')));
        const QString state = newConsentState();
        EXPECT_EQ(state.size(), 32);
        EXPECT_FALSE(state.contains(QLatin1Char('=')));
    }
    EXPECT_NE(newConsentState(), newConsentState());
}

TEST(GoogleSignIn, ConsentUrlCarriesExactlyTheSevenParametersInOrder) {
    DriveFixture fx;
    ASSERT_TRUE(fx.started);
    const QString verifier = newCodeVerifier();
    const QUrl url = buildConsentUrl(verifier, QStringLiteral("http://127.0.0.1:5555"),
                                     QStringLiteral("the-state"));
    EXPECT_EQ(url.toString(QUrl::RemoveQuery), fx.google.endpoints().authorization);
    const auto items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    const QList<QPair<QString, QString>> expected{
        {"client_id", FakeGoogle::testClient().id},
        {"response_type", "code"},
        {"redirect_uri", "http://127.0.0.1:5555"},
        {"scope", "https://www.googleapis.com/auth/drive.file"},
        {"code_challenge", codeChallengeOf(verifier)},
        {"code_challenge_method", "S256"},
        {"state", "the-state"}};
    EXPECT_EQ(items, expected);
    EXPECT_FALSE(url.toString().contains(QLatin1String("secret")));
}

TEST(GoogleSignIn, LinkStoresTheAccountAndAnswersTheBrowser) {
    DriveFixture fx;
    ASSERT_TRUE(fx.started);
    fx.google.setAccount("  owner@example.com ", std::string("Owner"));
    const LinkedAccount linked = awaitTask(linkGoogleAccount(), 20000);
    EXPECT_EQ(linked.email, QStringLiteral("owner@example.com"));
    ASSERT_TRUE(waitUntil([&] { return fx.browser->answeredStatus >= 0; }));
    EXPECT_EQ(fx.browser->answeredStatus, 200);
    EXPECT_TRUE(fx.browser->answeredBody.contains("Authorization successful."));
    EXPECT_TRUE(fx.browser->answeredBody.contains("This window can be closed now."));
    ASSERT_EQ(fx.browser->opened.size(), 1);
    EXPECT_TRUE(QUrlQuery(fx.browser->opened.front())
                    .queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded)
                    .startsWith(QLatin1String("http://127.0.0.1:")));

    const auto account = awaitTask(loadDriveAccount());
    ASSERT_TRUE(account.has_value());
    EXPECT_EQ(account->email, QStringLiteral("owner@example.com"));
    EXPECT_EQ(account->name, QStringLiteral("Owner"));
    EXPECT_TRUE(account->refresh.startsWith(QLatin1String("1//refresh-")));
    EXPECT_EQ(driveAccountProtection(), DriveAccountProtection::byTheSystem);
}

TEST(GoogleSignIn, AnEmptyAddressIsShownAsGoogleAccount) {
    DriveFixture fx;
    ASSERT_TRUE(fx.started);
    fx.google.setAccount("", std::nullopt);
    EXPECT_EQ(awaitTask(linkGoogleAccount(), 20000).email, QStringLiteral("حساب جوجل"));
    const auto account = awaitTask(loadDriveAccount());
    ASSERT_TRUE(account.has_value());
    EXPECT_EQ(account->email, QStringLiteral("حساب جوجل"));
    EXPECT_FALSE(account->name.has_value());
}

// The first request on the loopback server must be a GET with the right state and a code;
// anything else fails the link, is answered 500 and stores nothing.
TEST(GoogleSignIn, AForeignFirstRequestFailsTheLinkWith500) {
    struct Case {
        FakeGoogleBrowser::Act act;
        QString driveMessage;  // empty: the failure is passed on as it is
    };
    const std::vector<Case> cases{
        {FakeGoogleBrowser::Act::wrongState, QString()},
        {FakeGoogleBrowser::Act::post, QString()},
        {FakeGoogleBrowser::Act::noCode, QString()},
        {FakeGoogleBrowser::Act::refuse, QStringLiteral("اتلغى.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.act));
        DriveFixture fx;
        ASSERT_TRUE(fx.started);
        fx.browser->act = c.act;
        try {
            awaitTask(linkGoogleAccount(), 20000);
            ADD_FAILURE() << "the link went through";
        } catch (const DriveError& error) {
            EXPECT_EQ(error.message(), c.driveMessage);
        } catch (const std::exception& error) {
            EXPECT_TRUE(c.driveMessage.isEmpty()) << error.what();
        }
        ASSERT_TRUE(waitUntil([&] { return fx.browser->answeredStatus >= 0; }));
        EXPECT_EQ(fx.browser->answeredStatus, 500);
        EXPECT_TRUE(fx.browser->answeredBody.isEmpty());
        EXPECT_FALSE(awaitTask(loadDriveAccount()).has_value());
        EXPECT_FALSE(QFile::exists(*driveAccountFile()));
    }
}

TEST(GoogleSignIn, NoRefreshTokenStoresNothing) {
    DriveFixture fx;
    ASSERT_TRUE(fx.started);
    fx.google.setGivesRefreshToken(false);
    EXPECT_TRUE(
        failsWithDriveError(linkGoogleAccount(), QStringLiteral("جوجل مدّتش إذن دايم — جرّب تاني.")));
    EXPECT_FALSE(QFile::exists(*driveAccountFile()));
    EXPECT_FALSE(fx.keyring->holds(QStringLiteral("drive_account")));
    EXPECT_EQ(fx.keyring->protectCalls, 0);
}

TEST(GoogleSignIn, ALinkThatCannotReadTheAccountGivesTheGrantBack) {
    DriveFixture fx;
    ASSERT_TRUE(fx.started);
    fx.google.failNext("GET", "/drive/v3/about", 500);
    EXPECT_TRUE(
        failsWithDriveError(linkGoogleAccount(),
                            QStringLiteral("مقدرناش نقرا بيانات الحساب: ") + googleBusySentence()));
    EXPECT_FALSE(QFile::exists(*driveAccountFile()));
    // The refresh token Google gave is revoked, not left working with nothing holding it.
    std::vector<std::string> refresh;
    for (const std::string& secret : fx.google.issuedSecrets())
        if (secret.rfind("1//", 0) == 0) refresh.push_back(secret);
    ASSERT_EQ(refresh.size(), 1u);
    EXPECT_EQ(fx.google.revokedTokens(), refresh);
}

TEST(GoogleSignIn, AnAbandonedPageEndsTheLinkAtTheLimit) {
    DriveFixture fx;
    ASSERT_TRUE(fx.started);
    fx.browser->act = FakeGoogleBrowser::Act::abandon;
    EXPECT_TRUE(
        failsWithDriveError(linkGoogleAccount(std::chrono::milliseconds(300)),
                            QStringLiteral("صفحة جوجل اتقفلت من غير ما الربط يكمّل — جرّب تاني.")));
    EXPECT_FALSE(QFile::exists(*driveAccountFile()));
}

TEST(GoogleSignIn, WithoutAnOAuthClientDriveIsNotSetUp) {
    DriveFixture fx;
    ASSERT_TRUE(fx.started);
    setGoogleClient(GoogleClient{});
    EXPECT_FALSE(isDriveSetUpInThisBuild());
    EXPECT_TRUE(failsWithDriveError(linkGoogleAccount(), driveNotSetUpSentence()));
    EXPECT_TRUE(fx.browser->opened.isEmpty());
    awaitTask(saveDriveAccount("a@b.c", std::nullopt, "1//from-another-build"));
    EXPECT_TRUE(failsWithDriveError(openDriveClient(), driveNotSetUpSentence()));
    EXPECT_TRUE(fx.google.requests().empty());
}

TEST(GoogleSignIn, OpenDriveClientWithoutAnAccountSendsNothing) {
    DriveFixture fx;
    ASSERT_TRUE(fx.started);
    EXPECT_TRUE(failsWithDriveError(openDriveClient(), QStringLiteral("مفيش حساب جوجل مربوط.")));
    EXPECT_TRUE(fx.google.requests().empty());
}

TEST(GoogleSignIn, ARefusedRefreshAsksToLinkAgainAndABusyGoogleDoesNot) {
    DriveFixture fx;
    ASSERT_TRUE(fx.started);
    awaitTask(linkGoogleAccount(), 20000);
    EXPECT_NO_THROW(awaitTask(openDriveClient()));
    EXPECT_TRUE(QFile::exists(*driveAccountFile()));
    EXPECT_TRUE(fx.keyring->holds(QStringLiteral("drive_account")));
    EXPECT_TRUE(awaitTask(loadDriveAccount()).has_value());

    fx.google.failNext("POST", "/token", 503);
    EXPECT_TRUE(failsWithDriveError(openDriveClient(),
                                    QStringLiteral("جوجل مش بيرد دلوقتي — جرّب تاني كمان شوية.")));

    fx.google.revokeAllGrants();
    EXPECT_TRUE(failsWithDriveError(
        openDriveClient(), QStringLiteral("الصلاحية انتهت — افتح الإعدادات واربط الحساب تاني.")));

    fx.google.stop();
    EXPECT_TRUE(failsWithDriveError(openDriveClient(), QStringLiteral("مفيش إنترنت.")));
}

TEST(GoogleSignIn, UnlinkRevokesAndDeletesAndOfflineStillDeletes) {
    {
        DriveFixture fx;
        ASSERT_TRUE(fx.started);
        awaitTask(linkGoogleAccount(), 20000);
        const QString refresh = awaitTask(loadDriveAccount())->refresh;
        awaitTask(unlinkGoogleAccount());
        ASSERT_EQ(fx.google.revokedTokens().size(), 1u);
        EXPECT_EQ(QString::fromStdString(fx.google.revokedTokens().front()), refresh);
        EXPECT_FALSE(QFile::exists(*driveAccountFile()));
        EXPECT_FALSE(fx.keyring->holds(QStringLiteral("drive_account")));
    }
    {
        DriveFixture fx;
        ASSERT_TRUE(fx.started);
        awaitTask(linkGoogleAccount(), 20000);
        fx.google.stop();
        EXPECT_EQ(failureOf(unlinkGoogleAccount()), QString());
        EXPECT_FALSE(QFile::exists(*driveAccountFile()));
    }
}
