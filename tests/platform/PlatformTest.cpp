/*
 * Checks folders, clock and random numbers. Platform hands out the first two through static calls,
 * so a replacement outlives the statement that made it; the clock test therefore ends by calling
 * reset.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <set>

#include "platform/Platform.h"
#include "testkit/Fakes.h"
#include "testkit/TempFolders.h"

TEST(KnownFolders, TestOverrideRootsEveryFolderInTheTemporaryHome) {
    TempFolders home;
    auto& folders = Platform::knownFolders();
    EXPECT_EQ(*folders.documents(), home.root() + QStringLiteral("/Documents"));
    EXPECT_TRUE(folders.applicationSupport()->endsWith(QStringLiteral("/com.morvek/Pellomar")));
    EXPECT_TRUE(folders.applicationSupport()->startsWith(home.root()));
    EXPECT_TRUE(QDir(*folders.temporary()).exists());
}

TEST(KnownFolders, SystemFoldersAreAbsolute) {
    // Built directly, with no TempFolders in this test, so only the form of the paths is checked.
    SystemKnownFolders folders;
    ASSERT_TRUE(folders.documents().has_value());
    EXPECT_TRUE(QDir::isAbsolutePath(*folders.documents()));
    ASSERT_TRUE(folders.applicationSupport().has_value());
    EXPECT_TRUE(folders.applicationSupport()->endsWith(QStringLiteral("com.morvek/Pellomar")));
    ASSERT_TRUE(folders.temporary().has_value());
}

TEST(Clock, InjectedClockReplacesTheSystemOne) {
    const QDateTime fixed(QDate(2024, 3, 5), QTime(9, 30));
    Platform::setClock(std::make_shared<FakeClock>(fixed));
    EXPECT_EQ(Platform::clock().now(), fixed);
    Platform::reset();
    // The fixed time lies in the past, so a running clock cannot match it.
    EXPECT_NE(Platform::clock().now(), fixed);
}

TEST(SecureRandom, BelowStaysInRangeAndCoversIt) {
    SystemSecureRandom random;
    std::set<std::uint32_t> seen;
    // 2000 draws over 31 values average about 64 each, so a fair generator practically never
    // misses one.
    for (int i = 0; i < 2000; ++i) {
        const auto v = random.below(31);
        ASSERT_LT(v, 31u);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 31u);
    EXPECT_THROW(random.below(0), std::invalid_argument);
    EXPECT_EQ(random.bytes(7).size(), 7);
}
