// Widget tests of the backup screen: its banner in each state, taking a backup, the saved list,
// sharing, importing, and a restore that asks, refuses what it must and ends in the restart
// dialog.

#include <sqlite3.h>
#include <QHelpEvent>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <mutex>

#include "BackupScreensFixture.h"
#include "backup/AutomaticBackups.h"
#include "backup/BackupFileOps.h"
#include "backup/BackupScreenTexts.h"
#include "backup/BackupZip.h"
#include "backup/HandoverTexts.h"
#include "backup/RestoreBackup.h"
#include "backup/ui/BackupCards.h"
#include "backup/ui/BackupScreen.h"
#include "data/Schema.h"
#include "data/Sqlite.h"
#include "kit/GradientAppBar.h"
#include "kit/LongList.h"
#include "kit/SharedControls.h"
#include "kit/SharedViews.h"
#include "security/SettingsProvider.h"
#include "shell/DateText.h"
#include "shell/FriendlyError.h"
#include "testkit/AwaitFuture.h"
#include "testkit/BackupHome.h"
#include "testkit/ModalChecks.h"
#include "testkit/Screenshot.h"
#include "testkit/SqlHelpers.h"

namespace {

// Adds to the shared fixture what these tests do with the saved list and the banner. The lookups
// give null, -1 or an empty text when the widget is not on show, so a test can poll them while the
// screen is still loading.
class BackupScreenTest : public BackupScreensTest {
  protected:
    // Opens the screen from the navigator's top page and waits for its list to settle.
    BackupScreen* openScreen() {
        openBackup(*scope, navigator->topPage());
        auto* screen = dynamic_cast<BackupScreen*>(navigator->topPage());
        EXPECT_NE(screen, nullptr);
        // The list ends in one of three states, and the error state ends the wait too. A test that
        // needs rows therefore still has to check for them itself. The banner is not waited for
        // here.
        EXPECT_TRUE(waitUntil([&] {
            return shown("savedBackupsList") || shown("savedBackupsEmpty") ||
                   shown("savedBackupsError");
        }));
        runPostedEvents();
        return screen;
    }
    SavedBackupsView* saved() const { return shown<SavedBackupsView>("savedBackups"); }
    LongListView* list() const { return shown<LongListView>("savedBackupsList"); }
    // The row of the list whose title and subtitle are those of the backup.
    int rowOf(const BackupFile& b) const {
        LongListView* l = list();
        // Without a list the loop does not run and the result is -1, which pressRestore and
        // pressShare turn into a plain false.
        for (int i = 0; l && i < l->rowCount(); ++i)
            if (l->textsOf(i).value(1) == savedBackupSubtitle(b) &&
                l->textsOf(i).value(0) == savedBackupTitle(b))
                return i;
        return -1;
    }
    bool pressRestore(int row) {
        // The row's buttons are areas of the list and not widgets, so the click goes to the middle
        // of the button's rectangle. The check of the row comes first so that -1 is not asked for
        // a rectangle.
        return row >= 0 && clickListRow(list(), row, saved()->restoreButtonRect(row).center());
    }
    bool pressShare(int row) {
        return row >= 0 && clickListRow(list(), row, saved()->shareButtonRect(row).center());
    }
    QString bannerText() const {
        auto* box = shown<InfoBox>("backupBannerText");
        return box ? box->text() : QString();
    }
    int bannerTone() const {
        auto* box = shown<InfoBox>("backupBannerText");
        // -1 stands for no banner yet, which keeps it apart from every real tone, as those are
        // awaited with >= 0.
        return box ? box->property("tone").toInt() : -1;
    }
};

// One state of the backup folder and what the screen must show for it.
struct BannerCase {
    const char* name;
    // Ages in days of the files placed, by name.
    std::vector<std::pair<const char*, int>> files;
    BackupBannerTone tone;
    // Only the beginning is compared, since the rest of the sentence holds a date or a count.
    const char* textStart;
    // Rows expected in the list, safety copies included; 0 expects the empty view in the list's
    // place.
    int listed;
};

// The last two cases stand on either side of the limit: a newest ordinary backup of 7 days is
// stale, one of 6 days is fresh. In the fresh case the safety copy of one day ago must not be
// taken for the newest, and all three files are still listed.
const BannerCase bannerCases[] = {
    {"none", {}, BackupBannerTone::noBackup, "لسه ماخدتش أي نسخة احتياطية.", 0},
    // Safety copies alone do not count for the banner, but the list shows them.
    {"onlySafetyCopies",
     {{"قبل_الاستعادة_2024-06-14_10-00-00.zip", 1}, {"قبل_الاستعادة_2024-06-13_10-00-00.zip", 2}},
     BackupBannerTone::noBackup,
     "لسه ماخدتش أي نسخة احتياطية.",
     2},
    {"sevenDaysOld",
     {{"نسخة_2024-06-08_10-00-00.zip", 7}},
     BackupBannerTone::stale,
     "آخر نسخة ليك من 7 أيام (",
     1},
    {"sixDaysOld",
     {{"نسخة_2024-06-09_10-00-00.zip", 6},
      {"تلقائية_2024-06-01_10-00-00.zip", 14},
      {"قبل_الاستعادة_2024-06-14_10-00-00.zip", 1}},
     BackupBannerTone::fresh,
     "آخر نسخة: ",
     3},
};

// The stale banner is one sentence: how long ago the newest ordinary backup was taken, its
// date, and the advice.
TEST(BackupBannerText, AStaleBackupSaysHowLongAgoInOneSentence) {
    // A fixed day makes the dates in the sentences exact: 7 days before 15 June is 8 June.
    const QDateTime now(QDate(2024, 6, 15), QTime(10, 0));
    // The ages sit where the wording changes. The Arabic noun for days changes between 10 and 11,
    // and 29 is still told in days. Months are rounded: 40 days read as one month, and 75 days,
    // two and a half months of 30 days, as three.
    const std::pair<int, const char*> cases[] = {
        {7, "آخر نسخة ليك من 7 أيام (8 يونيو 2024). خد نسخة جديدة."},
        {10, "آخر نسخة ليك من 10 أيام (5 يونيو 2024). خد نسخة جديدة."},
        {11, "آخر نسخة ليك من 11 يوم (4 يونيو 2024). خد نسخة جديدة."},
        {29, "آخر نسخة ليك من 29 يوم (17 مايو 2024). خد نسخة جديدة."},
        {40, "آخر نسخة ليك من شهر (6 مايو 2024). خد نسخة جديدة."},
        {75, "آخر نسخة ليك من 3 شهور (1 إبريل 2024). خد نسخة جديدة."},
    };
    for (const auto& [age, text] : cases) {
        const BackupFile backup{QStringLiteral("/b/نسخة.zip"), now.addDays(-age), 2048};
        // The banner is worked out from the list and the time handed in, so the path need not
        // exist.
        const BackupBanner banner = backupStatusBanner({backup}, now);
        EXPECT_EQ(banner.tone, BackupBannerTone::stale) << age;
        EXPECT_EQ(banner.text, QString::fromUtf8(text)) << age;
    }
}

// Joins the screen helpers with gtest's parameter, so that the one test below runs once for each
// entry of bannerCases.
class BackupBannerTest : public BackupScreenTest,
                         public ::testing::WithParamInterface<BannerCase> {};

}  // namespace

TEST_P(BackupBannerTest, TheBannerFollowsTheNewestOrdinaryBackupAndTheListShowsEveryFile) {
    const BannerCase& c = GetParam();
    // The files must lie in the folder before the screen opens and reads it. Their content is
    // three bytes and no archive, as this test needs only names and times.
    for (const auto& [name, age] : c.files)
        placeFile(QString::fromUtf8(name), QByteArray("zip"), daysAgo(age));
    BackupScreen* screen = openScreen();
    // openScreen waited for the list alone, so the banner may still be loading here.
    ASSERT_TRUE(waitUntil([&] { return bannerTone() >= 0; }));
    EXPECT_EQ(bannerTone(), int(c.tone));
    EXPECT_TRUE(bannerText().startsWith(QString::fromUtf8(c.textStart)))
        << qPrintable(bannerText());
    // The count of 2 is that of the one fresh case in the table; another fresh case with a
    // different number of ordinary backups would need its own expected count.
    if (c.tone == BackupBannerTone::fresh) {
        // Two ordinary backups; the safety copy is not counted.
        EXPECT_TRUE(bannerText().endsWith(QStringLiteral(" • عندك 2 نسخة محفوظة")))
            << qPrintable(bannerText());
    }
    if (c.listed == 0) {
        EXPECT_NE(shown("savedBackupsEmpty"), nullptr);
    } else {
        ASSERT_NE(list(), nullptr);
        EXPECT_EQ(list()->rowCount(), c.listed);
        EXPECT_EQ(shown<QLabel>("savedBackupsHeader")->text(),
                  savedBackupsHeader(std::size_t(c.listed)));
    }
    // A picture taken during an animation would differ from run to run.
    ASSERT_TRUE(waitForAnimations(screen));
    shootTall(QStringLiteral("backup_screen_banner_") + QString::fromLatin1(c.name));
}

// The case's name becomes part of the test's name, where gtest takes only letters, digits and
// underscores and wants no name twice. The screenshot is named after it too.
INSTANTIATE_TEST_SUITE_P(States, BackupBannerTest, ::testing::ValuesIn(bannerCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Sizes stay in the tile's unit and counts are written as every screen writes them: grouped.
TEST(BackupScreenTexts, SizesAndCountsAreGroupedAsOnEveryScreen) {
    const QDateTime at(QDate(2026, 12, 1), QTime(9, 5));
    // 27,645,952 / 1024 = 26,998 exactly. The tile stays in kilobytes although the size is well
    // over a megabyte.
    const BackupFile big{QStringLiteral("/b/نسخة_2026-12-01_09-05-00.zip"), at, 27'645'952};
    EXPECT_EQ(savedBackupSubtitle(big), QStringLiteral("09:05 • 26,998 كيلوبايت"));
    EXPECT_EQ(backupTakenText(big), QStringLiteral("اتحفظت نسخة (26,998 كيلوبايت)"));
    // One byte short of a megabyte: 1023.999 kilobytes round to 1,024.
    const BackupFile small{QStringLiteral("/b/نسخة_2026-12-01_09-05-00.zip"), at, 1'048'575};
    EXPECT_EQ(savedBackupSubtitle(small), QStringLiteral("09:05 • 1,024 كيلوبايت"));
    BackupPreview preview;
    preview.customerCount = 20000;
    preview.contractCount = 40006;
    // No last operation is set in the preview, so the sentence stops after the two counts.
    EXPECT_EQ(restoreContentsText(preview),
              QStringLiteral("اللي جوه النسخة: 20,000 عميل و40,006 عقد."));
    // Numbers below a thousand get no separator.
    preview.customerCount = 4;
    preview.contractCount = 999;
    EXPECT_EQ(restoreContentsText(preview), QStringLiteral("اللي جوه النسخة: 4 عميل و999 عقد."));
}

// One size, one text: the photos box, a tile, the taken backup's message and a Drive copy write
// the same bytes alike, grouped as counts are.
TEST(BackupScreenTexts, ASizeReadsTheSameInEveryPlace) {
    // The rows stand at the edges of the rounding. 511 bytes round down to 0 kilobytes and 512
    // round up to 1. 1,048,576 is the first size told in megabytes, with one decimal. 943,718
    // bytes are 0.9 of a megabyte, giving 1,234.9. The last row rounds up to 1,024.0 and stays in
    // megabytes, with no larger unit. A Drive copy of 0 bytes has no size text at all.
    const struct {
        std::int64_t bytes;
        const char* backupList;  // the photos box
        const char* drive;       // a Drive copy's row
    } cases[] = {
        {0, "0 كيلوبايت", ""},
        {511, "0 كيلوبايت", "0 كيلوبايت"},
        {512, "1 كيلوبايت", "1 كيلوبايت"},
        {999 * 1024, "999 كيلوبايت", "999 كيلوبايت"},
        {1016 * 1024, "1,016 كيلوبايت", "1,016 كيلوبايت"},
        {1'048'575, "1,024 كيلوبايت", "1,024 كيلوبايت"},
        {1'048'576, "1.0 ميجا", "1.0 ميجابايت"},
        {1'572'864, "1.5 ميجا", "1.5 ميجابايت"},
        {std::int64_t(1234) * 1'048'576 + 943'718, "1,234.9 ميجا", "1,234.9 ميجابايت"},
        {std::int64_t(1023) * 1'048'576 + 1'048'000, "1,024.0 ميجا", "1,024.0 ميجابايت"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(backupSizeText(c.bytes), QString::fromUtf8(c.backupList)) << c.bytes;
        EXPECT_EQ(driveCopySizeText(c.bytes), QString::fromUtf8(c.drive)) << c.bytes;
        // The message of a taken backup stays in kilobytes at every size, while backupSizeText
        // changes to megabytes at 1,048,576, so the two agree only below that.
        if (c.bytes <= 1'048'575) {
            const BackupFile b{QStringLiteral("/b/نسخة_2026-12-01_09-05-00.zip"), QDateTime(),
                               c.bytes};
            EXPECT_EQ(backupTakenText(b),
                      QStringLiteral("اتحفظت نسخة (") + QString::fromUtf8(c.backupList) + u')');
        }
    }
}

// A backup's counts read the same in the restore question, the first run's preview, the banner
// and the list's header.
TEST(BackupScreenTexts, TheSameBackupsCountsReadTheSameOnEveryScreen) {
    BackupPreview preview;
    preview.customerCount = 1203;
    preview.contractCount = 15065;
    preview.photoCount = 2400;
    EXPECT_EQ(restoreContentsText(preview),
              QStringLiteral("اللي جوه النسخة: 1,203 عميل و15,065 عقد."));
    const QStringList lines = previewLines(preview, QDateTime(QDate(2026, 12, 1), QTime(9, 5)));
    // Only the three lines of counts are compared; what follows them is not this test's subject.
    EXPECT_EQ(lines.mid(0, 3),
              (QStringList{QStringLiteral("1,203 عميل"), QStringLiteral("15,065 عقد"),
                           QStringLiteral("2,400 صورة")}));
    const QDateTime now(QDate(2026, 12, 1), QTime(9, 5));
    // All 1200 are dated now, which makes the banner fresh. A stale banner is a sentence without a
    // count, so there would be nothing to compare.
    std::vector<BackupFile> many(1200, BackupFile{QStringLiteral("/b/نسخة.zip"), now, 2048});
    EXPECT_TRUE(
        backupStatusBanner(many, now).text.endsWith(QStringLiteral(" • عندك 1,200 نسخة محفوظة")));
    EXPECT_EQ(savedBackupsHeader(1200), QStringLiteral("النسخ المحفوظة (1,200)"));
}

TEST_F(BackupScreenTest, TakingABackupShowsItsSizeAndTheNewBackupInTheList) {
    openScreen();
    ASSERT_NE(shown("savedBackupsEmpty"), nullptr);
    ASSERT_TRUE(click("takeBackupButton"));
    // The row appears once the backup is written and the screen has read the folder again, so the
    // file can be looked up on disk from here on.
    ASSERT_TRUE(waitUntil([&] { return list() && list()->rowCount() == 1; }));
    const std::vector<BackupFile> backups = listBackups();
    ASSERT_EQ(backups.size(), 1u);
    // This prefix marks a backup taken by hand; the automatic ones and the safety copies have
    // their own.
    EXPECT_TRUE(QFileInfo(backups[0].file).fileName().startsWith(QStringLiteral("نسخة_")));
    // The message is built from the file found on disk, so the size it tells must be the real one.
    EXPECT_TRUE(snackSays(backupTakenText(backups[0])));
    EXPECT_EQ(SnackBar::current(window())->background(), rgb(AppColor::successGreen));
    // The button works again, and the progress is gone.
    EXPECT_TRUE(waitUntil([&] { return shown<QPushButton>("takeBackupButton")->isEnabled(); }));
    EXPECT_EQ(shown("backupProgress"), nullptr);
    EXPECT_EQ(shown("takeBackupSpinner"), nullptr);
}

TEST_F(BackupScreenTest, AFailedBackupShowsItsSentenceAfterThePrefixAndLeavesTheScreenUsable) {
    openScreen();
    // Without the live file there is nothing to back up.
    scope->database().close();
    // The connection had to be closed first: Windows does not remove a file that is still open.
    ASSERT_TRUE(QFile::remove(folders.documentsFile(QStringLiteral("morvek.sqlite"))));
    ASSERT_TRUE(click("takeBackupButton"));
    // The sentence must be the prefix followed by the cause itself, so the user learns that the
    // data file is missing.
    EXPECT_TRUE(snackSays(QStringLiteral("مقدرناش ناخد نسخة: ") + noDatabaseFileSentence()));
    EXPECT_TRUE(waitUntil([&] { return shown<QPushButton>("takeBackupButton")->isEnabled(); }));
    // A failed attempt must not leave a partial file that the list would offer as a backup.
    EXPECT_TRUE(listBackups().empty());
}

TEST_F(BackupScreenTest, TakeAndShareHandsTheNewZipToTheShareSheet) {
    openScreen();
    ASSERT_TRUE(click("takeAndShareButton"));
    ASSERT_TRUE(waitUntil([&] { return !shares->sharedFiles.isEmpty(); }));
    const std::vector<BackupFile> backups = listBackups();
    ASSERT_EQ(backups.size(), 1u);
    // The file shared is the saved backup itself, and not a second copy made for sharing.
    EXPECT_EQ(shares->sharedFiles[0].path, backups[0].file);
    EXPECT_EQ(shares->sharedFiles[0].subject, QStringLiteral("نسخة احتياطية — بيلومار"));
    EXPECT_TRUE(
        shares->sharedFiles[0].text.startsWith(QStringLiteral("نسخة بيانات بيلومار بتاريخ ")));
}

TEST_F(BackupScreenTest, ATileSharesItsBackupAndAFailedShareSaysSo) {
    const BackupFile b = takeRealBackup(daysAgo(1));
    openScreen();
    // The painted share button has its tooltip.
    const QPoint over = saved()->shareButtonRect(rowOf(b)).center();
    // The button has no widget of its own to carry a tooltip, so the event goes to the list's
    // viewport, with the position once in the viewport and once on the screen.
    QHelpEvent help(QEvent::ToolTip, over, list()->viewport()->mapToGlobal(over));
    QApplication::sendEvent(list()->viewport(), &help);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("ابعتها لجهاز تاني"));
    ASSERT_TRUE(pressShare(rowOf(b)));
    ASSERT_EQ(shares->sharedFiles.size(), 1);
    EXPECT_EQ(shares->sharedFiles[0].path, b.file);
    EXPECT_EQ(shares->sharedFiles[0].text,
              QStringLiteral("نسخة بيانات بيلومار بتاريخ ") + formatDateArabic(b.modifiedAt));
    // From here the fake share sheet fails, and the same press must end in a message with the
    // prefix for sharing.
    shares->throws = true;
    ASSERT_TRUE(pressShare(rowOf(b)));
    EXPECT_TRUE(shownSnackText(window()).startsWith(QStringLiteral("مقدرناش نشارك النسخة: ")));
}

TEST_F(BackupScreenTest, ClosingTheConfirmationOrAnsweringNoRestoresNothing) {
    const BackupFile b = takeRealBackup(daysAgo(2));
    openScreen();
    // Taken after the screen has opened, so that whatever opening writes is not counted as a
    // change by the restore.
    const auto before = documentsTree();
    ASSERT_TRUE(pressRestore(rowOf(b)));
    ASSERT_TRUE(waitUntil([&] { return shown("restoreConfirmDialog") != nullptr; }));
    // The dialog says what the backup holds: the shop's four customers and four contracts.
    EXPECT_TRUE(shown<InfoBox>("restoreContents")
                    ->text()
                    .startsWith(QStringLiteral("اللي جوه النسخة: 4 عميل و4 عقد، آخر عملية ")))
        << qPrintable(shown<InfoBox>("restoreContents")->text());
    // The text is built from the backup chosen, so a question about another row's backup would
    // fail here.
    EXPECT_EQ(shown<QLabel>("restoreConfirmText")->text(), restoreConfirmText(b));
    // Whole at the program's size: no scrolling, both buttons whole.
    runPostedEvents();
    EXPECT_TRUE(routeButtonsStandWhole(window()));
    EXPECT_FALSE(routeScrolls(window()));
    saveScreenshot(*window(), QStringLiteral("backup_restore_confirm"));
    // In a small window the text scrolls and the buttons stay in view.
    window()->resize(400, 480);
    runPostedEvents();
    EXPECT_TRUE(routeScrolls(window()));
    EXPECT_TRUE(routeButtonsStandWhole(window()));
    saveScreenshot(*window(), QStringLiteral("backup_restore_confirm_small_window"));
    // Back to the size the program opens with, to see that the dialog gives up its scrolling once
    // there is room again.
    window()->resize(720, 1024);
    runPostedEvents();
    EXPECT_FALSE(routeScrolls(window()));
    EXPECT_TRUE(routeButtonsStandWhole(window()));
    ASSERT_TRUE(click("restoreConfirmNo"));
    ASSERT_TRUE(waitUntil([&] { return shown("restoreConfirmDialog") == nullptr; }));
    // Escape dismisses it just as well.
    ASSERT_TRUE(pressRestore(rowOf(b)));
    ASSERT_TRUE(waitUntil([&] { return shown("restoreConfirmDialog") != nullptr; }));
    // The key goes to the dialog itself, which must answer it as it answers the No button.
    QTest::keyClick(shown("restoreConfirmDialog"), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return shown("restoreConfirmDialog") == nullptr; }));
    runPostedEvents();
    // Neither way out may have begun a restore: no restart dialog, no restore flag, the documents
    // as they were and no exit asked for.
    EXPECT_EQ(shown("restartDialog"), nullptr);
    EXPECT_FALSE(restoreInProgressProvider(*scope).get());
    EXPECT_TRUE(shown<QPushButton>("takeBackupButton")->isEnabled());
    EXPECT_EQ(documentsTree(), before);
    EXPECT_TRUE(exits->codes.empty());
}

TEST_F(BackupScreenTest, ARestoreAsksThenEndsInTheRestartDialogWhoseButtonEndsTheProgram) {
    // The backup must come before the extra customer, otherwise the restored data would hold that
    // customer too and the last check would prove nothing.
    const BackupFile b = takeRealBackup(daysAgo(3));
    // A customer added after the backup is gone once it is restored.
    customer(QStringLiteral("زائر بعد النسخة"), QStringLiteral("0100"));
    BackupScreen* screen = openScreen();
    ASSERT_TRUE(pressRestore(rowOf(b)));
    ASSERT_TRUE(waitUntil([&] { return shown("restoreConfirmDialog") != nullptr; }));
    ASSERT_TRUE(click("restoreConfirmYes"));
    // The longer limit leaves time for the restore's work on the files before the dialog comes.
    ASSERT_TRUE(waitUntil([&] { return shown("restartDialog") != nullptr; }, 30000));
    EXPECT_EQ(shown<QLabel>("dialogTitle")->text(), QStringLiteral("بياناتك رجعت"));
    EXPECT_EQ(shown<QLabel>("restartDialogText")->text(), defaultRestartSuccessText());
    // While the restore holds the screen, every button is off and there is no way back.
    EXPECT_TRUE(screen->isBusy());
    EXPECT_TRUE(restoreInProgressProvider(*scope).get());
    // The screen lies under the dialog now, so its buttons are looked up on the screen itself and
    // not among what is on show.
    EXPECT_FALSE(screen->findChild<QPushButton*>(QStringLiteral("takeBackupButton"))->isEnabled());
    EXPECT_FALSE(
        screen->findChild<QPushButton*>(QStringLiteral("importBackupButton"))->isEnabled());
    QToolButton* back = screen->findChild<GradientAppBar*>()->backButton();
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(back->isEnabled());
    // A tap beside the dialog or Escape does not close it.
    QTest::keyClick(shown("restartDialog"), Qt::Key_Escape);
    runPostedEvents();
    EXPECT_NE(shown("restartDialog"), nullptr);
    // Its one button stands whole, with nothing to scroll.
    EXPECT_TRUE(routeButtonsStandWhole(window()));
    EXPECT_FALSE(routeScrolls(window()));
    saveScreenshot(*window(), QStringLiteral("backup_restart_dialog"));
    // Reaching the dialog must not end the program; that is left to its button.
    EXPECT_TRUE(exits->codes.empty());
    ASSERT_TRUE(click("restartDialogClose"));
    // The fake exit only notes the code, so the test goes on running and can read the restored
    // file below.
    EXPECT_EQ(exits->codes, std::vector<int>{0});
    // The live file is the backup's: the later customer is gone.
    const auto rows = BackupHome::dumpFile(folders.documentsFile(QStringLiteral("morvek.sqlite")));
    // at() throws when the table is absent, so a file without customers fails the test instead of
    // passing as one that lacks the name.
    EXPECT_FALSE(rows.at(QStringLiteral("customers"))
                     .join(QString())
                     .contains(QStringLiteral("زائر بعد النسخة")));
}

namespace {

// A file in the backup folder that the restore must refuse before it asks anything.
struct RefusedCase {
    const char* name;
    const char* fileName;
    // Writes the candidate at the path.
    void (*make)(const QString& path);
    // The sentence shown; empty: the refusal of a newer program's backup.
    const char* sentence;
};

// Bytes without any zip structure under a zip's name. A failed ASSERT in these helpers returns
// from the helper only and not from the test that called it, and it needs them to return void.
void garbageZip(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
}
// A sound zip that holds a photo but no database, so it can be opened and is refused for what it
// lacks.
void zipWithoutDatabase(const QString& path) {
    writeTestZip(path, {{QStringLiteral("صور/a.jpg"), QByteArray("photo")}});
}
// A readable SQLite file whose user_version is one above the schemaVersion this program knows,
// which makes it a newer program's data.
void newerProgramsDatabase(const QString& path) {
    const SqliteConnection db = SqliteConnection::open(path);
    const QByteArray sql = QStringLiteral(
                               "CREATE TABLE app_settings (key TEXT PRIMARY KEY, value TEXT); "
                               "PRAGMA user_version = %1;")
                               .arg(schemaVersion + 1)
                               .toUtf8();
    ASSERT_EQ(sqlite3_exec(db.handle(), sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
}

// Taking a backup moves nothing on the screen but by what changed: no card stands shrunk for a
// moment while its data is read again (the cards fell to their titles and the buttons below
// jumped about 240 px up and back).
TEST_F(BackupScreenTest, TakingABackupLeavesTheCardsStandingWhileTheyReload) {
    BackupScreen* screen = openScreen();
    // The contents must be in before the heights are measured. Heights of cards that are still
    // loading would be small, and a later shrink would go unseen against them.
    ASSERT_TRUE(waitUntil([&] {
        return shown("autoBackupChoice") && shown("backupFolderBox") && shown("driveSection");
    }));
    runPostedEvents();
    const QStringList cards{QStringLiteral("autoBackupCard"), QStringLiteral("driveSection"),
                            QStringLiteral("backupLocationCard")};
    // The cards are looked up by name on each call, so no pointer is kept across a reload.
    const auto heights = [&] {
        std::map<QString, int> out;
        for (const QString& name : cards) out[name] = screen->findChild<QWidget*>(name)->height();
        return out;
    };
    // What each card measures at rest, before the first backup; the lowest heights start from it.
    const std::map<QString, int> before = heights();
    // Every turn of the event loop while the backup is taken and the screen reads again.
    std::map<QString, int> lowest = before;
    QTimer everyTurn;
    // With an interval of 0 the timer fires each time the loop has worked off its events, so a
    // height that stands for one turn only is still caught. The lambda works on the local map, so
    // the timer is stopped before the results are read.
    everyTurn.setInterval(0);
    QObject::connect(&everyTurn, &QTimer::timeout, [&] {
        for (const auto& [name, height] : heights()) lowest[name] = std::min(lowest[name], height);
    });
    everyTurn.start();
    // A few backups: each reload is a new chance for a frame of the old sizes.
    for (int taken = 1; taken <= 3; ++taken) {
        ASSERT_TRUE(click("takeBackupButton"));
        // The button must be off right after the press. Otherwise the wait for it to come back
        // could be met at once by a backup that has not started.
        ASSERT_FALSE(shown<QPushButton>("takeBackupButton")->isEnabled()) << taken;
        // At least one row and not one for each backup taken, because a new backup may prune the
        // older ones.
        ASSERT_TRUE(waitUntil([&] { return list() && list()->rowCount() >= 1; }));
        ASSERT_TRUE(waitUntil([&] { return shown<QPushButton>("takeBackupButton")->isEnabled(); }));
        runPostedEvents();
    }
    everyTurn.stop();
    const std::map<QString, int> after = heights();
    // A card may settle at another height, so the smaller of the two resting heights is the floor.
    // With 200 before and 180 after, a lowest of 180 passes and one of 60 fails.
    for (const QString& name : cards)
        EXPECT_GE(lowest[name], std::min(before.at(name), after.at(name)))
            << name.toStdString() << ": " << before.at(name) << " then " << lowest[name] << " then "
            << after.at(name);
}

}  // namespace

TEST_F(BackupScreenTest, ARefusedCandidateShowsItsArabicSentenceAndChangesNothing) {
    const RefusedCase cases[] = {
        {"garbage", "نسخة_2024-06-10_10-00-00.zip", garbageZip,
         "ملف النسخة تالف — مش قادرين نفتحه"},
        {"noDatabase", "نسخة_2024-06-11_10-00-00.zip", zipWithoutDatabase,
         "الملف ده مش نسخة بيلومار — جوّاه مفيش بيانات التطبيق. اختار ملف اسمه بيبدأ بـ«نسخة» أو "
         "«تلقائية» أو «تسليم»."},
        {"newer", "old.sqlite", newerProgramsDatabase, ""},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The files are put in place before the screen opens, so that all three are rows of the
        // same list.
        const QString path = backupFolder() + QLatin1Char('/') + QString::fromUtf8(c.fileName);
        c.make(path);
        setModified(path, daysAgo(1));
    }
    openScreen();
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = documentsTree();
        const QString path = backupFolder() + QLatin1Char('/') + QString::fromUtf8(c.fileName);
        // Built again from the same time and size the file was given above, since rowOf compares
        // the subtitle made of them.
        const BackupFile b{path, daysAgo(1), QFileInfo(path).size()};
        ASSERT_TRUE(pressRestore(rowOf(b)));
        const QString sentence = *c.sentence ? QString::fromUtf8(c.sentence) : newerBackupRefusal();
        // The sentences differ from case to case, so a message still standing from the case before
        // does not satisfy this check.
        EXPECT_TRUE(snackSays(sentence)) << qPrintable(shownSnackText(window()));
        EXPECT_EQ(SnackBar::current(window())->background(), rgb(AppColor::errorRed));
        // The refusal comes from reading the candidate, ahead of the question: the user is not
        // asked to confirm a restore that cannot be done.
        EXPECT_EQ(shown("restoreConfirmDialog"), nullptr);
        // The next case needs the screen free again, as a press while it is busy would not count.
        EXPECT_TRUE(waitUntil([&] { return shown<QPushButton>("takeBackupButton")->isEnabled(); }));
        EXPECT_EQ(documentsTree(), before);
    }
    EXPECT_FALSE(restoreInProgressProvider(*scope).get());
}

TEST_F(BackupScreenTest, AnEmployeeWithoutTheBackupRightCanNeitherRestoreNorShare) {
    const BackupFile b = takeRealBackup(daysAgo(1));
    // The backup was made before the employee signs in, so it is there whatever rights the
    // employee has.
    signIn(UserRole::employee, allRightsBut({Permission::manageBackup}));
    openScreen();
    const auto before = documentsTree();
    ASSERT_TRUE(pressShare(rowOf(b)));
    EXPECT_TRUE(snackSays(QStringLiteral("النسخ الاحتياطي مش من صلاحياتك.")));
    EXPECT_TRUE(shares->sharedFiles.isEmpty());
    ASSERT_TRUE(pressRestore(rowOf(b)));
    // The question does open for an employee without the right. The refusal comes only after Yes,
    // when the restore itself is asked for.
    ASSERT_TRUE(waitUntil([&] { return shown("restoreConfirmDialog") != nullptr; }));
    ASSERT_TRUE(click("restoreConfirmYes"));
    EXPECT_TRUE(snackSays(QStringLiteral("النسخ الاحتياطي مش من صلاحياتك.")));
    runPostedEvents();
    EXPECT_EQ(shown("restartDialog"), nullptr);
    // The refusal must come before the restore takes hold of the program, so the flag is still
    // down and the documents are unchanged.
    EXPECT_FALSE(restoreInProgressProvider(*scope).get());
    EXPECT_EQ(documentsTree(), before);
}

TEST_F(BackupScreenTest,
       AnEmployeeWithoutTheBackupRightCanNeitherTakeABackupNorSetTheAutomaticOne) {
    takeRealBackup(daysAgo(1));
    signIn(UserRole::employee, allRightsBut({Permission::manageBackup}));
    openScreen();
    ASSERT_TRUE(waitUntil([&] { return shown("autoBackupChoice") != nullptr; }));
    const QString refusal = QStringLiteral("النسخ الاحتياطي مش من صلاحياتك.");
    // Both are read before any press, to compare with at the end: the files in the documents
    // folder and the stored interval.
    const auto before = documentsTree();
    const QString stored =
        awaitFuture(loadSettingsMap(scope->database())).value(QStringLiteral("auto_backup"));
    for (const char* button : {"takeBackupButton", "takeAndShareButton"}) {
        SCOPED_TRACE(button);
        // Both buttons bring the same sentence, so the press must produce a new message. Looking
        // at the text alone would accept the one left by the first button.
        EXPECT_TRUE(pressShowsNewSnack(refusal, [&] { ASSERT_TRUE(click(button)); }));
        EXPECT_EQ(SnackBar::current(window())->background(), rgb(AppColor::errorRed));
        EXPECT_TRUE(waitUntil([&] { return shown<QPushButton>(button)->isEnabled(); }));
    }
    EXPECT_TRUE(shares->sharedFiles.isEmpty());
    ChoiceTile* off = nullptr;
    // All the tiles share one object name, so the one for switching off is found by its label. The
    // cast relies on that name being given to ChoiceTile widgets only.
    for (QWidget* w :
         shown("autoBackupChoice")->findChildren<QWidget*>(QStringLiteral("choiceTile")))
        if (static_cast<ChoiceTile*>(w)->label() == QStringLiteral("مقفول"))
            off = static_cast<ChoiceTile*>(w);
    ASSERT_NE(off, nullptr);
    EXPECT_TRUE(pressShowsNewSnack(refusal, [&] { QTest::mouseClick(off, Qt::LeftButton); }));
    runPostedEvents();
    // Read from the database and not from the screen, as a tile could look unchanged while the
    // setting had been written.
    EXPECT_EQ(awaitFuture(loadSettingsMap(scope->database())).value(QStringLiteral("auto_backup")),
              stored);
    EXPECT_EQ(shown("autoBackupOffWarning"), nullptr);
    EXPECT_EQ(documentsTree(), before);
}

TEST_F(BackupScreenTest, ImportRefusesAnotherKindOfFileAndCopiesABackupBesideOneOfTheSameName) {
    const BackupFile existing = takeRealBackup(daysAgo(4));
    const QString name = QFileInfo(existing.file).fileName();
    // The chosen file lies outside the backup folder, under the name of the one inside.
    const QString outside = folders.root() + QStringLiteral("/in/") + name;
    QDir().mkpath(folders.root() + QStringLiteral("/in"));
    ASSERT_TRUE(QFile::copy(existing.file, outside));
    const QString notes = folders.root() + QStringLiteral("/in/backup.txt");
    // Opening for writing creates an empty file, and the temporary QFile closes it at the end of
    // the statement.
    QFile(notes).open(QIODevice::WriteOnly);
    openScreen();

    picker->answers = {notes};
    ASSERT_TRUE(click("importBackupButton"));
    EXPECT_TRUE(snackSays(QStringLiteral("الملف ده مش نسخة بيلومار — النسخة بتكون ملف .zip")));

    // Now the chooser itself fails, which is told with another prefix than a wrong choice.
    picker->throws = true;
    ASSERT_TRUE(click("importBackupButton"));
    EXPECT_TRUE(
        shownSnackText(window()).startsWith(QStringLiteral("مقدرناش نفتح اختيار الملفات: ")));
    picker->throws = false;

    // The bytes of the backup already in the folder, to show later that the import neither
    // overwrote it nor changed the copy.
    const QByteArray kept = fileBytes(existing.file);
    picker->answers = {outside};
    ASSERT_TRUE(click("importBackupButton"));
    // The copy's preview leads to the confirmation.
    ASSERT_TRUE(waitUntil([&] { return shown("restoreConfirmDialog") != nullptr; }));
    ASSERT_TRUE(click("restoreConfirmNo"));
    // The copy beside it carries a name the list knows: listed, counted by the banner, pruned.
    const QString copy = numberedBackupName(name, 2);
    QStringList inFolder = QDir(backupFolder()).entryList(QDir::Files);
    inFolder.sort();
    QStringList expected{name, copy};
    expected.sort();
    // Comparing the whole folder also shows that the copying left no other file behind, and that
    // the refused text file did not get in.
    EXPECT_EQ(inFolder, expected);
    EXPECT_TRUE(isRecognisedBackupName(copy));
    EXPECT_EQ(fileBytes(backupFolder() + u'/' + copy), kept);
    EXPECT_EQ(fileBytes(existing.file), kept);
    // One pick for each of the three presses: the refused file, the chooser that failed and the
    // import.
    EXPECT_EQ(picker->picks, 3);
    EXPECT_EQ(listBackups().size(), 2u);
    const QString banner = backupStatusBanner(listBackups(), now()).text;
    EXPECT_TRUE(banner.endsWith(QStringLiteral(" • عندك 2 نسخة محفوظة"))) << qPrintable(banner);
    // A new backup prunes the older ones, and the imported copy must go with them. Under a name
    // the program did not know it would stay for good.
    awaitTask(createBackup());
    EXPECT_FALSE(QFileInfo::exists(backupFolder() + u'/' + copy));
}

// The live database is no backup: the chooser is told not to offer it (nor its companions), and
// naming it all the same is refused before anything is copied.
TEST_F(BackupScreenTest, TheLiveDatabaseIsNeitherOfferedNorTakenAsABackup) {
    const QString live = folders.documentsFile(QStringLiteral("morvek.sqlite"));
    openScreen();
    const auto before = documentsTree();
    picker->answers = {live};
    ASSERT_TRUE(click("importBackupButton"));
    EXPECT_TRUE(snackSays(liveFileChosenSentence()));
    // The fake chooser notes the paths it was told to leave out, one list for each time it was
    // opened.
    ASSERT_EQ(picker->notOffers.size(), 1u);
    const QStringList notOffered = picker->notOffers.front();
    // Beside the file itself stand SQLite's rollback journal, write-ahead log and shared memory
    // file, which are of no use as a backup on their own.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        EXPECT_TRUE(notOffered.contains(live + QString::fromLatin1(suffix))) << suffix;
    EXPECT_EQ(shown("restoreConfirmDialog"), nullptr);
    EXPECT_EQ(documentsTree(), before);
}

// An imported backup keeps the time it was made, whatever day it arrived: by its name when that
// says it, else by the chosen file's time; a name the list would not know is replaced by one it
// knows, made of that time.
TEST_F(BackupScreenTest, AnImportedBackupIsDatedByItsOwnTime) {
    // The one real backup that the three chosen files are copied from, so they differ in name and
    // time but not in content.
    const BackupFile made = takeRealBackup(now());
    // Times with set seconds, because a backup's name carries them and the expected names are made
    // from these values.
    const QDateTime tenDaysAgo = QDateTime(daysAgo(10).date(), QTime(9, 5, 3));
    const QDateTime sixteenDaysAgo = QDateTime(daysAgo(16).date(), QTime(18, 30, 0));
    struct ImportCase {
        const char* what;
        QString chosenName;
        // The modification time the chosen file is given before the import.
        QDateTime fileTime;
        // The time the program must take as the backup's own: shown in the question and set on the
        // stored copy.
        QDateTime own;
        QString storedAs;
    };
    // A name made on a computer whose clock ran years ahead.
    const QDateTime ahead = QDateTime(QDate(2030, 1, 1), QTime(8, 0));
    // The first case has a usable time in its name, which wins over the file's time of today. The
    // second has none, so the file's time of 16 days ago counts and also makes the new name. In
    // the third both lie in the future, so now is used, while the name is kept as it came.
    const ImportCase cases[] = {
        {"named by its time, arrived today", backupZipName(backupkind::automatic, tenDaysAgo),
         now(), tenDaysAgo, backupZipName(backupkind::automatic, tenDaysAgo)},
        {"renamed, with the time it was made", QStringLiteral("backup.zip"), sixteenDaysAgo,
         sixteenDaysAgo, backupZipName(backupkind::manual, sixteenDaysAgo)},
        {"named by a time to come: dated when it arrived", backupZipName(backupkind::manual, ahead),
         ahead, now(), backupZipName(backupkind::manual, ahead)},
    };
    QDir().mkpath(folders.root() + QStringLiteral("/in"));
    openScreen();
    for (const ImportCase& c : cases) {
        SCOPED_TRACE(c.what);
        const QString outside = folders.root() + QStringLiteral("/in/") + c.chosenName;
        ASSERT_TRUE(QFile::copy(made.file, outside));
        // Set after the copying, since the new file would otherwise carry the time of the copy.
        setModified(outside, c.fileTime);
        picker->answers = {outside};
        ASSERT_TRUE(click("importBackupButton"));
        ASSERT_TRUE(waitUntil([&] { return shown("restoreConfirmDialog") != nullptr; }));
        EXPECT_EQ(shown<QLabel>("restoreConfirmText")->text(),
                  QStringLiteral(
                      "كل البيانات اللي عندك دلوقتي هتتشال، وهيرجع مكانها اللي كان موجود يوم ") +
                      formatDateArabic(c.own) + QLatin1Char('.'));
        // Saying No gives up the restore but keeps the imported file, which is looked for in the
        // folder next.
        ASSERT_TRUE(click("restoreConfirmNo"));
        ASSERT_TRUE(waitUntil([&] { return shown("restoreConfirmDialog") == nullptr; }));
        const QFileInfo stored(backupFolder() + u'/' + c.storedAs);
        ASSERT_TRUE(stored.isFile()) << qPrintable(QDir(backupFolder()).entryList().join(u' '));
        // Compared in whole seconds, as file systems differ in how finely they store a time.
        EXPECT_EQ(stored.lastModified().toSecsSinceEpoch(), c.own.toSecsSinceEpoch());
    }
    // The first backup and the three imports. An import adds to the folder and prunes nothing.
    EXPECT_EQ(listBackups().size(), 4u);
    // The banner and the days without a backup read the one named ahead as one of today.
    EXPECT_EQ(backupStatusBanner(listBackups(), now()).text,
              QStringLiteral("آخر نسخة: ") + relativeDayText(now(), now()) + QStringLiteral(" — ") +
                  formatDateArabic(now()) + QStringLiteral(" • عندك 4 نسخة محفوظة"));
    // Eight days from now the newest backup must be eight days old. If the one named 2030 counted
    // by its name, it would still lie ahead.
    EXPECT_EQ(daysSinceNewestRegularBackup(now().addDays(8)), 8);
    // Pruned as a backup of today: a backup taken later keeps none of the imported ones.
    clock->advanceSeconds(60);
    const BackupFile later = awaitTask(createBackup());
    std::vector<QString> left;
    for (const BackupFile& b : listBackups()) left.push_back(b.file);
    // All four older ones are gone, the one named 2030 among them: taken by its name it would have
    // been the newest and stayed.
    EXPECT_EQ(left, std::vector<QString>{later.file});
}

// A chosen file whose copy the preview refuses leaves nothing behind: no copy in the backup
// folder, durably (the folder synced once it went), and the list and the banner as they were.
TEST_F(BackupScreenTest, ARefusedImportLeavesNothingInTheBackupFolder) {
    takeRealBackup(daysAgo(2));
    const QString notOurs = folders.root() + QStringLiteral("/notours.sqlite");
    {
        // The enclosing block ends the connection's life before the file's bytes are read for the
        // case below.
        const SqliteConnection db = SqliteConnection::open(notOurs);
        ASSERT_EQ(
            sqlite3_exec(db.handle(), "CREATE TABLE notes (text TEXT);", nullptr, nullptr, nullptr),
            SQLITE_OK);
    }
    const QString noDatabase = folders.root() + QStringLiteral("/nodata.zip");
    writeTestZip(noDatabase, {{QStringLiteral("صور/a.jpg"), QByteArrayLiteral("a")}});
    // Four ways for a chosen file to be no backup, with the sentence for each. The first two hold
    // the same bytes, once under an unknown name and once under a backup's name, and must be
    // refused alike.
    const struct {
        const char* what;
        QString chosen;
        QString sentence;
    } cases[] = {
        {"not a zip, under a name the list would not know",
         outsideFile(QStringLiteral("backup.zip"), QByteArray(2048, 'z')),
         QStringLiteral("ملف النسخة تالف — مش قادرين نفتحه")},
        {"not a zip, under a backup's name",
         outsideFile(QStringLiteral("نسخة_2024-06-01_10-00-00.zip"), QByteArray(2048, 'z')),
         QStringLiteral("ملف النسخة تالف — مش قادرين نفتحه")},
        {"a zip without the data",
         outsideFile(QStringLiteral("نسخة_2024-06-02_10-00-00.zip"), fileBytes(noDatabase)),
         noDatabaseEntrySentence()},
        {"a database of another program",
         outsideFile(QStringLiteral("data.sqlite"), fileBytes(notOurs)),
         QStringLiteral("الملف ده مش نسخة بيلومار")},
    };
    BackupScreen* screen = openScreen();
    ASSERT_TRUE(waitUntil([&] { return bannerTone() >= 0; }));
    const QString banner = bannerText();
    // The texts of the rows as they stand before any import. Without a list the result is empty,
    // and the size check after it then stops the test before rows.front() is used.
    const QStringList rows = [&] {
        QStringList texts;
        for (int i = 0; list() && i < list()->rowCount(); ++i)
            texts << list()->textsOf(i).join(u'|');
        return texts;
    }();
    ASSERT_EQ(rows.size(), 1);
    // Hidden files are included, so that a temporary file under a hidden name would be noticed
    // too.
    const QStringList before = QDir(backupFolder()).entryList(QDir::Files | QDir::Hidden);
    const std::vector<BackupFile> listed = listBackups();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Guards the listing below, because the observer runs on whichever thread syncs the
        // folder.
        std::mutex seenMutex;
        // Stays empty when the backup folder is not synced at all, which is told apart from a sync
        // that saw the wrong files.
        std::optional<QStringList> atLastSync;
        setSyncObserverForTesting([&](const QString& path) {
            // Files are synced as well as folders; only a sync of the backup folder itself matters
            // here.
            if (QFileInfo(path).absoluteFilePath() != QFileInfo(backupFolder()).absoluteFilePath())
                return;
            std::lock_guard lock(seenMutex);
            // Each sync overwrites the one before, so the last listing remains. If the copy were
            // removed without another sync, that listing would still hold it and differ from the
            // state before.
            atLastSync = QDir(backupFolder()).entryList(QDir::Files | QDir::Hidden);
        });
        picker->answers = {c.chosen};
        ASSERT_TRUE(click("importBackupButton"));
        EXPECT_TRUE(snackSays(c.sentence)) << qPrintable(shownSnackText(window()));
        ASSERT_TRUE(waitUntil([&] { return !screen->isBusy(); }));
        // The observer refers to locals of this turn of the loop, so it is taken away before they
        // go, and only once the screen is idle and its syncs are done.
        setSyncObserverForTesting({});
        EXPECT_EQ(shown("restoreConfirmDialog"), nullptr);
        EXPECT_EQ(QDir(backupFolder()).entryList(QDir::Files | QDir::Hidden), before);
        ASSERT_TRUE(atLastSync.has_value()) << "the folder was not synced";
        EXPECT_EQ(*atLastSync, before) << "the folder was last synced with the copy in it";
        EXPECT_EQ(listBackups(), listed);
        runPostedEvents();
        // The screen may be reading the folder again, so the list is waited for before its row is
        // compared.
        EXPECT_TRUE(waitUntil([&] { return list() && list()->rowCount() == 1; }));
        EXPECT_EQ(list()->textsOf(0).join(u'|'), rows.front());
        EXPECT_EQ(bannerText(), banner);
    }
}

// A chosen file that cannot be read is told by its cause, never as a missing photo or a full
// disk, and nothing is left in the backup folder.
TEST_F(BackupScreenTest, ImportingAFileThatCannotBeReadSaysWhy) {
    // A folder whose name ends in .zip: it passes for a backup by name and exists, but cannot be
    // read as a file.
    QDir().mkpath(folders.root() + QStringLiteral("/in/folder.zip"));
    openScreen();
    const QStringList before = QDir(backupFolder()).entryList(QDir::Files);
    const struct {
        QString chosen;
        QString expected;
    } cases[] = {
        {folders.root() + QStringLiteral("/in/gone.zip"), notFoundSentence()},
        {folders.root() + QStringLiteral("/in/folder.zip"), unreadableFileSentence()},
    };
    for (const auto& c : cases) {
        picker->answers = {c.chosen};
        ASSERT_TRUE(click("importBackupButton"));
        // The prefix is common to both cases, so it is the sentence after it that tells the causes
        // apart.
        EXPECT_TRUE(snackSays(QStringLiteral("مقدرناش نقرا الملف: ") + c.expected))
            << qPrintable(shownSnackText(window()));
        EXPECT_EQ(QDir(backupFolder()).entryList(QDir::Files), before);
    }
}

TEST_F(BackupScreenTest, TheIntervalChoiceSavesTheSettingAndWarnsWhileOff) {
    BackupScreen* screen = openScreen();
    ASSERT_TRUE(waitUntil([&] { return shown("autoBackupChoice") != nullptr; }));
    EXPECT_EQ(shown("autoBackupOffWarning"), nullptr);
    ChoiceTile* off = nullptr;
    for (QWidget* w :
         shown("autoBackupChoice")->findChildren<QWidget*>(QStringLiteral("choiceTile")))
        if (static_cast<ChoiceTile*>(w)->label() == QStringLiteral("مقفول"))
            off = static_cast<ChoiceTile*>(w);
    ASSERT_NE(off, nullptr);
    QTest::mouseClick(off, Qt::LeftButton);
    // The database is asked until the value arrives, since the click returns before the setting is
    // written.
    ASSERT_TRUE(waitUntil([&] {
        return awaitFuture(loadSettingsMap(scope->database()))
                   .value(QStringLiteral("auto_backup")) == QStringLiteral("off");
    }));
    // The warning follows the saved setting, so it is waited for separately after the value is
    // stored.
    ASSERT_TRUE(waitUntil([&] { return shown("autoBackupOffWarning") != nullptr; }));
    (void)screen;
}

TEST_F(BackupScreenTest, TheFolderPathIsShownAndCopied) {
    openScreen();
    ASSERT_TRUE(waitUntil([&] { return shown("copyBackupFolderPath") != nullptr; }));
    // The path on show must be the very folder the program writes to, and the copied text the
    // same, with nothing added.
    EXPECT_EQ(shown<QLabel>("backupFolderPath")->text(), backupFolder());
    ASSERT_TRUE(click("copyBackupFolderPath"));
    EXPECT_EQ(clipboard->text(), backupFolder());
    EXPECT_TRUE(snackSays(QStringLiteral("المسار اتنسخ")));
}

TEST_F(BackupScreenTest, ARestoreThatFailsEndsInTheRestartDialogSayingNothingChanged) {
    const BackupFile b = takeRealBackup(daysAgo(2));
    openScreen();
    ASSERT_TRUE(pressRestore(rowOf(b)));
    ASSERT_TRUE(waitUntil([&] { return shown("restoreConfirmDialog") != nullptr; }));
    // The backup goes while the question is open.
    ASSERT_TRUE(QFile::remove(b.file));
    const QString livePath = folders.documentsFile(QStringLiteral("morvek.sqlite"));
    // Read just before Yes, so that it is the state the failed restore has to leave behind.
    const auto rows = BackupHome::dumpFile(livePath);
    ASSERT_TRUE(click("restoreConfirmYes"));
    ASSERT_TRUE(waitUntil([&] { return shown("restartDialog") != nullptr; }, 30000));
    EXPECT_EQ(shown<QLabel>("dialogTitle")->text(), QStringLiteral("الاستعادة متمتش"));
    const QString text = shown<QLabel>("restartDialogText")->text();
    // The text starts with the cause, which is not fixed here, and ends with the assurance that
    // nothing changed.
    EXPECT_TRUE(text.endsWith(
        QStringLiteral("\n\nبياناتك زي ما هي ومفيش حاجة اتغيرت. اقفل البرنامج وافتحه وجرّب تاني.")))
        << qPrintable(text);
    // An empty cause would leave the two line breaks at the start, so this shows that a reason is
    // really given.
    EXPECT_FALSE(text.startsWith(QStringLiteral("\n")));
    EXPECT_EQ(BackupHome::dumpFile(livePath), rows);
    ASSERT_TRUE(click("restartDialogClose"));
    // The program has to be started again after a failure too, and it ends with 0 as it does after
    // a success.
    EXPECT_EQ(exits->codes, std::vector<int>{0});
}
