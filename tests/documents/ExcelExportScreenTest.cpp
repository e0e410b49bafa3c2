/*
 * Drives the workbook export screen in a window: who may see it, what it shows while it works, how
 * it ends after success, failure or a dismissed lock, and what memory it takes on a large shop.
 * The usual path is to sign a user in, open the screen through a navigator, wait for the export
 * row and tap it, then watch widgets found by object name. The export goes on after the tap
 * returns, so the tests poll with waitUntil before they look at the message and the file.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QSemaphore>
#include <cstdlib>

#include "documents/ExcelExport.h"
#include "documents/ReportFiles.h"
#include "documents/ui/ExcelExportScreen.h"
#include "kit/ModalRoute.h"
#include "kit/Navigator.h"
#include "kit/RouteOpeners.h"
#include "kit/SharedControls.h"
#include "kit/SnackBar.h"
#include "kit/Theme.h"
#include "platform/ShareSheet.h"
#include "security/CurrentUser.h"
#include "security/PinLockout.h"
#include "security/ui/ProfitAccess.h"
#include "shell/AppScope.h"
#include "testkit/AwaitFuture.h"
#include "testkit/FakeDelivery.h"
#include "testkit/Fakes.h"
#include "testkit/ScopeFixture.h"
#include "testkit/ScopeSettings.h"
#include "testkit/Screenshot.h"
#include "testkit/StallWatch.h"
#include "testkit/UiHost.h"
#include "testkit/UserRows.h"
#include "testkit/Wait.h"
#include "testkit/Widgets.h"
#include "testkit/WorkbookReader.h"

namespace {

// Joins the bits with or, so a repeated permission changes nothing and an empty list gives 0.
std::int64_t permissionMask(std::initializer_list<Permission> permissions) {
    std::int64_t mask = 0;
    for (Permission p : permissions) mask |= permissionBit(p);
    return mask;
}

class ExcelExportScreenTest : public ScopeFixture {
  protected:
    void SetUp() override { Platform::setClock(clock); }
    // The order matters: the window goes first because its screen was opened on the scope, then
    // the scope itself, then the events left behind are run before the base fixture cleans up.
    void TearDown() override {
        host.reset();
        scope.reset();
        runPostedEvents();
        ScopeFixture::TearDown();
    }

    // Goes through the database so that the provider gets a user with a stored row. The counter
    // gives each user a name of its own, and a test may call this again while the screen is open
    // to change the user.
    void signIn(UserRole role, std::int64_t permissions, const QString& pin = QString()) {
        const std::int64_t id = insertUserRow(
            scope->database(), QStringLiteral("مستخدم %1").arg(++users), role, pin, permissions);
        const auto row = awaitFuture(findUserById(scope->database(), id));
        ASSERT_TRUE(row.has_value());
        currentUserProvider(*scope).setValue(SignedInUser{*row});
    }

    ExcelExportScreen* open() {
        host.emplace();
        navigator = fillWithNavigator(host->window.get());
        // A plain page goes underneath, so the export screen is opened on top of another page.
        navigator->push(new QWidget());
        openExcelExport(*scope, navigator);
        auto* screen = dynamic_cast<ExcelExportScreen*>(navigator->topPage());
        EXPECT_NE(screen, nullptr);
        return screen;
    }
    template <class W = QWidget>
    W* shown(const char* name) {
        return findShown<W>(host->window.get(), name);
    }
    // Empty while no message is up, so a poll can call it before the first message appears.
    QString snackText() {
        SnackBar* snack = SnackBar::current(host->window.get());
        return snack ? snack->text() : QString();
    }
    void tapExport() {
        auto* row = shown<TapSurface>("excelExportRow");
        ASSERT_NE(row, nullptr);
        row->tap();
    }
    QString reportsFolder() const { return folders.documentsFile(reportsFolderName()); }
    // The day in the name is the fixed clock's, 14 March 2026.
    QString dayFile() const {
        return reportsFolder() + QStringLiteral("/بيانات-بيلومار-2026-03-14.xlsx");
    }

    std::shared_ptr<FakeClock> clock =
        std::make_shared<FakeClock>(QDateTime(QDate(2026, 3, 14), QTime(10, 0)));
    DeliveryFakes fakes;
    std::optional<UiHost> host;
    Navigator* navigator = nullptr;
    int users = 0;
};

TEST_F(ExcelExportScreenTest, WithoutViewProfitTheScreenIsLockedUntilAUserWhoMaySeeIt) {
    // Settings rights alone: the workbook holds the cost prices.
    signIn(UserRole::employee, permissionMask({Permission::manageSettings}));
    open();
    ASSERT_TRUE(waitUntil([this] { return shown("excelExportLocked") != nullptr; }));
    EXPECT_EQ(shown("excelExportRow"), nullptr);
    bool refusalShown = false;
    for (QLabel* label : host->window->findChildren<QLabel*>())
        refusalShown =
            refusalShown || (label->isVisible() && label->text() == profitRightRefusal());
    EXPECT_TRUE(refusalShown);
    saveScreenshot(*host->window, QStringLiteral("excel-export-locked"));

    // A second user signs in while the same screen stays open; the row must replace the lock
    // without opening the screen again.
    signIn(UserRole::employee,
           permissionMask({Permission::manageSettings, Permission::viewProfit}));
    ASSERT_TRUE(waitUntil([this] { return shown("excelExportRow") != nullptr; }));
    EXPECT_EQ(shown("excelExportLocked"), nullptr);
}

TEST_F(ExcelExportScreenTest, TheExportShowsItsProgressThenTheFileIsThereAndShown) {
    // A manager with no permission bits at all still gets the export row.
    signIn(UserRole::manager, 0);
    ExcelExportScreen* screen = open();
    ASSERT_TRUE(waitUntil([this] { return shown("excelExportRow") != nullptr; }));
    saveScreenshot(*host->window, QStringLiteral("excel-export"));

    // The database worker is held, so the read waits and the progress stays on screen.
    auto gate = std::make_shared<QSemaphore>(0);
    // The worker blocks on a semaphore that starts with no permits, until the test releases one.
    // The lambda holds its own copy of the shared pointer, which keeps the semaphore alive for the
    // worker.
    auto holding = scope->database().run([gate](Db&) {
        gate->acquire();
        return 0;
    });
    tapExport();
    ASSERT_TRUE(waitUntil([this] { return shown("excelExportProgress") != nullptr; }));
    EXPECT_TRUE(screen->isBusy());
    EXPECT_EQ(shown<QLabel>("excelExportProgressText")->text(), QStringLiteral("بنقرا البيانات…"));
    EXPECT_NE(shown("excelExportRing"), nullptr);
    EXPECT_FALSE(shown("excelExportRow")->isEnabled());
    saveScreenshot(*host->window, QStringLiteral("excel-export-progress"));
    // A second tap while it runs starts nothing.
    tapExport();
    gate->release();

    ASSERT_TRUE(waitUntil([&] { return !screen->isBusy(); }, 60000));
    EXPECT_EQ(snackText(), QStringLiteral("اتصدّر ملف Excel والمجلد اتفتح — ابعته للمحاسب براحتك."));
    EXPECT_EQ(SnackBar::current(host->window.get())->duration(), SnackDuration::reportSaved);
    // One path only: the second tap, made while the first export ran, did not lead to another file
    // being shown.
    EXPECT_EQ(fakes.revealer->revealed, QStringList{dayFile()});
    EXPECT_EQ(readWorkbookCells(dayFile())["sheets"].size(), 5u);
    EXPECT_EQ(shown("excelExportProgress"), nullptr);
    EXPECT_EQ(shown("excelExportRing"), nullptr);
    EXPECT_TRUE(shown("excelExportRow")->isEnabled());
    runPostedEvents();
    saveScreenshot(*host->window, QStringLiteral("excel-export-done"));
}

TEST_F(ExcelExportScreenTest, AFailureShowsItsSentenceAndTheTileWorksAgain) {
    signIn(UserRole::manager, 0);
    ExcelExportScreen* screen = open();
    ASSERT_TRUE(waitUntil([this] { return shown("excelExportRow") != nullptr; }));
    // A plain file where the reports folder should be: the folder cannot be made.
    {
        // An empty file is enough: what matters is that the path is taken by something that is not
        // a folder, which gives the not_a_directory error expected below.
        QFile blocker(reportsFolder());
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    tapExport();
    ASSERT_TRUE(
        waitUntil([&] { return snackText().startsWith(QStringLiteral("التصدير فشل: ")); }, 60000));
    EXPECT_EQ(snackText(),
              QStringLiteral("التصدير فشل: ") +
                  saveFailureSentence(std::make_error_code(std::errc::not_a_directory)));
    EXPECT_EQ(SnackBar::current(host->window.get())->background(),
              QColor::fromRgb(AppColor::errorRed));
    EXPECT_FALSE(screen->isBusy());
    EXPECT_EQ(shown("excelExportProgress"), nullptr);
    EXPECT_TRUE(shown("excelExportRow")->isEnabled());
    EXPECT_TRUE(fakes.revealer->revealed.isEmpty());
}

TEST_F(ExcelExportScreenTest, TheProfitLockIsAskedAtThePressAndADismissedSheetExportsNothing) {
    signIn(UserRole::manager, 0, QStringLiteral("2468"));
    storeSettingAndRaise(*scope, QStringLiteral("profit_lock"), QStringLiteral("true"));
    ExcelExportScreen* screen = open();
    ASSERT_TRUE(waitUntil([this] { return shown("excelExportRow") != nullptr; }));
    tapExport();
    ModalRoute* sheet = nullptr;
    // The assignment inside the condition is meant: it keeps the sheet that ended the wait, and a
    // null result goes on waiting.
    ASSERT_TRUE(waitUntil([&] { return (sheet = ModalRoute::topOf(host->window.get())); }));
    // Closing with no value plays the user dismissing the sheet, so the export must end without a
    // file.
    sheet->close(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return !screen->isBusy(); }));
    runPostedEvents();
    EXPECT_EQ(shown("excelExportProgress"), nullptr);
    EXPECT_FALSE(QFile::exists(dayFile()));
}

// Kilobytes of a line of Linux's /proc/self/status ("VmRSS", "VmHWM"); 0 elsewhere.
std::int64_t processStatusKb(const char* name) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    // The colon keeps a name from matching a longer one. From a line such as "VmRSS:   12345 kB"
    // the prefix is cut, the spaces are trimmed, and the first word is read as 12345.
    const QByteArray prefix = QByteArray(name) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ')[0].toLongLong();
    return 0;
}

// The process's peak resident memory is counted again from now on (Linux; elsewhere nothing).
void restartPeakMemory() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly)) refs.write("5");
}

// The generated ten-year shop (bench/, PELLOMAR_BENCH_DB names its file): its workbook from the
// screen, with the memory it took above what the program held before; then opened with openpyxl.
// Its time and the longest turn the UI thread did not take are printed, not compared (bench/'s
// pellomar_walk times the workbook).
TEST_F(ExcelExportScreenTest, GeneratedShopWorkbookIsWrittenWithoutHoldingTheWindow) {
    const QByteArray shop = qgetenv("PELLOMAR_BENCH_DB");
    if (shop.isEmpty()) GTEST_SKIP() << "PELLOMAR_BENCH_DB is not set";
    // The scope must let go of the database before its files are replaced. The side files go as
    // well, since SQLite could otherwise take a journal of the old database for one of the new,
    // and QFile::copy refuses to write over a file that exists.
    scope.reset();
    const QString live = folders.documentsFile(QStringLiteral("morvek.sqlite"));
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(live + QLatin1String(suffix));
    ASSERT_TRUE(QFile::copy(QString::fromLocal8Bit(shop), live));
    scope = std::make_unique<AppScope>();
    signIn(UserRole::manager, 0);
    ExcelExportScreen* screen = open();
    ASSERT_TRUE(waitUntil([this] { return shown("excelExportRow") != nullptr; }));

    runPostedEvents();
    // The peak is restarted before the resting size is read, so the difference taken later covers
    // the export and not the setup.
    restartPeakMemory();
    const std::int64_t restingKb = processStatusKb("VmRSS");
    StallWatch watch;
    QElapsedTimer timer;
    timer.start();
    std::int64_t shownRows = 0;
    qint64 rowsInMs = -1;  // when every row was in and the file was being packed
    tapExport();
    // The condition also samples: each poll reads the label and the bar until the screen is no
    // longer busy. rowsInMs takes the first time the closing text is seen and stays -1 if no poll
    // catches it; shownRows keeps the highest value seen, since the bar may be gone by the end.
    ASSERT_TRUE(waitUntil(
        [&] {
            auto* text = shown<QLabel>("excelExportProgressText");
            if (text && rowsInMs < 0 && text->text() == QStringLiteral("بنقفل الملف…"))
                rowsInMs = timer.elapsed();
            if (auto* bar = shown<QProgressBar>("excelExportProgressBar")) {
                shownRows = std::max<std::int64_t>(shownRows, bar->value());
            }
            return !screen->isBusy();
        },
        120000));
    const qint64 elapsed = timer.elapsed();
    const qint64 stall = watch.longestMs();
    const std::int64_t aboveKb = processStatusKb("VmHWM") - restingKb;
    std::printf(
        "excel export of the shop: %lld ms (every row in after %lld ms), longest UI "
        "stall %lld ms, bar reached %lld/1000, peak memory %lld MB above the %lld MB before\n",
        static_cast<long long>(elapsed), static_cast<long long>(rowsInMs),
        static_cast<long long>(stall), static_cast<long long>(shownRows),
        static_cast<long long>(aboveKb / 1024), static_cast<long long>(restingKb / 1024));
    // 60 x 1024 kB is 60 MB. Where /proc is absent both readings are 0, and so is the difference.
    EXPECT_LT(aboveKb, 60 * 1024);
    EXPECT_EQ(snackText(), QStringLiteral("اتصدّر ملف Excel والمجلد اتفتح — ابعته للمحاسب براحتك."));
    EXPECT_GT(shownRows, 0);

    // Every sheet right to left, its header row whole, a row per table row under it.
    const nlohmann::json book = readWorkbookHeads(dayFile());
    ASSERT_EQ(book["sheets"].size(), 5u);
    // Column counts and table names both follow the order of the sheets in the workbook, so the
    // two arrays must be changed together.
    const std::size_t columns[] = {9, 13, 13, 8, 4};
    const char* tables[] = {"customers", "contracts", "installment_rows", "payments", "expenses"};
    for (std::size_t s = 0; s < 5; ++s) {
        const nlohmann::json& sheet = book["sheets"][s];
        SCOPED_TRACE(tables[s]);
        const QString count = QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(tables[s]);
        const std::int64_t stored =
            run([count](Db& db) { return std::get<std::int64_t>(db.queryOne(count)->at(0)); });
        EXPECT_TRUE(sheet["rtl"].get<bool>());
        ASSERT_EQ(sheet["header"].size(), columns[s]);
        for (const nlohmann::json& head : sheet["header"]) EXPECT_TRUE(head.is_string());
        // The sheet's row count includes the header, so an empty table gives 1 row.
        EXPECT_EQ(sheet["rows"].get<std::int64_t>(), stored + 1);
    }
}

}  // namespace
