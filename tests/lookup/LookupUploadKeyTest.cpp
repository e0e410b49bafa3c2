/*
 * Checks which texts are accepted as the lookup upload key and how an accepted key is kept in a
 * secret file. The storage tests share a fake system keyring that can be told not to answer, which
 * switches the key between protected and plain storage. They also check that the key and the Drive
 * account, two secrets kept side by side, do not disturb each other. The last test makes file
 * writes fail and looks at what remains of the secrets saved before.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include "backup/DriveAccount.h"
#include "lookup/LookupUploadKey.h"
#include "shell/FileSystemError.h"
#include "shell/FriendlyError.h"
#include "testkit/AwaitTask.h"
#include "testkit/FakeDriveServices.h"
#include "testkit/FileCallFaults.h"
#include "testkit/PhotoFiles.h"
#include "testkit/QtPrinters.h"
#include "testkit/TempFolders.h"

namespace {

TEST(LookupUploadKeyForm, OnlyABearerTokenIsAccepted) {
    struct Case {
        const char* typed;
        const char* stored;  // nullptr: refused
    };
    // Space around the key is trimmed, space inside refuses it. Equals signs may stand only at the
    // end, after at least one other character, so "a=b" and "=abc" fail while "/==" at the end
    // passes. A line break inside must be refused because a header value ends there.
    const Case cases[] = {
        {"abc123", "abc123"},
        {"  shop-7.key_~+/==  ", "shop-7.key_~+/=="},
        {"\tTOKEN\n", "TOKEN"},
        {"", nullptr},
        {"   ", nullptr},
        {"two words", nullptr},
        {"line\r\nX-Other: 1", nullptr},
        {"a=b", nullptr},
        {"=abc", nullptr},
        {"مفتاح", nullptr},
        {"key\"quote", nullptr},
    };
    for (const Case& c : cases) {
        const auto accepted = acceptedLookupUploadKey(QString::fromUtf8(c.typed));
        if (c.stored)
            EXPECT_EQ(accepted, QString::fromUtf8(c.stored)) << c.typed;
        else
            EXPECT_FALSE(accepted.has_value()) << c.typed;
    }
    // The limit of 1024 characters is inclusive: 1024 pass and 1025 are refused.
    EXPECT_TRUE(acceptedLookupUploadKey(QString(1024, QLatin1Char('k'))).has_value());
    EXPECT_FALSE(acceptedLookupUploadKey(QString(1025, QLatin1Char('k'))).has_value());
}

// Puts the fake keyring in place of the system's before each test and a real one back afterwards.
// The setting belongs to the whole process and would otherwise reach later tests.
class LookupUploadKeyStore : public ::testing::Test {
  protected:
    void SetUp() override { Platform::setTokenProtection(keyring); }
    void TearDown() override {
        Platform::setTokenProtection(std::make_shared<SystemTokenProtection>());
    }
    // A file that cannot be opened reads as empty bytes. The path is taken without a check, so it
    // must be available, which the member TempFolders is there for.
    QByteArray fileBytes() {
        QFile file(*secretFilePath(lookupUploadKeySecret()));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    TempFolders folders;
    std::shared_ptr<FakeTokenProtection> keyring = std::make_shared<FakeTokenProtection>();
};

TEST_F(LookupUploadKeyStore, KeptByTheSystemBesideTheDriveAccountWithoutTouchingIt) {
    awaitTask(saveDriveAccount(QStringLiteral("a@b.c"), std::nullopt, QStringLiteral("1//r")));
    awaitTask(saveLookupUploadKey(QStringLiteral("shop-key")));
    EXPECT_EQ(lookupUploadKeyProtection(), SecretProtection::byTheSystem);
    // Looks at the raw file, because loading the key would give the same text whether it was
    // protected or not.
    EXPECT_FALSE(fileBytes().contains("shop-key"));
    // Every publishing pass asks again: the key stays.
    for (int pass = 0; pass < 3; ++pass)
        EXPECT_EQ(awaitTask(loadLookupUploadKey()), QStringLiteral("shop-key")) << pass;
    const auto account = awaitTask(loadDriveAccount());
    ASSERT_TRUE(account.has_value());
    EXPECT_EQ(account->refresh, QStringLiteral("1//r"));

    // Deleting the key sets its protection back to none and leaves the Drive account where it was.
    awaitTask(deleteLookupUploadKey());
    EXPECT_FALSE(awaitTask(loadLookupUploadKey()).has_value());
    EXPECT_EQ(lookupUploadKeyProtection(), SecretProtection::none);
    EXPECT_TRUE(awaitTask(loadDriveAccount()).has_value());
}

TEST_F(LookupUploadKeyStore, WithoutAKeyringTheFileIsTheUsersAloneAndRewrittenLater) {
    keyring->answers = false;
    awaitTask(saveLookupUploadKey(QStringLiteral("shop-key")));
    EXPECT_EQ(lookupUploadKeyProtection(), SecretProtection::unprotected);
    const QString path = *secretFilePath(lookupUploadKeySecret());
    // In Qt's permission flags 0x0070 covers the group and 0x0007 everyone else. The masked value
    // must be empty, so neither may read, write or enter; the folder is held to the same rule in
    // the next check.
    EXPECT_EQ(QFileInfo(path).permissions() & 0x0077, QFileDevice::Permissions());
    EXPECT_EQ(QFileInfo(QFileInfo(path).absolutePath()).permissions() & 0x0077,
              QFileDevice::Permissions());
    // Read in another run (nothing known yet): the key is there, and a keyring that failed in
    // this run is not asked again at every load.
    TempFolders other;
    QDir().mkpath(QFileInfo(*secretFilePath(lookupUploadKeySecret())).absolutePath());
    ASSERT_TRUE(QFile::copy(path, *secretFilePath(lookupUploadKeySecret())));
    EXPECT_EQ(awaitTask(loadLookupUploadKey()), QStringLiteral("shop-key"));
    // The one call is the failed attempt of the first save. Loading the plain key did not add
    // another.
    EXPECT_EQ(keyring->protectCalls, 1);

    // Saved again once the keyring answers: protected, the plain key gone from the file.
    keyring->answers = true;
    // Writes to the second set of folders, which is still in force, and replaces the plain copy
    // placed there.
    awaitTask(saveLookupUploadKey(QStringLiteral("shop-key")));
    EXPECT_EQ(lookupUploadKeyProtection(), SecretProtection::byTheSystem);
    EXPECT_FALSE(fileBytes().contains("shop-key"));
    EXPECT_EQ(awaitTask(loadLookupUploadKey()), QStringLiteral("shop-key"));
}

TEST_F(LookupUploadKeyStore, AFileThatHoldsNoKeyGivesNone) {
    const QString path = *secretFilePath(lookupUploadKeySecret());
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The first file carries a text that the form test above also refuses, two have nothing after
    // their first five characters, and the last is empty. All must read as no key, not as an
    // error.
    for (const QByteArray& bytes :
         {QByteArray("ZRPL1two words"), QByteArray("ZRPL1"), QByteArray("ZRFK1"), QByteArray()}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        // Closed before loading, since the bytes could otherwise still sit in the buffer.
        file.close();
        EXPECT_FALSE(awaitTask(loadLookupUploadKey()).has_value()) << bytes.toStdString();
    }
}

}  // namespace

// The lookup key and the Drive account saved on a full disk: the save fails with the storage
// sentence and nothing else is left in the folder; a secret in the file alone stays as it was.
TEST_F(LookupUploadKeyStore, ASaveOnAFullDiskFailsAndKeepsTheSecretsSavedBefore) {
    for (const bool withKeyring : {true, false}) {
        SCOPED_TRACE(withKeyring ? "kept by the system" : "unprotected");
        keyring->answers = withKeyring;
        // Both rounds use the same folders, so the second one saves over the protected secrets and
        // leaves plain ones.
        awaitTask(saveLookupUploadKey(QStringLiteral("shop-key")));
        awaitTask(saveDriveAccount(QStringLiteral("a@b.c"), std::nullopt, QStringLiteral("1//r")));
        const QString folder = QFileInfo(*secretFilePath(lookupUploadKeySecret())).absolutePath();
        // Compared again after the failures, so a temporary file left by a broken save would show
        // up as an extra name.
        const QStringList before = folderEntries(folder);
        // A coroutine's exception comes out where the task is awaited, so the await has to be
        // inside the try. A save that succeeds gives an empty string, which fails the comparison
        // with the storage sentence.
        const auto failureOf = [](QCoro::Task<void> save) {
            try {
                awaitTask(std::move(save));
            } catch (const FileSystemError& e) {
                EXPECT_EQ(e.cause(), FileSystemError::Cause::storage);
                return friendlyError(e);
            }
            return QString();
        };
        {
            // The faults last as long as this object. The inner block ends them before the folder
            // is listed and the secrets are loaded again.
            FileCallFaults full(FileCallFaults::Fault::fullDisk, folder,
                                FileCallFaults::Reach::everyFile);
            EXPECT_EQ(failureOf(saveLookupUploadKey(QStringLiteral("other-key"))),
                      QStringLiteral("في مشكلة في التخزين على الجهاز — اتأكد إن فيه مساحة فاضية."));
            EXPECT_EQ(failureOf(saveDriveAccount(QStringLiteral("x@y.z"), std::nullopt,
                                                 QStringLiteral("1//other"))),
                      QStringLiteral("في مشكلة في التخزين على الجهاز — اتأكد إن فيه مساحة فاضية."));
        }
        EXPECT_EQ(folderEntries(folder), before);
        // The system's keyring took the new secret before the file was written; without one the
        // file alone holds it, as it was.
        if (withKeyring) continue;
        // Both failed saves carried other values, so reading the first ones back shows that the
        // old files were not touched.
        EXPECT_EQ(awaitTask(loadLookupUploadKey()), QStringLiteral("shop-key"));
        const auto account = awaitTask(loadDriveAccount());
        ASSERT_TRUE(account.has_value());
        EXPECT_EQ(account->refresh, QStringLiteral("1//r"));
    }
}
