#include <QAbstractButton>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QVBoxLayout>
#include <future>

#include "data/DateTimeValues.h"
#include "engine/ui/AuditLogScreen.h"
#include "home/ui/GuidedTour.h"
#include "home/ui/HomeCards.h"
#include "home/ui/HomeScreen.h"
#include "kit/ButtonPainter.h"
#include "kit/ModalRoute.h"
#include "kit/Navigator.h"
#include "kit/SharedControls.h"
#include "kit/SharedViews.h"
#include "sales/ui/CollectScreen.h"
#include "sales/ui/DueListScreen.h"
#include "sales/ui/InstallmentTile.h"
#include "security/PrivacyMode.h"
#include "security/SettingsProvider.h"
#include "security/ui/SettingsScreen.h"
#include "shell/MoneyText.h"
#include "shell/ui/AppRoot.h"
#include "shell/ui/MerchantHome.h"
#include "testkit/AwaitFuture.h"
#include "testkit/HomeShop.h"
#include "testkit/Screenshot.h"
#include "testkit/Widgets.h"

namespace {

QString labelText(QWidget* root, const char* name) {
    auto* label = root->findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<none>");
}

// Every label text shown under the widget.
QStringList shownTexts(QWidget* root) {
    QStringList out;
    for (QLabel* l : root->findChildren<QLabel*>())
        if (l->isVisibleTo(root) && !l->text().isEmpty()) out << l->text();
    return out;
}

bool hasMoney(const QString& text) {
    static const QRegularExpression money(QStringLiteral("[0-9][0-9,]*\\x{00A0}ج"));
    return text.contains(money);
}

class HomeScreenTest : public HomeShopFixture {
  protected:
    // A navigator holding the home in a window of the given width.
    Navigator* showHome(int width = 720, int height = 1100) {
        host = std::make_unique<UiHost>();
        host->window->resize(width, height);
        navigator = fillWithNavigator(host->window.get());
        navigator->push(createMerchantHome(*scope));
        home =
            static_cast<HomeScreen*>(navigator->findChild<QWidget*>(QStringLiteral("homeScreen")));
        settle();
        return navigator;
    }
    bool loaded() {
        return homeIncomeFiguresProvider(*scope).state().hasValue() &&
               !homeIncomeFiguresProvider(*scope).state().isLoading() &&
               dueTodayCardProvider(*scope).state().hasValue() &&
               !dueTodayCardProvider(*scope).state().isLoading() &&
               nearFinishingProvider(*scope).state().hasValue() &&
               settingsProvider(*scope).state().hasValue();
    }
    // Waits until every provider of the home has fresh data and every section shows it: a
    // change heard on the next turn starts its loads first; a section rebuilds on the turn
    // after its providers change, and what it adds is shown on the turn after that.
    void settle() {
        runPostedEvents();
        waitUntil([this] { return loaded(); });
        runPostedEvents();
        runPostedEvents();
    }
    void clickChip(int index) {
        auto* chip = home->findChild<QPushButton*>(QStringLiteral("periodChip%1").arg(index));
        ASSERT_NE(chip, nullptr);
        chip->click();
        settle();
    }
    void prepare(bool privacyOff = true) {
        buildShop();
        // The consent question and the tour were answered before these tests.
        setting(QStringLiteral("lookup_sync_asked"), QStringLiteral("true"));
        setting(QStringLiteral("tour_done"), QStringLiteral("true"));
        if (privacyOff) setting(QStringLiteral("privacy_mode"), QStringLiteral("false"));
        signIn(UserRole::manager);
    }

    // Every due-today tile shows its customer's name at the reading start, beside the status
    // icon and above the date line, not across the tile beside the amount.
    void expectNamesBesideTheStatus() {
        const auto tiles = home->findChildren<QWidget*>(QStringLiteral("installmentTile"));
        ASSERT_FALSE(tiles.isEmpty());
        for (QWidget* tile : tiles) {
            auto* title = tile->findChild<QLabel*>(QStringLiteral("tileTitle"));
            auto* subtitle = tile->findChild<QLabel*>(QStringLiteral("tileSubtitle"));
            auto* status = tile->findChild<QWidget*>(QStringLiteral("statusBox"));
            ASSERT_TRUE(title && subtitle && status);
            const InkColumns name = inkColumns(*title);
            ASSERT_GE(name.last, 0) << title->text().toStdString();
            const int nameRight = title->mapTo(tile, QPoint(name.last, 0)).x();
            const int statusLeft = status->mapTo(tile, QPoint()).x();
            EXPECT_LT(statusLeft - nameRight, 24) << title->text().toStdString();
            EXPECT_GT(name.first, title->width() / 2) << title->text().toStdString();
            const int dateRight = subtitle->mapTo(tile, QPoint(subtitle->width(), 0)).x();
            EXPECT_LT(std::abs(dateRight - title->mapTo(tile, QPoint(title->width(), 0)).x()), 4);
        }
    }

    // The step's card holds all it shows; the emoji of a title come from the icon font, drawn
    // beside the title; the forward arrow stands after the button's text.
    void expectTourCardWhole(TourOverlay* overlay, int step) {
        QWidget* card = overlay->card();
        for (QWidget* w : card->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(card) || w->width() == 0) continue;
            const QRect inCard(w->mapTo(card, QPoint()), w->size());
            EXPECT_TRUE(card->rect().contains(inCard))
                << step << " " << w->objectName().toStdString();
        }
        for (QLabel* l : card->findChildren<QLabel*>()) {
            for (QChar c : l->text()) EXPECT_FALSE(c.isSurrogate()) << step;
        }
        auto* icon = card->findChild<QWidget*>(QStringLiteral("tourTitleIcon"));
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->isVisibleTo(card), step == 0 || step == 6) << step;
        auto* next = card->findChild<QPushButton*>(QStringLiteral("tourNext"));
        if (!next) return;
        const QRect nextInCard(next->mapTo(card, QPoint()), next->size());
        EXPECT_LE(nextInCard.bottom(), card->height() - 8) << step;
        const ButtonLabelRects label = buttonLabelRects(*next);
        EXPECT_LT(label.icon.center().x(), label.text.center().x()) << step;
        EXPECT_EQ(next->layoutDirection(), Qt::RightToLeft);
        // What is drawn, as the screen shows it: the chevron leads on toward the reading end.
        EXPECT_TRUE(drawnChevronPointsLeft(next->grab().toImage(), label.icon,
                                           QColor::fromRgb(AppColor::white)))
            << step;
    }

    // The shop's open months replaced by k months of contract 1 of 10 EGP each, the first due
    // on the fixture's today and each next one a day earlier.
    void replaceDueMonths(int k) {
        run([k](Db& db) {
            db.transaction([&] {
                db.execute(QStringLiteral("DELETE FROM installment_rows"));
                for (int i = 0; i < k; ++i)
                    db.execute(
                        QStringLiteral(
                            "INSERT INTO installment_rows (contract_id, number, due_date, "
                            "amount_due, amount_paid, original_amount) VALUES (?, ?, ?, ?, 0, ?)"),
                        {std::int64_t{1}, std::int64_t{i + 1},
                         unixSecondsOf(day(2024, 6, 15).addDays(-i)), std::int64_t{1000},
                         std::int64_t{1000}});
            });
        });
    }

    TourOverlay* tourOverlay() {
        return static_cast<TourOverlay*>(
            host->window->findChild<QWidget*>(QStringLiteral("tourOverlay")));
    }

    Navigator* navigator = nullptr;
    HomeScreen* home = nullptr;
};

TEST_F(HomeScreenTest, IncomeFiguresOfEachPeriodOnTheFixtureShop) {
    prepare();
    showHome();
    // Today: the TV's 23:59 part payment and the washer's month with its late fee.
    EXPECT_EQ(labelText(home, "incomeTitle"), QStringLiteral("دخل النهاردة"));
    EXPECT_EQ(labelText(home, "incomeCollected"), formatMoney(120000 + 300000 + 5000));
    EXPECT_EQ(labelText(home, "incomeSubtitle"), QStringLiteral("منها غرامات 50\u00a0ج"));
    auto* due = home->findChild<QWidget*>(QStringLiteral("incomeDue"));
    auto* overdue = home->findChild<QWidget*>(QStringLiteral("incomeOverdue"));
    EXPECT_EQ(labelText(due, "figureAmount"), formatMoney(0));
    EXPECT_EQ(labelText(due, "figureCount"), QStringLiteral("0 قسط"));
    // Overdue: the phone's May and June months. The TV's June month was settled short (its
    // shortfall went to its last month), so it is neither due nor overdue.
    EXPECT_EQ(labelText(overdue, "figureAmount"), formatMoney(100000 + 100000));
    EXPECT_EQ(labelText(overdue, "figureCount"), QStringLiteral("2 قسط"));

    // The week (June 9 to 15): the fridge's June month paid on the 10th joins; the months due
    // on the 10th are due in the period, May's is overdue.
    clickChip(1);
    EXPECT_EQ(labelText(home, "incomeTitle"), QStringLiteral("دخل آخر أسبوع"));
    EXPECT_EQ(labelText(home, "incomeCollected"), formatMoney(200000 + 120000 + 300000 + 5000));
    due = home->findChild<QWidget*>(QStringLiteral("incomeDue"));
    overdue = home->findChild<QWidget*>(QStringLiteral("incomeOverdue"));
    EXPECT_EQ(labelText(due, "figureAmount"), formatMoney(100000));
    EXPECT_EQ(labelText(due, "figureCount"), QStringLiteral("1 قسط"));
    EXPECT_EQ(labelText(overdue, "figureAmount"), formatMoney(100000));

    // The month from June 1: the same payments; no down payment fell in June.
    clickChip(2);
    EXPECT_EQ(labelText(home, "incomeTitle"), QStringLiteral("دخل الشهر"));
    EXPECT_EQ(labelText(home, "incomeCollected"), formatMoney(625000));

    // Near finishing: the fridge (one open month, due in July) and the TV (two open months
    // after its short June).
    const auto rows = home->findChildren<QWidget*>(QStringLiteral("nearFinishingRow"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(labelText(rows[0], "rowTitle"), QStringLiteral("أحمد سمير"));
    EXPECT_EQ(labelText(rows[0], "rowSubtitle"), QStringLiteral("تلاجة — فاضل قسط واحد (") +
                                                     formatMoney(200000) + QStringLiteral(")"));
    EXPECT_EQ(labelText(rows[1], "rowSubtitle"),
              QStringLiteral("شاشة — فاضل قسطين (") + formatMoney(780000) + QStringLiteral(")"));
    // A row opens its customer's file.
    auto* fridgeRow = dynamic_cast<TapSurface*>(rows[0]);
    ASSERT_NE(fridgeRow, nullptr);
    fridgeRow->tap();
    ASSERT_TRUE(waitUntil([this] { return navigator->depth() == 2; }));
    EXPECT_EQ(navigator->topPage()->objectName(), QStringLiteral("customerFileScreen"));
    EXPECT_EQ(navigator->topPage()->property("customerId").toLongLong(), run([](Db& db) {
                  return std::get<std::int64_t>(
                      db.query(QStringLiteral("SELECT customer_id FROM contracts WHERE "
                                              "device_name = ?"),
                               {QStringLiteral("تلاجة")})
                          .front()
                          .at(0));
              }));
    navigator->pop();

    // Due today: the phone's two open months; the pill counts them.
    EXPECT_EQ(labelText(home, "duePill"), QStringLiteral("2"));
    EXPECT_EQ(home->findChildren<QWidget*>(QStringLiteral("installmentTile")).size(), 2);
}

TEST_F(HomeScreenTest, PrivacyModeLeavesNoAmountReadable) {
    prepare(false);  // privacy is on by default
    showHome();
    EXPECT_EQ(home->findChild<QWidget*>(QStringLiteral("incomeCollected")), nullptr);
    for (const QString& text : shownTexts(home)) EXPECT_FALSE(hasMoney(text)) << text.toStdString();
    const auto rows = home->findChildren<QWidget*>(QStringLiteral("nearFinishingRow"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(labelText(rows[0], "rowSubtitle").endsWith(QStringLiteral("(•••)")));
    waitForAnimations(host->window.get());
    saveScreenshot(*host->window, QStringLiteral("home_privacy"));

    // Showing them (no PIN on this user) brings the amounts back.
    auto* eye = home->findChild<QAbstractButton*>(QStringLiteral("privacyEyeButton"));
    ASSERT_NE(eye, nullptr);
    EXPECT_EQ(eye->toolTip(), QStringLiteral("ورّي الأرقام"));
    eye->click();
    waitUntil([this] { return !privacyModeProvider(*scope).get(); });
    settle();
    EXPECT_EQ(labelText(home, "incomeCollected"), formatMoney(425000));
    EXPECT_EQ(eye->toolTip(), QStringLiteral("اخفي الأرقام"));
    bool anyMoney = false;
    for (const QString& text : shownTexts(home)) anyMoney = anyMoney || hasMoney(text);
    EXPECT_TRUE(anyMoney);
    eye->click();
    waitUntil([this] { return privacyModeProvider(*scope).get(); });
    settle();
    for (const QString& text : shownTexts(home)) EXPECT_FALSE(hasMoney(text)) << text.toStdString();
}

TEST_F(HomeScreenTest, NarrowAndWideLayouts) {
    prepare();
    showHome(720, 1300);
    EXPECT_FALSE(home->isWide());
    EXPECT_NE(home->findChild<QWidget*>(QStringLiteral("homeNarrowBody")), nullptr);
    EXPECT_EQ(host->window->layoutDirection(), Qt::RightToLeft);
    waitForAnimations(host->window.get());  // the fade-ins
    expectNamesBesideTheStatus();
    saveScreenshot(*host->window, QStringLiteral("home_narrow"));

    host->window->resize(1280, 860);
    waitUntil([this] { return home->isWide(); });
    settle();
    EXPECT_TRUE(home->isWide());
    auto* side = home->findChild<QWidget*>(QStringLiteral("homeSideColumn"));
    auto* dueColumn = home->findChild<QWidget*>(QStringLiteral("homeDueColumn"));
    ASSERT_NE(side, nullptr);
    ASSERT_NE(dueColumn, nullptr);
    EXPECT_EQ(side->width(), 420);
    // Right to left: the side column stands on the right of the due-today card.
    EXPECT_GT(side->mapTo(host->window.get(), QPoint()).x(),
              dueColumn->mapTo(host->window.get(), QPoint()).x());
    EXPECT_NE(home->findChild<QWidget*>(QStringLiteral("incomeCollected")), nullptr);
    waitForAnimations(host->window.get());
    expectNamesBesideTheStatus();
    saveScreenshot(*host->window, QStringLiteral("home_wide"));

    host->window->resize(899, 900);
    waitUntil([this] { return !home->isWide(); });
    settle();
    EXPECT_FALSE(home->isWide());
    host->window->resize(900, 900);
    waitUntil([this] { return home->isWide(); });
    settle();
    EXPECT_TRUE(home->isWide());
}

TEST_F(HomeScreenTest, TilesFollowThePermissions) {
    prepare();
    struct Case {
        UserRole role;
        std::int64_t permissions;
        QStringList actions;
        QStringList menu;
        bool nearFinishing;
    } cases[] = {
        {UserRole::manager,
         0,
         {"quickAction_collect", "quickAction_new_sale", "quickAction_customers"},
         {"cash_sale", "installments", "customer_scores", "calculator", "profit", "expenses"},
         true},
        {UserRole::employee,
         1,
         {"quickAction_collect", "quickAction_customers"},
         {"installments", "customer_scores", "calculator"},
         false},
        {UserRole::employee,
         0,
         {"quickAction_customers"},
         {"installments", "customer_scores", "calculator"},
         false},
        {UserRole::employee,
         (1 << 2) | (1 << 4),
         {"quickAction_new_sale", "quickAction_customers"},
         {"cash_sale", "installments", "customer_scores", "calculator", "profit"},
         true},
    };
    showHome();
    for (const Case& c : cases) {
        signIn(c.role, c.permissions);
        settle();
        QStringList actions;
        for (auto* w : home->findChildren<QWidget*>())
            if (w->objectName().startsWith(QLatin1String("quickAction_")))
                actions << w->objectName();
        EXPECT_EQ(actions, c.actions) << c.permissions;
        QStringList menu;
        auto* grid = home->findChild<QWidget*>(QStringLiteral("homeMenuGrid"));
        ASSERT_NE(grid, nullptr);
        auto* gridLayout = static_cast<QGridLayout*>(grid->layout());
        for (int i = 0; i < gridLayout->count(); ++i)
            menu << gridLayout->itemAt(i)->widget()->objectName().mid(9);
        EXPECT_EQ(menu, c.menu) << c.permissions;
        // The grid's fade index follows the tiles.
        EXPECT_EQ(grid->parentWidget()->property("fadeIndex").toInt(), c.actions.size());
        EXPECT_EQ(!home->findChildren<QWidget*>(QStringLiteral("nearFinishingRow")).isEmpty(),
                  c.nearFinishing);
    }
}

TEST_F(HomeScreenTest, DueCardActionsGoThroughTheUrlOpener) {
    prepare();
    setting(QStringLiteral("business_name"), QStringLiteral("محل النور"));
    showHome();
    const auto tiles = home->findChildren<QWidget*>(QStringLiteral("installmentTile"));
    ASSERT_EQ(tiles.size(), 2);
    // The phone's customer: phone1 holds three digits, phone2 the mobile number.
    QWidget* mona = nullptr;
    for (QWidget* t : tiles)
        if (!mona && t->property("contractId").toLongLong() == phone) mona = t;
    ASSERT_NE(mona, nullptr);
    auto* whatsApp = mona->findChild<TapSurface*>(QStringLiteral("tileWhatsApp"));
    auto* call = mona->findChild<TapSurface*>(QStringLiteral("tileCall"));
    ASSERT_NE(whatsApp, nullptr);
    ASSERT_NE(call, nullptr);
    whatsApp->tap();
    call->tap();
    ASSERT_EQ(opener->opened.size(), 2);
    const QByteArray link = opener->opened[0].toEncoded();
    EXPECT_TRUE(link.startsWith("https://wa.me/201112223333?text=")) << link.toStdString();
    const QString message = QUrl::fromPercentEncoding(link.mid(link.indexOf("?text=") + 6));
    EXPECT_TRUE(message.contains(QStringLiteral("أ/ منى عادل"))) << message.toStdString();
    EXPECT_TRUE(message.contains(formatMoney(100000)));
    EXPECT_EQ(opener->opened[1].toString(), QStringLiteral("tel:+201112223333"));

    // With the reminder off the chat opens without text.
    setting(QStringLiteral("whatsapp_reminder_off"), QStringLiteral("true"));
    settle();
    for (QWidget* t : home->findChildren<QWidget*>(QStringLiteral("installmentTile")))
        if (t->property("contractId").toLongLong() == phone) {
            t->findChild<TapSurface*>(QStringLiteral("tileWhatsApp"))->tap();
            break;
        }
    ASSERT_EQ(opener->opened.size(), 3);
    EXPECT_EQ(opener->opened[2].toEncoded(), QByteArrayLiteral("https://wa.me/201112223333"));
}

// A new settings record that changes nothing the due rows show leaves the built rows on screen;
// one that changes their reminder text builds them again.
TEST_F(HomeScreenTest, DueCardRowsAreBuiltAgainOnlyWhenWhatTheyShowChanges) {
    prepare();
    showHome();
    const auto firstTile = [this] {
        return QPointer<QWidget>(home->findChild<QWidget*>(QStringLiteral("installmentTile")));
    };
    const QPointer<QWidget> before = firstTile();
    ASSERT_TRUE(before);
    setting(QString::fromLatin1(SettingKey::defaultMonths), QStringLiteral("18"));
    settle();
    EXPECT_EQ(firstTile(), before);
    setting(QString::fromLatin1(SettingKey::businessName), QStringLiteral("محل الأمل"));
    settle();
    waitUntil([&] { return !before; });
    ASSERT_TRUE(firstTile());
    EXPECT_NE(firstTile(), before);
}

// The due card's months open the collect page of their contract; the menu's tile
// "الأقساط والمتأخرات" opens the due list with the same months under "الكل".
// Under another page the home reads nothing: a write leaves its figures stale. Back on top it
// shows the figures it had at once, and the new ones once they are read.
TEST_F(HomeScreenTest, UnderAnotherPageItComputesNothingAndBackItShowsItsFiguresAtOnce) {
    prepare();
    showHome();
    const auto shownNow = [this] {
        return home->findChild<QWidget*>(QStringLiteral("incomeMainFigure")) &&
               !home->findChildren<QWidget*>(QStringLiteral("nearFinishingRow")).isEmpty() &&
               home->findChild<QWidget*>(QStringLiteral("incomeLoading")) == nullptr;
    };
    ASSERT_TRUE(shownNow());
    navigator->push(new QLabel(QStringLiteral("above")));
    runPostedEvents();
    bumpDataRevision(*scope);
    run([](Db&) {});
    runPostedEvents();
    EXPECT_TRUE(homeIncomeFiguresProvider(*scope).isStale());
    EXPECT_TRUE(nearFinishingProvider(*scope).isStale());
    EXPECT_TRUE(dueTodayCardProvider(*scope).isStale());

    // The worker held, so that the home's reads are still on their way when it shows.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    QFuture<void> holding = scope->database().run([released](Db&) { released.wait(); });
    navigator->pop();
    runPostedEvents();
    runPostedEvents();
    EXPECT_TRUE(homeIncomeFiguresProvider(*scope).heldState().isLoading());
    EXPECT_TRUE(nearFinishingProvider(*scope).heldState().isLoading());
    EXPECT_TRUE(shownNow());
    release.set_value();
    awaitFuture(holding);
    settle();
    EXPECT_FALSE(homeIncomeFiguresProvider(*scope).isStale());
    EXPECT_TRUE(shownNow());
}

TEST_F(HomeScreenTest, TheDueCardAndTheInstallmentsTileLeadToTheirScreens) {
    prepare();
    showHome();
    const auto tiles = home->findChildren<InstallmentTile*>(QStringLiteral("installmentTile"));
    ASSERT_EQ(tiles.size(), 2);
    const qlonglong contract = tiles[0]->property("contractId").toLongLong();
    QTest::mouseClick(tiles[0], Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_TRUE(waitUntil([this] { return navigator->depth() == 2; }));
    auto* collect = dynamic_cast<CollectScreen*>(navigator->topPage());
    ASSERT_NE(collect, nullptr);
    EXPECT_EQ(collect->chosenContract(), contract);
    navigator->pop();

    auto* tile = home->findChild<PressCard*>(QStringLiteral("menuTile_installments"));
    ASSERT_NE(tile, nullptr);
    QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
    ASSERT_TRUE(waitUntil(
        [this] { return navigator->topPage()->objectName() == QLatin1String("dueListScreen"); }));
    ASSERT_TRUE(waitUntil([this] {
        auto* list = navigator->topPage()->findChild<DueRowsList*>(QStringLiteral("dueRowsList"));
        return list && list->rowCount() >= 2;
    }));
}

TEST_F(HomeScreenTest, FortyOneDueEntriesShowTheRestButton) {
    prepare();
    // The counts are grouped as money is: the pill and the button of a long day read "1,041"
    // and "1,001", as the due list's header does.
    const struct {
        int entries;
        const char* pill;
        const char* more;
    } cases[] = {{40, "40", nullptr},
                 {41, "41", "شوف الباقي (1) في شاشة التحصيل"},
                 {1041, "1,041", "شوف الباقي (1,001) في شاشة التحصيل"}};
    for (const auto& c : cases) {
        const int k = c.entries;
        replaceDueMonths(k);
        bumpDataRevision(*scope);
        if (!home) showHome();
        settle();
        EXPECT_TRUE(waitUntil([&] {
            return labelText(home, "duePill") == QString::fromUtf8(c.pill);
        })) << labelText(home, "duePill").toStdString();
        // The months are built over a few turns; the button comes after the last.
        EXPECT_TRUE(waitUntil([&] {
            return home->findChildren<QWidget*>(QStringLiteral("installmentTile")).size() == 40;
        }));
        auto* more = home->findChild<QPushButton*>(QStringLiteral("dueMoreButton"));
        if (!c.more) {
            EXPECT_EQ(more, nullptr);
        } else {
            ASSERT_NE(more, nullptr);
            EXPECT_EQ(more->text(), QString::fromUtf8(c.more));
            // The forward chevron after the text: on its left in right to left.
            const ButtonLabelRects label = buttonLabelRects(*more);
            EXPECT_LT(label.icon.center().x(), label.text.center().x());
            EXPECT_EQ(more->layoutDirection(), Qt::RightToLeft);
            more->click();
            auto* collect = dynamic_cast<CollectScreen*>(navigator->topPage());
            ASSERT_NE(collect, nullptr);
            EXPECT_FALSE(collect->chosenContract());
            // Back on the home, which takes the next count.
            navigator->pop();
            runPostedEvents();
        }
    }
}

// After a payment the due card keeps the widgets of the months it still shows, in their new
// places; only the month paid in part is built again, and the month that comes up from under
// the card is built at the end; the pill and the rest button take the new counts. The card then
// looks as the card of a home opened afresh on the same months.
TEST_F(HomeScreenTest, APaymentKeepsTheDueCardsOtherMonthsAndItLooksAsBuiltAfresh) {
    prepare();
    replaceDueMonths(42);
    showHome();
    auto* card = home->findChild<QWidget*>(QStringLiteral("dueTodayCard"));
    ASSERT_NE(card, nullptr);
    // The card's months top to bottom.
    const auto shownTiles = [&] {
        QList<QWidget*> tiles = card->findChildren<QWidget*>(QStringLiteral("installmentTile"));
        tiles.removeIf([&](QWidget* t) { return !t->isVisibleTo(card); });
        std::sort(tiles.begin(), tiles.end(), [&](QWidget* a, QWidget* b) {
            return a->mapTo(card, QPoint()).y() < b->mapTo(card, QPoint()).y();
        });
        return std::vector<QPointer<QWidget>>(tiles.begin(), tiles.end());
    };
    const auto moreText = [&] {
        auto* more = card->findChild<QPushButton*>(QStringLiteral("dueMoreButton"));
        return more && more->isVisibleTo(card) ? more->text() : QString();
    };
    ASSERT_TRUE(waitUntil([&] { return shownTiles().size() == 40 && !moreText().isEmpty(); }));
    runPostedEvents();
    const std::vector<QPointer<QWidget>> before = shownTiles();
    EXPECT_EQ(moreText(), QStringLiteral("شوف الباقي (2) في شاشة التحصيل"));

    // The oldest month (the card's first) paid whole, its fifth in part.
    run([](Db& db) {
        db.execute(
            QStringLiteral("UPDATE installment_rows SET amount_paid = 1000 WHERE number = 42"));
        db.execute(
            QStringLiteral("UPDATE installment_rows SET amount_paid = 400 WHERE number = 38"));
    });
    bumpDataRevision(*scope);
    ASSERT_TRUE(waitUntil([&] { return labelText(home, "duePill") == QStringLiteral("41"); }));
    settle();
    const std::vector<QPointer<QWidget>> after = shownTiles();
    ASSERT_EQ(after.size(), 40u);
    for (std::size_t j = 0; j < 39; ++j) {
        if (j == 3)
            EXPECT_TRUE(std::find(before.begin(), before.end(), after[j]) == before.end());
        else
            EXPECT_EQ(after[j], before[j + 1]) << j;
    }
    EXPECT_TRUE(std::find(before.begin(), before.end(), after[39]) == before.end());
    // The months built in place stand at once, as the months around them do.
    for (std::size_t j : {std::size_t{3}, std::size_t{39}}) {
        QWidget* item = after[j];
        while (item && item->objectName() != QLatin1String("fadeInItem"))
            item = item->parentWidget();
        ASSERT_NE(item, nullptr) << j;
        EXPECT_EQ(item->graphicsEffect(), nullptr) << j;
    }
    EXPECT_FALSE(before[0]) << "the paid month's tile is gone";
    EXPECT_FALSE(before[4]) << "the tile of the month paid in part is gone";
    EXPECT_EQ(moreText(), QStringLiteral("شوف الباقي (1) في شاشة التحصيل"));
    // The card's dividers: under the header, between two months, above the rest button.
    const auto dividers = [&] {
        const QList<QFrame*> frames = card->findChildren<QFrame*>();
        return std::count_if(frames.begin(), frames.end(), [&](QFrame* f) {
            return f->metaObject() == &QFrame::staticMetaObject &&
                   f->maximumHeight() == Size::hairline && f->isVisibleTo(card);
        });
    };
    EXPECT_EQ(dividers(), 41);

    // One more paid whole: every month is on the card, the rest button and its divider go.
    run([](Db& db) {
        db.execute(
            QStringLiteral("UPDATE installment_rows SET amount_paid = 1000 WHERE number = 41"));
    });
    bumpDataRevision(*scope);
    ASSERT_TRUE(waitUntil([&] { return labelText(home, "duePill") == QStringLiteral("40"); }));
    settle();
    EXPECT_EQ(shownTiles().size(), 40u);
    EXPECT_EQ(shownTiles()[0], after[1]);
    EXPECT_EQ(moreText(), QString());
    EXPECT_EQ(card->findChild<QPushButton*>(QStringLiteral("dueMoreButton")), nullptr);
    EXPECT_EQ(dividers(), 40);
    waitForAnimations(host->window.get());
    const QImage updated = card->grab().toImage();
    saveScreenshot(*card, QStringLiteral("home_due_card_after_payments"));

    host.reset();
    showHome();
    card = home->findChild<QWidget*>(QStringLiteral("dueTodayCard"));
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(waitUntil([&] { return shownTiles().size() == 40; }));
    runPostedEvents();
    waitForAnimations(host->window.get());
    EXPECT_TRUE(card->grab().toImage() == updated);
}

TEST_F(HomeScreenTest, TilesOpenThePagesOfTheirScreens) {
    prepare();
    showHome();
    auto* tile = home->findChild<PressCard*>(QStringLiteral("menuTile_calculator"));
    ASSERT_NE(tile, nullptr);
    QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
    waitUntil([this] { return navigator->depth() == 2; });
    EXPECT_EQ(navigator->depth(), 2);
    EXPECT_EQ(navigator->topPage()->property("screenName").toString(),
              QStringLiteral("calculator"));
    navigator->pop();
    home->findChild<QAbstractButton*>(QStringLiteral("homeSettingsButton"))->click();
    waitUntil(
        [this] { return navigator->topPage()->objectName() == QLatin1String("settingsScreen"); });
    EXPECT_EQ(navigator->topPage()->objectName(), QStringLiteral("settingsScreen"));
    // The settings list leads a manager on to the operations log.
    SettingsNavTile* logTile = nullptr;
    waitUntil([&] {
        for (auto* t : navigator->topPage()->findChildren<SettingsNavTile*>(
                 QStringLiteral("settingsNavTile")))
            if (t->title() == QStringLiteral("سجل العمليات")) logTile = t;
        return logTile != nullptr;
    });
    ASSERT_NE(logTile, nullptr);
    logTile->tap();
    waitUntil([this] {
        return navigator->topPage()->objectName() == QLatin1String("operationsLogScreen");
    });
    EXPECT_EQ(navigator->topPage()->objectName(), QStringLiteral("operationsLogScreen"));
}

TEST_F(HomeScreenTest, ConsentIsAskedOfASettingsManagerOnce) {
    buildShop();
    setting(QStringLiteral("privacy_mode"), QStringLiteral("false"));
    // An employee without manageSettings is not asked, and nothing is marked.
    signIn(UserRole::employee, 1);
    showHome();
    spinEventLoop(100);  // no question may come
    EXPECT_EQ(ModalRoute::topOf(host->window.get()), nullptr);
    EXPECT_FALSE(read(settingsProvider(*scope)).lookupSyncAsked);
    host.reset();
    home = nullptr;

    signIn(UserRole::manager);
    showHome();
    ASSERT_TRUE(waitUntil([this] { return ModalRoute::topOf(host->window.get()) != nullptr; }));
    auto* sheet = host->window->findChild<QWidget*>(QStringLiteral("lookupConsentSheet"));
    ASSERT_NE(sheet, nullptr);
    saveScreenshot(*host->window, QStringLiteral("home_consent_sheet"));
    const std::int64_t before = scope->dataRevision().get();
    sheet->findChild<QPushButton*>(QStringLiteral("lookupConsentNo"))->click();
    ASSERT_TRUE(waitUntil([this] { return ModalRoute::topOf(host->window.get()) == nullptr; }));
    waitUntil([&] { return scope->dataRevision().get() > before; });  // the answer is saved
    const AppSettings s = read(settingsProvider(*scope));
    EXPECT_TRUE(s.lookupSyncAsked);
    EXPECT_FALSE(s.lookupSyncEnabled);
}

TEST_F(HomeScreenTest, AFailedConsentAnswerKeepsTheSheetAndShowsTheFriendlyError) {
    buildShop();
    setting(QStringLiteral("privacy_mode"), QStringLiteral("false"));
    signIn(UserRole::manager);
    showHome();
    ASSERT_TRUE(waitUntil([this] { return ModalRoute::topOf(host->window.get()) != nullptr; }));
    // Every write of a setting now fails.
    run([](Db& db) {
        for (const char* when : {"INSERT", "UPDATE"})
            db.execute(QStringLiteral("CREATE TRIGGER no_settings_%1 BEFORE %1 ON app_settings "
                                      "BEGIN SELECT RAISE(ABORT, 'settings refused'); END")
                           .arg(QLatin1String(when)));
    });
    host->window->findChild<QPushButton*>(QStringLiteral("lookupConsentYes"))->click();
    ASSERT_TRUE(waitUntil([this] { return !shownSnackText(host->window.get()).isEmpty(); }));
    EXPECT_FALSE(shownSnackText(host->window.get()).contains(QStringLiteral("settings refused")));
    EXPECT_NE(host->window->findChild<QWidget*>(QStringLiteral("lookupConsentSheet")), nullptr);
    EXPECT_FALSE(read(settingsProvider(*scope)).lookupSyncAsked);
    // The answer may be given again.
    auto* yes = host->window->findChild<QPushButton*>(QStringLiteral("lookupConsentYes"));
    ASSERT_NE(yes, nullptr);
    EXPECT_TRUE(yes->isEnabled());
}

TEST_F(HomeScreenTest, TourWalksTheHomeAndMarksItselfDone) {
    buildShop();
    setting(QStringLiteral("privacy_mode"), QStringLiteral("false"));
    signIn(UserRole::manager);
    showHome(720, 1000);
    // The consent question comes first: no tour while it is unanswered.
    ASSERT_TRUE(waitUntil([this] { return ModalRoute::topOf(host->window.get()) != nullptr; }));
    EXPECT_EQ(tourOverlay(), nullptr);
    host->window->findChild<QPushButton*>(QStringLiteral("lookupConsentYes"))->click();
    ASSERT_TRUE(waitUntil([this] { return tourOverlay() != nullptr; }));
    auto* overlay = tourOverlay();
    // The card fills on the next turn.
    waitUntil([&] { return overlay->findChild<QPushButton*>(QStringLiteral("tourNext")); });
    QStringList titles;
    for (int step = 0; step < 7; ++step) {
        ASSERT_TRUE(waitUntil([&] { return overlay->currentIndex() == step; })) << step;
        waitForAnimations(host->window.get());
        titles << labelText(overlay, "tourTitle");
        EXPECT_EQ(overlay->targetRect().has_value(), step >= 1 && step <= 5) << step;
        expectTourCardWhole(overlay, step);
        saveScreenshot(*host->window, QStringLiteral("tour_step_%1").arg(step));
        if (step < 6) overlay->findChild<QPushButton*>(QStringLiteral("tourNext"))->click();
    }
    EXPECT_EQ(titles.front(), QStringLiteral("أهلًا بيك في بيلومار"));
    EXPECT_EQ(titles.back(), QStringLiteral("كده انت جاهز"));
    overlay->findChild<QPushButton*>(QStringLiteral("tourOpenSettings"))->click();
    ASSERT_TRUE(waitUntil(
        [this] { return navigator->topPage()->objectName() == QLatin1String("settingsScreen"); }));
    const auto map = run([](Db& db) { return loadSettingsMap(db); });
    EXPECT_EQ(map.value(QStringLiteral("tour_done")), QStringLiteral("true"));
}

// Enter takes the tour on as its button does: the keys are the tour's while it shows.
TEST_F(HomeScreenTest, EnterAdvancesTheTour) {
    buildShop();
    signIn(UserRole::manager);
    showHome(720, 1000);
    ASSERT_TRUE(waitUntil([this] { return ModalRoute::topOf(host->window.get()) != nullptr; }));
    host->window->findChild<QPushButton*>(QStringLiteral("lookupConsentYes"))->click();
    ASSERT_TRUE(waitUntil([this] { return tourOverlay() != nullptr; }));
    auto* overlay = tourOverlay();
    ASSERT_TRUE(
        waitUntil([&] { return overlay->findChild<QPushButton*>(QStringLiteral("tourNext")); }));
    for (int step = 0; step < 3; ++step) {
        ASSERT_TRUE(waitUntil([&] { return overlay->currentIndex() == step; })) << step;
        QWidget* keys = QApplication::focusWidget();
        ASSERT_TRUE(keys && (keys == overlay || overlay->isAncestorOf(keys))) << step;
        QTest::keyClick(keys, Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return overlay->currentIndex() == step + 1; })) << step;
    }
}

TEST_F(HomeScreenTest, SkippingTheTourStillMarksItDoneAndAnEmployeeNeverSeesIt) {
    buildShop();
    setting(QStringLiteral("lookup_sync_asked"), QStringLiteral("true"));
    signIn(UserRole::employee, 255);
    showHome();
    spinEventLoop(100);  // no tour may start
    EXPECT_EQ(tourOverlay(), nullptr);
    host.reset();
    signIn(UserRole::manager);
    showHome();
    ASSERT_TRUE(waitUntil([this] { return tourOverlay() != nullptr; }));
    // The card fills on the next turn.
    waitUntil([this] { return host->window->findChild<QPushButton*>(QStringLiteral("tourSkip")); });
    host->window->findChild<QPushButton*>(QStringLiteral("tourSkip"))->click();
    ASSERT_TRUE(waitUntil([this] {
        return run([](Db& db) { return loadSettingsMap(db); }).value(QStringLiteral("tour_done")) ==
               QLatin1String("true");
    }));
    EXPECT_EQ(navigator->depth(), 1);
}

}  // namespace
