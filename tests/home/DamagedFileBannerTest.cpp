// The home's banner for a damaged file: SQLite's quick check runs once on the worker after the
// home shows; a damaged page brings the red banner, a sound file shows none.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include "backup/DamagedFile.h"
#include "data/Sqlite.h"
#include "home/FileDamageCheck.h"
#include "home/ui/DamagedFileBanner.h"
#include "kit/Navigator.h"
#include "kit/SharedViews.h"
#include "shell/ui/MerchantHome.h"
#include "testkit/DamagedFiles.h"
#include "testkit/HomeShop.h"
#include "testkit/Screenshot.h"
#include "testkit/SqlHelpers.h"
#include "testkit/Wait.h"

namespace {

class DamagedFileBannerTest : public HomeShopFixture {
  protected:
    void SetUp() override {
        HomeShopFixture::SetUp();
        buildShop();
        setting(QStringLiteral("lookup_sync_asked"), QStringLiteral("true"));
        setting(QStringLiteral("tour_done"), QStringLiteral("true"));
    }
    void TearDown() override {
        HomeShopFixture::TearDown();
        // What the check found holds for a run: the next test starts unchecked.
        resetDamagedFileState();
    }
    QString file() const { return folders.documentsFile(QStringLiteral("morvek.sqlite")); }

    // The home in a navigator, once the quick check has answered.
    void showHome() {
        signIn(UserRole::manager);
        host = std::make_unique<UiHost>();
        auto* layout = new QVBoxLayout(host->window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        navigator = new Navigator(host->window.get());
        layout->addWidget(navigator);
        navigator->push(createMerchantHome(*scope));
        ASSERT_TRUE(waitUntil([this] {
            const auto& checked = fileDamageProvider(*scope).state();
            return checked.hasData() || checked.hasError();
        }));
        // The banner rebuilds on the next turn and shows what it added on the turn after.
        runPostedEvents();
        runPostedEvents();
    }
    InfoBox* bannerText() {
        return host->window->findChild<InfoBox*>(QStringLiteral("damagedFileText"));
    }

    // Ends the run, then flips the header bytes of the payments table's page in a copy of the
    // file and puts the copy in its place; the next run opens the damaged file.
    void damageThePaymentsPage() {
        host.reset();
        scope.reset();
        runPostedEvents();
        damageTablePage(file(), QStringLiteral("payments"), folders.temporary());
        scope = std::make_unique<AppScope>();
    }

    Navigator* navigator = nullptr;
};

TEST_F(DamagedFileBannerTest, ASoundFileShowsNoBanner) {
    showHome();
    EXPECT_EQ(fileDamageProvider(*scope).state().value(), std::optional<bool>(false));
    EXPECT_EQ(bannerText(), nullptr);
}

TEST_F(DamagedFileBannerTest, ADamagedPageShowsTheRedBannerThatLeadsToTheBackups) {
    damageThePaymentsPage();
    showHome();
    EXPECT_EQ(fileDamageProvider(*scope).state().value(), std::optional<bool>(true));
    InfoBox* text = bannerText();
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->isVisibleTo(host->window.get()));
    EXPECT_EQ(text->text(), DamagedFileBanner::text());
    EXPECT_EQ(text->foreground(), QColor::fromRgb(AppColor::errorRed));
    // It says where the copy of the file as found was kept.
    auto* copy = host->window->findChild<QLabel*>(QStringLiteral("damagedFileCopy"));
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(damagedFileState().keptCopy);
    EXPECT_TRUE(copy->isVisibleTo(host->window.get()));
    EXPECT_TRUE(copy->text().endsWith(QDir::toNativeSeparators(*damagedFileState().keptCopy)));
    EXPECT_TRUE(QFileInfo::exists(*damagedFileState().keptCopy));
    // Nothing else changes: the home's other parts are all there.
    EXPECT_NE(host->window->findChild<QWidget*>(QStringLiteral("homeScreen")), nullptr);
    host->window->resize(720, 1024);
    waitForAnimations(host->window.get());
    saveScreenshot(*host->window, QStringLiteral("home-damaged-file"));

    QWidget* banner = host->window->findChild<QWidget*>(QStringLiteral("damagedFileBanner"));
    ASSERT_NE(banner, nullptr);
    QTest::mouseClick(banner, Qt::LeftButton);
    EXPECT_TRUE(waitUntil([this] { return navigator->depth() == 2; }));
}

TEST_F(DamagedFileBannerTest, TheCheckRunsOncePerRun) {
    showHome();
    int checks = 0;
    QObject::connect(&fileDamageProvider(*scope), &ProviderBase::changed, [&checks] { ++checks; });
    bumpDataRevision(*scope);
    spinEventLoop(100);
    EXPECT_EQ(checks, 0);
}

}  // namespace
