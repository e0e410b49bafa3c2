#pragma once

#include <QCoroTask>
#include <QString>
#include <QUrl>
#include <chrono>
#include <memory>

#include "backup/GoogleHttp.h"

// Linking the shop's Google account: Google's consent page in the user's browser, its answer
// caught on a short-lived server on 127.0.0.1 (the OAuth flow for installed applications, with
// PKCE and a state check). What remains is the account's e-mail, display name and refresh token
// (DriveAccount.h).

struct LinkedAccount {
    QString email;  // never empty
};

// 128 characters from "0123456789-._~a..zA..Z", drawn with the secure random source.
QString newCodeVerifier();
// base64url of the SHA-256 of the verifier, without "=" (43 characters).
QString codeChallengeOf(const QString& verifier);
// Six random 32-bit values, little-endian, as base64url without "=" (32 characters).
QString newConsentState();
// The authorization endpoint with client_id, response_type, redirect_uri, scope,
// code_challenge, code_challenge_method and state, in this order and no others.
QUrl buildConsentUrl(const QString& verifier, const QString& redirectUri, const QString& state);
// Opens the page in the user's browser through the platform's URL opener; the answer is
// ignored.
void openConsentPage(const QUrl& url);

// The whole link: consent, code exchange, the account's identity, saveDriveAccount. Fails with
// DriveError (refused, closed page, offline, connection lost midway or an answer cut short, no
// lasting grant, unreadable account) or passes other failures on. The flow is given limit in all
// (300 seconds).
QCoro::Task<LinkedAccount> linkGoogleAccount(
    std::chrono::milliseconds limit = std::chrono::seconds(300));
// An authorised client from the stored account, its access token refreshed at once. DriveError
// "مفيش حساب جوجل مربوط." without an account (and without any traffic), the not-set-up sentence
// in a build without an OAuth client, "مفيش إنترنت." offline, lostConnectionSentence when the
// connection went midway or the answer came cut short (DriveBackups.h), "الصلاحية انتهت — افتح
// الإعدادات واربط الحساب تاني." only when Google refuses the grant, "جوجل مش بيرد دلوقتي — جرّب
// تاني كمان شوية." for a 429 or 5xx answer (the next trigger tries again); a time-out is passed
// on.
QCoro::Task<std::unique_ptr<DriveClient>> openDriveClient();
// Revokes the stored refresh token (at most 10 seconds, failures ignored) and deletes the
// stored account. Never fails.
QCoro::Task<void> unlinkGoogleAccount();
