/*
 * Supplies the Google addresses, OAuth client and scope that the Drive code works with. Values
 * compiled in from the build's macros apply until a setter stores an override, and the reset drops
 * both overrides at once. Getters return copies taken under one mutex, so callers never hold a
 * reference into the shared state.
 */
#include "backup/GoogleServices.h"

#include <mutex>
#include <optional>

#include "GoogleBuildSettings.h"

namespace {

struct Overrides {
    std::optional<GoogleEndpoints> endpoints;
    std::optional<GoogleClient> client;
};

std::mutex& overridesMutex() {
    static std::mutex m;
    return m;
}

Overrides& overrides() {
    // Callers hold overridesMutex while they use this reference; the function takes no lock
    // itself.
    static Overrides o;
    return o;
}

GoogleEndpoints buildEndpoints() {
    return GoogleEndpoints{
        QStringLiteral(PELLOMAR_GOOGLE_AUTH_URL), QStringLiteral(PELLOMAR_GOOGLE_TOKEN_URL),
        QStringLiteral(PELLOMAR_GOOGLE_REVOKE_URL), QStringLiteral(PELLOMAR_GOOGLE_DRIVE_API_URL),
        QStringLiteral(PELLOMAR_GOOGLE_DRIVE_UPLOAD_URL)};
}

}  // namespace

GoogleEndpoints googleEndpoints() {
    std::lock_guard lock(overridesMutex());
    return overrides().endpoints.value_or(buildEndpoints());
}

void setGoogleEndpoints(const GoogleEndpoints& endpoints) {
    std::lock_guard lock(overridesMutex());
    overrides().endpoints = endpoints;
}

GoogleClient googleClient() {
    std::lock_guard lock(overridesMutex());
    if (overrides().client) return *overrides().client;
    return GoogleClient{QStringLiteral(PELLOMAR_GOOGLE_CLIENT_ID),
                        QStringLiteral(PELLOMAR_GOOGLE_CLIENT_SECRET)};
}

void setGoogleClient(const GoogleClient& client) {
    std::lock_guard lock(overridesMutex());
    overrides().client = client;
}

void resetGoogleServices() {
    std::lock_guard lock(overridesMutex());
    overrides() = Overrides{};
}

bool isDriveSetUpInThisBuild() {
    // Goes through googleClient, which locks, so calling this with the non-recursive mutex held
    // would deadlock. An id of spaces alone counts as none.
    return !googleClient().id.trimmed().isEmpty();
}

QString driveNotSetUpSentence() {
    return QStringLiteral("جوجل درايف مش متظبط في النسخة دي من البرنامج.");
}

QStringList googleScopes() {
    return {QStringLiteral("https://www.googleapis.com/auth/drive.file")};
}
