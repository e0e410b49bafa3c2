#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "data/QueryHelpers.h"
#include "kit/Navigator.h"
#include "lookup/LocalLookupContract.h"
#include "lookup/LookupPublisher.h"
#include "lookup/LookupResultRules.h"
#include "lookup/LookupService.h"
#include "lookup/ui/LookupResultsView.h"
#include "lookup/ui/LookupScreen.h"
#include "shell/DateText.h"
#include "shell/MoneyText.h"
#include "testkit/AwaitFuture.h"
#include "testkit/AwaitTask.h"
#include "testkit/FakeLookupServer.h"
#include "testkit/HomeShop.h"
#include "testkit/Screenshot.h"

namespace {

QString shownLabel(const QWidget* root, const char* name) {
    const auto* label = findShown<QLabel>(root, name);
    return label ? label->text() : QString();
}

class LookupPortalWalk : public HomeShopFixture {
  protected:
    void TearDown() override {
        if (customerScope)
            waitUntil(
                [this] { return lookupServiceProvider(*customerScope).refreshesRunning() == 0; });
        customerHost.reset();
        customerScope.reset();
        runPostedEvents();
        customerFolders.reset();
        fake.release();
        HomeShopFixture::TearDown();
    }

    FakeLookupServer fake;
    std::unique_ptr<TempFolders> customerFolders;
    std::unique_ptr<AppScope> customerScope;
    std::unique_ptr<UiHost> customerHost;
};

}  // namespace

// A contract sold in the shop is published, then looked up by its code in customer mode on
// another computer (another home folder and database): the customer sees what the shop sees.
TEST_F(LookupPortalWalk, ASaleInTheShopReadsTheSameInCustomerModeElsewhere) {
    buildShop();
    setting(QStringLiteral("lookup_sync_enabled"), QStringLiteral("true"));
    setting(QStringLiteral("lookup_hash_v2_done"), QStringLiteral("true"));
    setting(QStringLiteral("business_name"), QStringLiteral("معرض النور"));
    ASSERT_TRUE(fake.start());
    fake.requireToken("shop-token");

    // The shop publishes with the real derivations and encryption.
    LookupPublisher publisher(scope->database(), fake.baseUrl());
    publisher.credentials = [](const SettingsMap&) {
        return LookupCredentials{QStringLiteral("device-1"), QStringLiteral("shop-token")};
    };
    const std::int64_t sent = awaitTask(runLookupPublishing(publisher), 120000);
    EXPECT_EQ(sent, 4);  // the four installment sales of the shop
    const QString code =
        awaitFuture(scope->database().contractById(phone))->lookupCode.value_or(QString());
    ASSERT_FALSE(code.isEmpty());
    const std::optional<LookupContract> shop =
        awaitFuture(buildLocalLookupContract(scope->database(), phone));
    ASSERT_TRUE(shop);
    ASSERT_TRUE(shop->nextDue);
    ASSERT_GT(shop->remaining, 0);

    // The server holds no readable name, phone, item or amount.
    const std::string held = fake.storedText();
    for (const QString& plain :
         {QStringLiteral("منى عادل"), QStringLiteral("موبايل"), QStringLiteral("معرض النور"),
          QStringLiteral("111 222 3333"), code, QString::number(shop->remaining)}) {
        SCOPED_TRACE(plain.toStdString());
        EXPECT_EQ(held.find(plain.toStdString()), std::string::npos);
    }

    // Customer mode on another computer: its own home folder and an empty database.
    customerFolders = std::make_unique<TempFolders>();
    customerScope = std::make_unique<AppScope>();
    lookupServiceProvider(*customerScope).setServerBase(fake.baseUrl());
    customerHost = std::make_unique<UiHost>();
    Navigator* nav = fillWithNavigator(customerHost->window.get());
    auto* screen = new LookupScreen(*customerScope, true);
    nav->push(screen);
    runPostedEvents();
    // The customer types the code as it stands on his paper, in small letters.
    screen->codeField()->setText(code.toLower());
    findShown<QPushButton>(screen, "lookupButton")->click();
    ASSERT_TRUE(waitUntil([screen] { return !screen->isBusy(); }, 60000));
    ASSERT_TRUE(screen->result()) << screen->error().value_or(QString()).toStdString();
    EXPECT_FALSE(screen->isFromCache());
    EXPECT_EQ(fake.lookupRequests().size(), 1u);

    // The same remaining amount and next installment as in the shop.
    const LookupContract& seen = *screen->result();
    EXPECT_EQ(seen.remaining, shop->remaining);
    EXPECT_EQ(seen.nextDue, shop->nextDue);
    EXPECT_EQ(nextLookupInstallmentAmount(seen), nextLookupInstallmentAmount(*shop));
    EXPECT_EQ(seen.rows, shop->rows);
    auto* results = findShown<LookupResultsView>(screen, "lookupResultsView");
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(shownLabel(results, "lookupRemaining"), formatMoney(shop->remaining));
    EXPECT_EQ(shownLabel(results, "nextDueDate"), formatDateArabic(*shop->nextDue));
    EXPECT_EQ(shownLabel(results, "nextDueAmount"),
              formatMoney(nextLookupInstallmentAmount(*shop)));
    // Found on the customer's machine: saved there, and nothing of the shop's database.
    ASSERT_TRUE(waitUntil([screen] { return screen->savedCodes().size() == 1; }));
    EXPECT_EQ(screen->savedCodes().front().code, code);
    waitForAnimations(customerHost->window.get());
    saveScreenshot(*customerHost->window, QStringLiteral("lookup-walk-customer"));
}
