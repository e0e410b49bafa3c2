#pragma once

#include <gtest/gtest.h>

#include <QDateTime>

#include "data/AppDatabase.h"
#include "data/CompanionForms.h"
#include "data/Companions.h"
#include "engine/Plan.h"
#include "engine/PostPayment.h"
#include "platform/Platform.h"
#include "sales/CreateSale.h"
#include "security/CurrentUser.h"
#include "security/SettingsStore.h"
#include "shell/AppScope.h"
#include "testkit/Dates.h"
#include "testkit/FakeUrlOpener.h"
#include "testkit/Fakes.h"
#include "testkit/ScopeFixture.h"
#include "testkit/ScopeSettings.h"
#include "testkit/UiHost.h"

// Every right of a signed-in user but the ones taken.
inline std::int64_t allRightsBut(std::initializer_list<Permission> taken) {
    std::int64_t bits = 255;
    for (Permission p : taken) bits &= ~permissionBit(p);
    return bits;
}

// A small shop built with the program's own operations, behind a root scope, with the clock at
// 2024-06-15 12:00 local time and a fake URL opener.
class HomeShopFixture : public ScopeFixture {
  protected:
    void SetUp() override {
        Platform::setClock(clock);
        Platform::setUrlOpener(opener);
    }
    void TearDown() override {
        host.reset();
        scope.reset();
        runPostedEvents();
        ScopeFixture::TearDown();
    }

    std::int64_t customer(const QString& name, const QString& phone1,
                          OptText phone2 = std::nullopt) {
        return run([=](Db& db) {
            CustomersCompanion c;
            c.name = name;
            c.phone1 = phone1;
            c.phone2 = phone2;
            return db.insert(schema::customers(), columnValues(c));
        });
    }
    // An installment sale with a fixed profit: months of (cost - down) / months each, due on
    // the 10th from the month after the sale.
    std::int64_t sale(std::int64_t customerId, const QString& device, std::int64_t cost,
                      std::int64_t down, std::int64_t months, const QDateTime& saleDate) {
        PlanInput in;
        in.cost = cost;
        in.marginType = MarginType::amount;
        in.downPayment = down;
        in.months = months;
        in.interestMode = InterestMode::fixedAmount;
        in.roundingUnit = 100;
        const PlanResult plan = computePlan(in);
        return run([=](Db& db) {
            return createSale(db, QStringLiteral("المدير"), customerId, device, std::nullopt, 10,
                              in, plan, saleDate);
        });
    }
    void collect(std::int64_t contractId, std::int64_t amount, const QDateTime& at,
                 std::int64_t lateFee = 0) {
        run([=](Db& db) {
            collectPayment(db, amount, QStringLiteral("المدير"), contractId, {}, std::nullopt,
                           lateFee, PaymentMethod::cash, at);
        });
    }
    void setting(const QString& key, const QString& value) {
        storeSettingAndRaise(*scope, key, value);
    }
    void signIn(UserRole role, std::int64_t permissions = 255) {
        signInTestUser(*scope, role, permissions);
    }

    // The shop: four customers, three running sales with payments, one finished.
    void buildShop() {
        const auto ahmed = customer(QStringLiteral("أحمد سمير"), QStringLiteral("0100 123 4567"));
        const auto mona = customer(QStringLiteral("منى عادل"), QStringLiteral("123"),
                                   QStringLiteral("+20 111 222 3333"));
        const auto karim = customer(QStringLiteral("كريم فتحي"), QStringLiteral("01234567890"));
        const auto hoda = customer(QStringLiteral("هدى ناصر"), QStringLiteral("01099887766"));
        fridge = sale(ahmed, QStringLiteral("تلاجة"), 1400000, 200000, 6, day(2024, 1, 20));
        phone = sale(mona, QStringLiteral("موبايل"), 600000, 100000, 5, day(2024, 3, 5));
        tv = sale(karim, QStringLiteral("شاشة"), 900000, 0, 3, day(2024, 5, 1));
        washer = sale(hoda, QStringLiteral("غسالة"), 300000, 0, 1, day(2024, 5, 20));
        // Fridge: months of 2000 ج due Feb..Jul 10; all but July paid.
        for (int m = 2; m <= 6; ++m)
            collect(fridge, 200000, QDateTime(QDate(2024, m, 10), QTime(11, 0)));
        // Phone: months of 1000 ج due Apr..Aug 10; April paid, May and June open.
        collect(phone, 100000, QDateTime(QDate(2024, 4, 12), QTime(18, 0)));
        // TV: months of 3000 ج due Jun..Aug 10; part of June paid today at 23:59.
        collect(tv, 120000, QDateTime(QDate(2024, 6, 15), QTime(23, 59)));
        // Washer: one month due Jun 10, paid today with a late fee.
        collect(washer, 300000, QDateTime(QDate(2024, 6, 15), QTime(10, 0)), 5000);
        bumpDataRevision(*scope);
    }

    std::int64_t fridge = 0, phone = 0, tv = 0, washer = 0;
    std::shared_ptr<FakeClock> clock =
        std::make_shared<FakeClock>(QDateTime(QDate(2024, 6, 15), QTime(12, 0)));
    std::shared_ptr<FakeUrlOpener> opener = std::make_shared<FakeUrlOpener>();
    std::unique_ptr<UiHost> host;
};
