#include <gtest/gtest.h>

#include "backup/DriveAccount.h"
#include "home/StartupProviders.h"
#include "security/SettingsProvider.h"
#include "security/SettingsStore.h"
#include "testkit/AwaitTask.h"
#include "testkit/FakeDriveServices.h"
#include "testkit/ScopeFixture.h"

namespace {

class DriveStartupCheckTest : public ScopeFixture {
  protected:
    void store(const QString& key, const QString& value) {
        run([key, value](Db& db) { writeSetting(db, key, value); });
    }
};

struct CheckCase {
    const char* name;
    const char* email;
    const char* interval;
    const char* lastUpload;
};

// Nothing linked, nothing due, or no account stored here: the check settles false with no
// account loaded.
TEST_F(DriveStartupCheckTest, SettlesWithoutAnAccount) {
    const CheckCase cases[] = {
        {"not linked", "", "everyChange", ""},
        {"uploads off", "shop@example.com", "off", ""},
        {"not due yet", "shop@example.com", "monthly", "2999-01-01T00:00:00.000"},
        {"due, no account file", "shop@example.com", "daily", ""},
    };
    ASSERT_FALSE(driveAccountFile() && QFile::exists(*driveAccountFile()));
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        store(QStringLiteral("drive_email"), QString::fromUtf8(c.email));
        store(QStringLiteral("drive_interval"), QString::fromUtf8(c.interval));
        store(QStringLiteral("drive_last_upload"), QString::fromUtf8(c.lastUpload));
        settingsProvider(*scope).refresh();
        read(settingsProvider(*scope));
        EXPECT_FALSE(read(driveStartupCheckProvider(*scope)));
    }
}

TEST_F(DriveStartupCheckTest, LoadsTheStoredAccountWhenAnUploadIsDue) {
    auto keyring = std::make_shared<FakeTokenProtection>();
    Platform::setTokenProtection(keyring);
    awaitTask(saveDriveAccount(QStringLiteral("shop@example.com"), std::nullopt,
                               QStringLiteral("refresh-1")));
    store(QStringLiteral("drive_email"), QStringLiteral("shop@example.com"));
    store(QStringLiteral("drive_interval"), QStringLiteral("everyChange"));
    settingsProvider(*scope).refresh();
    read(settingsProvider(*scope));
    EXPECT_TRUE(read(driveStartupCheckProvider(*scope)));
    Platform::setTokenProtection(std::make_shared<SystemTokenProtection>());
}

}  // namespace
