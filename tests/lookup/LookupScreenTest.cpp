/*
 * Drives the contract lookup screen and its result views against a fake server, clock, clipboard
 * and share sheet, and checks the texts, saved codes and pictures that come out. The fixture
 * points the lookup service at the fake server and hosts a navigator; a test that needs an answer
 * publishes a record or queues a reply before it enters the code. A lookup can end from a cached
 * copy while a refresh still runs, so waiting for the screen and waiting for both are separate
 * steps. Late and upcoming days are counted from the fake clock, so the record's dates, the clock
 * and the expected texts must change together.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <nlohmann/json.hpp>

#include "documents/ui/ShareImageButton.h"
#include "kit/Navigator.h"
#include "kit/SharedViews.h"
#include "lookup/LookupContract.h"
#include "lookup/LookupCrypto.h"
#include "lookup/LookupService.h"
#include "lookup/ui/LookupResultsView.h"
#include "lookup/ui/LookupScreen.h"
#include "security/SettingsProvider.h"
#include "security/SettingsStore.h"
#include "shell/MoneyText.h"
#include "testkit/AwaitFuture.h"
#include "testkit/AwaitTask.h"
#include "testkit/FakeDelivery.h"
#include "testkit/FakeLookupServer.h"
#include "testkit/Fakes.h"
#include "testkit/PublishedLookups.h"
#include "testkit/ScopeFixture.h"
#include "testkit/Screenshot.h"
#include "testkit/UiHost.h"
#include "testkit/Wait.h"
#include "testkit/Widgets.h"

namespace {

const QString screenCode = QStringLiteral("ZR-MN4P-QRS-TUV");

// Midnight of the given day, so the distance between two such dates is a whole number of days.
QDateTime on(int y, int m, int d) {
    return QDateTime(QDate(y, m, d), QTime(0, 0));
}

// A contract of five months of 1,000 ج from April, as of 2024-06-15: April and May paid, June
// partly paid and late, July and August to come.
LookupContract screenRecord() {
    LookupContract c;
    c.code = screenCode;
    c.customerName = QStringLiteral("منى عادل");
    c.itemName = QStringLiteral("موبايل سامسونج");
    c.monthsTotal = 5;
    c.monthsPaid = 2;
    // Amounts are in hundredths: 100000 is the 1,000 ج of one month.
    c.installmentAmount = 100000;
    // Agrees with the rows below: 5 × 100000 due, less 200000 for April and May and 40000 for
    // June, leaves 260000.
    c.remaining = 260000;
    c.nextDue = on(2024, 6, 10);
    c.endDate = on(2024, 8, 10);
    c.overdue = true;
    // Less the down payment of 100000 this leaves 500000, the five months of 100000.
    c.contractTotal = 600000;
    c.downPayment = 100000;
    c.increase = 50000;
    for (int i = 1; i <= 5; ++i) {
        LookupScheduleRow row;
        row.index = i;
        // The first row falls in month 3 + 1 = 4, April, and the fifth in month 8, August, which
        // matches endDate. Row 3 is 10 June, the same day as nextDue.
        row.due = on(2024, 3 + i, 10);
        row.amount = 100000;
        if (i <= 2) {
            row.paid = 100000;
            row.settled = true;
            // Settled rows were paid on the 9th, a day before they fell due.
            row.paidAt = on(2024, 3 + i, 9);
        } else if (i == 3) {
            row.paid = 40000;
        }
        c.rows.append(row);
    }
    c.shopName = QStringLiteral("معرض النور");
    c.shopPhone = QStringLiteral("01001234567");
    c.updatedAt = QDateTime(QDate(2024, 6, 14), QTime(20, 0));
    return c;
}

// Collects the text of the labels with this object name at any depth under root. Hidden labels
// count too, so it works on views that were never shown, and an empty list means that no such
// label exists. Use findShown where visibility is the point.
QStringList labelTexts(const QWidget* root, const char* name) {
    QStringList texts;
    for (const QLabel* label : root->findChildren<QLabel*>(QString::fromLatin1(name)))
        texts << label->text();
    return texts;
}

class LookupScreenFixture : public ScopeFixture {
  protected:
    void SetUp() override {
        // The fakes go in before the window and any screen exist, so that nothing built later can
        // pick up the real clock, clipboard or share sheet.
        Platform::setClock(clock);
        Platform::setClipboard(clipboard);
        Platform::setShareSheet(shares);
        // The server has to be listening before its base URL is handed to the service. If it fails
        // to start, the fatal assertion ends SetUp here and the test body does not run.
        ASSERT_TRUE(server.start());
        lookupServiceProvider(*scope).setServerBase(server.baseUrl());
        lookupServiceProvider(*scope).setRequestTimeout(1500);
        host = std::make_unique<UiHost>();
        nav = fillWithNavigator(host->window.get());
    }
    // The order matters. Refreshes get the chance to end while the scope and the server still
    // exist, then replies still held are let go. The window goes next, with a turn of posted
    // events for what its destruction leaves behind, and the scope on which the screens were built
    // is torn down last.
    void TearDown() override {
        waitUntil([this] { return lookupServiceProvider(*scope).refreshesRunning() == 0; });
        server.release();
        host.reset();
        runPostedEvents();
        ScopeFixture::TearDown();
    }
    // Pushes a new screen and runs the posted events, so a test gets it after its first turn of
    // the event loop. The tests keep the plain pointer and do not delete it.
    LookupScreen* open(bool saveResults) {
        auto* screen = new LookupScreen(*scope, saveResults);
        nav->push(screen);
        runPostedEvents();
        return screen;
    }
    // Replaces the whole field and presses the lookup button as a customer would. It returns
    // without waiting: a mistyped code has its error by then, while a real lookup has only begun.
    void type(LookupScreen* screen, const QString& text) {
        screen->codeField()->setText(text);
        findShown<QPushButton>(screen, "lookupButton")->click();
    }
    // The lookup and its background refresh both ended, and the screen shows their outcome.
    bool settled(LookupScreen* screen) {
        const bool done = waitUntil(
            [&] {
                return !screen->isBusy() && lookupServiceProvider(*scope).refreshesRunning() == 0;
            },
            20000);
        // One more turn, because the end of a refresh may still have to reach the screen through a
        // posted event.
        runPostedEvents();
        return done;
    }
    // Waits for the lookup alone. When a cached copy answered it, the background refresh can still
    // be running afterwards; use settled before counting requests or starting the next step.
    bool waitIdle(LookupScreen* screen) {
        return waitUntil([screen] { return !screen->isBusy(); }, 20000);
    }
    QString setting(const QString& key) {
        return awaitFuture(loadSettingsMap(scope->database())).value(key);
    }
    // Lets animations finish so that the picture shows the view at rest, and fails the test if no
    // screenshot was written.
    void look(QWidget& view, const QString& name) {
        waitForAnimations(&view);
        EXPECT_FALSE(saveScreenshot(view, name).isEmpty());
    }

    // Noon on 15 June is five days after the June month fell due, which is where the "five days
    // late" of the results comes from. Cache ages are also taken from this clock.
    std::shared_ptr<FakeClock> clock =
        std::make_shared<FakeClock>(QDateTime(QDate(2024, 6, 15), QTime(12, 0)));
    std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
    std::shared_ptr<FakeShareSheet> shares = std::make_shared<FakeShareSheet>();
    FakeLookupServer server;
    std::unique_ptr<UiHost> host;
    Navigator* nav = nullptr;
};

}  // namespace

TEST_F(LookupScreenFixture, AnEmptyFieldDoesNothingAndAMistypedCodeAsksNothing) {
    LookupScreen* screen = open(true);
    // Spaces alone count as an empty field: neither a lookup nor an error follows.
    type(screen, QStringLiteral("   "));
    EXPECT_FALSE(screen->isBusy());
    EXPECT_FALSE(screen->error());
    EXPECT_EQ(findShown(screen, "lookupErrorBox"), nullptr);

    type(screen, QStringLiteral("ZR-12"));
    ASSERT_TRUE(screen->error());
    auto* box = findShown<InfoBox>(screen, "lookupErrorBox");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("الكود مش مكتوب صح. اكتبه زي ما هو على ورقة العقد."));
    // The code is refused on the device, before any request leaves for the server.
    EXPECT_TRUE(server.lookupRequests().empty());
    look(*host->window, QStringLiteral("lookup-bad-code"));
}

TEST_F(LookupScreenFixture, AFoundCodeIsShownAndSavedAndTheListComesBackWithoutAResult) {
    publishLookupRecord(server, screenRecord());
    LookupScreen* screen = open(true);
    EXPECT_EQ(findShown(screen, "savedCodesCard"), nullptr);  // nothing saved yet
    // Typed in small letters: the field writes capitals.
    screen->codeField()->setFocus();
    // Sent as typing instead of setText, so the field's handling of input is what turns the
    // letters into capitals.
    typeText(screen->codeField(), QStringLiteral("zr-mn4p-qrs-tuv"));
    EXPECT_EQ(screen->codeField()->text(), screenCode);
    findShown<QPushButton>(screen, "lookupButton")->click();
    // Checked straight after the click, with no event loop turn between, so the busy state has to
    // be set within the click itself.
    EXPECT_TRUE(screen->isBusy());
    EXPECT_EQ(findShown<QPushButton>(screen, "lookupButton")->text(), QStringLiteral("بيدوّر..."));
    EXPECT_FALSE(findShown<QPushButton>(screen, "pasteButton")->isEnabled());
    ASSERT_TRUE(waitIdle(screen));
    ASSERT_TRUE(screen->result());
    EXPECT_FALSE(screen->isFromCache());
    auto* results = findShown<LookupResultsView>(screen, "lookupResultsView");
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(labelTexts(results, "lookupRemaining"), QStringList{formatMoney(260000)});
    // Saved, but hidden while a result is shown.
    ASSERT_TRUE(waitUntil([&] { return screen->savedCodes().size() == 1; }));
    EXPECT_EQ(findShown(screen, "savedCodesCard"), nullptr);
    look(*host->window, QStringLiteral("lookup-found"));

    // A mistyped code takes the result away; the saved list shows again.
    ASSERT_TRUE(settled(screen));
    type(screen, QStringLiteral("xx"));
    runPostedEvents();
    EXPECT_FALSE(screen->result());
    ASSERT_NE(findShown(screen, "savedCodesCard"), nullptr);
    const QStringList titles = labelTexts(screen, "savedCodeTitle");
    EXPECT_EQ(titles, QStringList{QStringLiteral("منى عادل")});
    // The code stands between the characters U+2066 and U+2069, a left-to-right isolate, so that
    // it keeps its order inside the right-to-left line.
    EXPECT_EQ(labelTexts(screen, "savedCodeSubtitle"),
              QStringList{QStringLiteral("موبايل سامسونج — ") + QChar(0x2066) + screenCode +
                          QChar(0x2069)});
    look(*host->window, QStringLiteral("lookup-saved-list"));

    // A tap on the saved tile looks it up again.
    const std::size_t asked = server.lookupRequests().size();
    auto* tile = findShown<PressCard>(screen, "savedCodeTile");
    ASSERT_NE(tile, nullptr);
    QTest::mouseClick(tile, Qt::LeftButton);
    // The mistyped code cleared the last result, so a value here can only come from the tap.
    ASSERT_TRUE(waitUntil([&] { return screen->result().has_value(); }, 20000));
    EXPECT_EQ(screen->codeField()->text(), screenCode);
    EXPECT_TRUE(screen->isFromCache());  // a copy younger than a day, refreshed behind it
    EXPECT_TRUE(waitUntil([&] { return server.lookupRequests().size() == asked + 1; }));

    // Removing it from the list.
    ASSERT_TRUE(settled(screen));
    // The list is hidden while a result is shown, so a mistyped code clears the result to make the
    // remove button reachable.
    type(screen, QStringLiteral("xx"));
    runPostedEvents();
    auto* remove = findShown<QToolButton>(screen, "removeSavedCodeButton");
    ASSERT_NE(remove, nullptr);
    remove->click();
    ASSERT_TRUE(waitUntil([&] { return screen->savedCodes().empty(); }));
    EXPECT_EQ(findShown(screen, "savedCodesCard"), nullptr);
}

TEST_F(LookupScreenFixture, FromTheShopsSettingsNothingIsSaved) {
    publishLookupRecord(server, screenRecord());
    LookupScreen* screen = open(false);
    // Blanks and a line break around the code, as copied text often has; pasting must strip them.
    clipboard->setText(QStringLiteral("  ") + screenCode + QStringLiteral("\n"));
    // Pasting starts the lookup by itself: the lookup button is not pressed in this test, yet a
    // result arrives.
    findShown<QPushButton>(screen, "pasteButton")->click();
    EXPECT_EQ(screen->codeField()->text(), screenCode);
    ASSERT_TRUE(waitIdle(screen));
    ASSERT_TRUE(screen->result());
    // Checks the stored setting as well as the screen's list, since a list that is merely not
    // shown would not prove that nothing was written.
    EXPECT_EQ(setting(QStringLiteral("saved_lookup_codes")), QString());
    EXPECT_TRUE(screen->savedCodes().empty());
    EXPECT_EQ(findShown(screen, "lookupSettingsButton"), nullptr);
}

TEST_F(LookupScreenFixture, EveryFailureIsTheRedBoxAndAStaleCopyCarriesItsDate) {
    LookupScreen* screen = open(true);
    struct Case {
        const char* name;
        FakeLookupServer::Answer answer;
        QString error;
    };
    // The refusal has to stay last, because the check after the loop looks at the box it leaves on
    // screen. Its message contains tags on purpose.
    const Case cases[] = {
        {"not found",
         {404, "", false},
         QStringLiteral("مفيش عقد بالكود ده. اتأكد من الكود أو كلّم المحل.")},
        {"busy",
         {429, "", false},
         QStringLiteral("فيه ضغط على الشبكة دلوقتي — استنى شوية وجرّب تاني.")},
        {"refused with the shop's message",
         {403, R"({"message":"<b>كلّم المحل</b>"})", false},
         QStringLiteral("<b>كلّم المحل</b>")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Queued before the code is entered, so that this lookup is the one to take the answer.
        server.queueLookupAnswer(c.answer);
        type(screen, screenCode);
        ASSERT_TRUE(waitIdle(screen));
        EXPECT_FALSE(screen->result());
        auto* box = findShown<InfoBox>(screen, "lookupErrorBox");
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), c.error);
    }
    // The shop's text shows as written, never as markup.
    auto* text = findShown<QLabel>(screen, "infoBoxText");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->textFormat(), Qt::PlainText);

    // A copy of three days ago while the server is unreachable.
    LookupContract cached = screenRecord();
    cached.updatedAt = QDateTime(QDate(2024, 6, 12), QTime(9, 0));
    awaitFuture(
        writeSetting(scope->database(), lookupCacheKey(screenCode),
                     lookupCacheText(cached, clock->now().addDays(-3).toMSecsSinceEpoch())));
    server.queueLookupAnswer({500, "", false});
    type(screen, screenCode);
    ASSERT_TRUE(waitIdle(screen));
    ASSERT_TRUE(screen->result());
    EXPECT_TRUE(screen->isFromCache());
    // With a copy to show, the failure gives no red box; the line with the date of the data tells
    // the customer instead.
    EXPECT_EQ(findShown(screen, "lookupErrorBox"), nullptr);
    EXPECT_EQ(labelTexts(screen, "lookupUpdatedLine"),
              QStringList{QStringLiteral("البيانات محفوظة على تليفونك — آخر تحديث 12 يونيو 2024")});
    look(*host->window, QStringLiteral("lookup-stale-copy"));
}

TEST_F(LookupScreenFixture, TheResultsShowWhereTheCustomerStands) {
    LookupResultsView view(screenRecord(), false);
    view.resize(720, view.sizeHint().height());
    view.show();
    EXPECT_EQ(labelTexts(&view, "lookupSummaryTitle"), QStringList{QStringLiteral("الباقي عليك")});
    EXPECT_EQ(labelTexts(&view, "lookupPaidOf"), QStringList{QStringLiteral("دفعت 2 من 5")});
    EXPECT_EQ(labelTexts(&view, "lookupMonthsLeft"), QStringList{QStringLiteral("فاضل 3 قسط")});
    EXPECT_NE(findShown(&view, "lookupOverdueStrip"), nullptr);
    // The next month is June, five days late, with 600 ج of it still open.
    EXPECT_EQ(labelTexts(&view, "nextDueLabel"), QStringList{QStringLiteral("قسط متأخر")});
    EXPECT_EQ(labelTexts(&view, "nextDueDistance"), QStringList{QStringLiteral("متأخر 5 يوم")});
    // June's 100000 less the 40000 already paid. The card shows what is open, not the full month.
    EXPECT_EQ(labelTexts(&view, "nextDueAmount"), QStringList{formatMoney(60000)});
    EXPECT_EQ(labelTexts(&view, "schedulePaidPill"), QStringList{QStringLiteral("2 / 5")});
    // One chip for each month from April to August. June reads as late although part of it is
    // paid. The extra parentheses keep the macro from splitting the list at its commas.
    EXPECT_EQ(labelTexts(&view, "scheduleTileChip"),
              (QStringList{QStringLiteral("تم الدفع"), QStringLiteral("تم الدفع"),
                           QStringLiteral("متأخر"), QStringLiteral("لسه"), QStringLiteral("لسه")}));
    EXPECT_EQ(labelTexts(&view, "scheduleTilePartial"),
              QStringList{QStringLiteral("دفع ") + formatMoney(40000) + QStringLiteral(" — باقي ") +
                          formatMoney(60000)});
    EXPECT_EQ(labelTexts(&view, "lookupUpdatedLine"),
              QStringList{QStringLiteral("آخر تحديث: 14 يونيو 2024")});
    auto* bar = findShown<LookupProgressBar>(&view, "lookupProgress");
    ASSERT_NE(bar, nullptr);
    // Two of five months, 2 / 5 = 0.4. The part payment for June does not move the bar.
    EXPECT_DOUBLE_EQ(bar->share(), 0.4);
    // The bar grows towards its share, so the drawn value is awaited before the picture is taken.
    ASSERT_TRUE(waitUntil([bar] { return bar->shownShare() == bar->share(); }));
    look(view, QStringLiteral("lookup-results"));
}

TEST_F(LookupScreenFixture, ANothingLeftContractIsFinishedAndTheDistanceTextsReadTheDays) {
    LookupContract record = screenRecord();
    // The rows still hold three unsettled months, so it is the zero remainder that makes the
    // contract finished.
    record.remaining = 0;  // not marked done, yet nothing left
    record.overdue = false;
    {
        LookupResultsView view(record, false);
        view.show();
        EXPECT_EQ(labelTexts(&view, "lookupSummaryTitle"),
                  QStringList{QStringLiteral("مبروك — خلصت كل أقساطك")});
        EXPECT_TRUE(labelTexts(&view, "lookupRemaining").isEmpty());
        EXPECT_EQ(findShown(&view, "lookupNextDueCard"), nullptr);
    }
    struct Case {
        QDate due;
        QString label;
        QString distance;
    };
    // The record keeps overdue set in all four cases, yet only 14 June reads as late: the card
    // judges by the due date against the clock. 25 June, for example, is 25 − 15 = 10 days away.
    for (const Case& c :
         {Case{{2024, 6, 15}, QStringLiteral("القسط الجاي"), QStringLiteral("مستحق النهاردة")},
          Case{{2024, 6, 16}, QStringLiteral("القسط الجاي"), QStringLiteral("بكرة")},
          Case{{2024, 6, 25}, QStringLiteral("القسط الجاي"), QStringLiteral("باقي 10 يوم")},
          Case{{2024, 6, 14}, QStringLiteral("قسط متأخر"), QStringLiteral("متأخر يوم")}}) {
        SCOPED_TRACE(c.due.toString(Qt::ISODate).toStdString());
        LookupContract open = screenRecord();
        open.nextDue = QDateTime(c.due, QTime(0, 0));
        // Never shown; labelTexts finds the labels all the same.
        LookupResultsView view(open, false);
        EXPECT_EQ(labelTexts(&view, "nextDueLabel"), QStringList{c.label});
        EXPECT_EQ(labelTexts(&view, "nextDueDistance"), QStringList{c.distance});
    }
    // A month due today is not late; the day before it is.
    LookupScheduleRow row;
    row.index = 4;
    row.amount = 100000;
    row.due = on(2024, 6, 15);
    // The tile gets its day as an argument, so the limit can be tested without moving the clock.
    std::unique_ptr<QWidget> today(lookupScheduleTile(row, on(2024, 6, 15), false));
    EXPECT_EQ(labelTexts(today.get(), "scheduleTileChip"), QStringList{QStringLiteral("لسه")});
    row.due = on(2024, 6, 14);
    std::unique_ptr<QWidget> late(lookupScheduleTile(row, on(2024, 6, 15), false));
    EXPECT_EQ(labelTexts(late.get(), "scheduleTileChip"), QStringList{QStringLiteral("متأخر")});
    EXPECT_EQ(labelTexts(late.get(), "scheduleTileIndex"), QStringList{QStringLiteral("4")});
    EXPECT_EQ(labelTexts(late.get(), "scheduleTileDate"),
              QStringList{QStringLiteral("استحقاق 14 يونيو 2024")});
}

TEST_F(LookupScreenFixture, TheSharePicturesCarryTheShopOrAPlainTitle) {
    LookupContract record = screenRecord();
    // Returns the title and subtitle texts of a share view after rendering it to a PNG. The checks
    // inside are EXPECT, since a fatal assertion cannot be used in a lambda that returns a value.
    auto picture = [](QWidget* view, const QString& name) {
        std::unique_ptr<QWidget> owned(view);
        // The texts are read first because release() gives the view away to the renderer, and it
        // must not be touched after that.
        const QStringList titles = labelTexts(view, "shareTitleLine");
        const QStringList subtitles = labelTexts(view, "shareSubtitleLine");
        const std::optional<QByteArray> png = renderViewToPng(owned.release());
        EXPECT_TRUE(png);
        if (png) {
            const QImage image = QImage::fromData(*png, "PNG");
            EXPECT_EQ(image.width(), 1080);
            // saveScreenshot takes a widget, so the decoded picture is put into a label of its own
            // size.
            QLabel shown;
            shown.setPixmap(QPixmap::fromImage(image));
            shown.resize(image.size());
            saveScreenshot(shown, name);
        }
        return titles + subtitles;
    };
    EXPECT_EQ(
        picture(createContractShareView(record), QStringLiteral("lookup-share-contract")),
        (QStringList{QStringLiteral("معرض النور"), QStringLiteral("بيانات العقد — 01001234567")}));
    // A name of blanks counts as no name: the title falls back to a plain statement heading, and
    // without a phone the subtitle names only the schedule.
    record.shopName = QStringLiteral("  ");
    record.shopPhone.clear();
    EXPECT_EQ(picture(createScheduleShareView(record), QStringLiteral("lookup-share-schedule")),
              (QStringList{QStringLiteral("كشف حساب"), QStringLiteral("جدول الأقساط")}));
    // A second view, since the first was given away when its picture was made.
    std::unique_ptr<QWidget> schedule(createScheduleShareView(record));
    EXPECT_EQ(labelTexts(schedule.get(), "sharePill"),
              QStringList{QStringLiteral("2 من 5 اتدفعوا")});
    // June is partly paid in this record too, but the shared schedule leaves the part payment out.
    EXPECT_TRUE(labelTexts(schedule.get(), "scheduleTilePartial").isEmpty());
    EXPECT_TRUE(
        labelTexts(schedule.get(), "scheduleTileChip").contains(QStringLiteral("لم يتم الدفع")));

    // The buttons of the results hand the pictures on under their names.
    LookupResultsView view(screenRecord(), false);
    findShown<ShareImageButton>(&view, "shareContractButton")->click();
    findShown<ShareImageButton>(&view, "shareScheduleButton")->click();
    ASSERT_TRUE(waitUntil([this] { return shares->shared.size() == 2; }));
    EXPECT_EQ(shares->shared[0].fileName, QStringLiteral("عقد-بيلومار.png"));
    EXPECT_EQ(shares->shared[1].fileName, QStringLiteral("أقساط-بيلومار.png"));
}

TEST_F(LookupScreenFixture, TheBackgroundRefreshReplacesOrTakesAwayACachedResult) {
    LookupScreen* screen = open(true);
    const LookupContract cached = screenRecord();
    // Stores a copy one hour old. That is under a day, so a lookup shows it at once and refreshes
    // behind it.
    auto cacheFresh = [&] {
        awaitFuture(
            writeSetting(scope->database(), lookupCacheKey(screenCode),
                         lookupCacheText(cached, clock->now().addSecs(-3600).toMSecsSinceEpoch())));
    };
    // A payment since: the refresh puts the new record in place of the copy.
    cacheFresh();
    LookupContract paid = screenRecord();
    paid.remaining = 200000;
    publishLookupRecord(server, paid);
    type(screen, screenCode);
    // The copy comes up first with 260000 remaining, so waiting for any result would be too early;
    // this waits for the one from the server.
    ASSERT_TRUE(waitUntil([&] { return screen->result() && !screen->isFromCache(); }, 20000));
    ASSERT_TRUE(settled(screen));
    EXPECT_EQ(screen->result()->remaining, 200000);
    runPostedEvents();  // a view put into a shown page shows at the next turn
    auto* shown = findShown<LookupResultsView>(screen, "lookupResultsView");
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(labelTexts(shown, "lookupRemaining"), QStringList{formatMoney(200000)});

    // The shop stopped lookups: the copy shown goes and the shop's message takes its place.
    cacheFresh();
    server.blockLookup(deriveLookupIdBlocking(screenCode).toStdString(), "كلّم المحل");
    type(screen, screenCode);
    // The copy ends the busy state before the refresh has its answer, so the error itself is
    // awaited.
    ASSERT_TRUE(waitUntil([&] { return screen->error().has_value(); }, 20000));
    ASSERT_TRUE(settled(screen));
    EXPECT_FALSE(screen->result());
    runPostedEvents();
    auto* box = findShown<InfoBox>(screen, "lookupErrorBox");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("كلّم المحل"));

    // A report for a code the customer no longer has in the field is ignored.
    const QString other = QStringLiteral("ZR-2345-678-9AC");
    LookupContract otherCached = screenRecord();
    otherCached.code = other;
    awaitFuture(writeSetting(
        scope->database(), lookupCacheKey(other),
        lookupCacheText(otherCached, clock->now().addSecs(-3600).toMSecsSinceEpoch())));
    // The two records differ only in the remainder, 260000 in the copy and 100000 on the server,
    // which shows at the end which of them is on screen.
    LookupContract otherPaid = otherCached;
    otherPaid.remaining = 100000;
    publishLookupRecord(server, otherPaid);
    // The server's answer to the refresh (the newer record) is held until the field has changed,
    // so it cannot land while the code is still the one asked for.
    const std::string payload =
        server.stored().at(deriveLookupIdBlocking(other).toStdString()).payload;
    FakeLookupServer::Answer held;
    held.body = nlohmann::json{{"ok", true}, {"payload", payload}}.dump();
    held.hold = true;
    server.queueLookupAnswer(held);
    type(screen, other);
    ASSERT_TRUE(waitUntil([&] { return screen->result().has_value(); }, 20000));
    // The refresh must have reached the server before the field changes; otherwise the test would
    // not cover an answer that arrives late.
    ASSERT_TRUE(waitUntil([this] { return server.held() == 1; }, 20000));
    EXPECT_TRUE(screen->isFromCache());
    // Only the last letter differs, and the button is not pressed, so the copy stays on screen
    // while the code in the field is no longer the one asked for.
    screen->codeField()->setText(QStringLiteral("ZR-2345-678-9AB"));
    server.release();
    ASSERT_TRUE(
        waitUntil([this] { return lookupServiceProvider(*scope).refreshesRunning() == 0; }, 20000));
    runPostedEvents();
    ASSERT_TRUE(screen->result());
    EXPECT_TRUE(screen->isFromCache());
    // Still the 260000 of the copy: the refresh ended, but its 100000 was not put on screen.
    EXPECT_EQ(screen->result()->remaining, otherCached.remaining);
}
