#pragma once

// A small shop behind a root scope with a manager signed in and a navigator in a shown window,
// for the contract screens and sheets; with the steps a user takes on them.
#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <functional>

#include "data/QueryHelpers.h"
#include "engine/UndoAudit.h"
#include "kit/GradientAppBar.h"
#include "kit/ModalRoute.h"
#include "kit/MoneyField.h"
#include "kit/Navigator.h"
#include "kit/RouteOpeners.h"
#include "kit/SharedViews.h"
#include "sales/ContractBundleProvider.h"
#include "sales/ui/ContractEditScreen.h"
#include "sales/ui/ContractPage.h"
#include "shell/DateText.h"
#include "shell/MoneyText.h"
#include "testkit/DatabaseDump.h"
#include "testkit/HomeShop.h"
#include "testkit/Screenshot.h"
#include "testkit/ShopRows.h"

class ContractScreensFixture : public HomeShopFixture {
  public:
    void SetUp() override {
        HomeShopFixture::SetUp();
        buildShop();
        signIn(UserRole::manager);
        host = std::make_unique<UiHost>();
        navigator = fillWithNavigator(host->window.get());
        navigator->push(new QWidget());
    }
    QWidget* window() { return host->window.get(); }
    // A screenshot once the window has shown and laid out what it was given.
    void snap(const QString& name) {
        runPostedEvents();
        waitForAnimations(window());
        runPostedEvents();
        saveScreenshot(*window(), name);
    }

    // Waits for the data of the contract screen just opened.
    template <class Screen>
    Screen* opened(const char* readyName) {
        auto* screen = qobject_cast<QWidget*>(navigator->topPage());
        EXPECT_TRUE(waitUntil([&] { return findShown(screen, readyName) != nullptr; }));
        return static_cast<Screen*>(screen);
    }
    // The contract's page, opened as the customer's file opens it, under an item name.
    CustomerFileContractSheet* openContractPage(std::int64_t id,
                                                const char* readyName = "contractStanding") {
        openContract(*scope, navigator->topPage(), id, QStringLiteral("من الملف"));
        auto* page = opened<CustomerFileContractSheet>(readyName);
        runPostedEvents();  // its later cards, built on the next turns
        return page;
    }
    ContractEditScreen* openEdit(std::int64_t id) {
        openContractEdit(*scope, navigator->topPage(), id);
        return opened<ContractEditScreen>("editSaveButton");
    }

    ModalRoute* waitForRoute() {
        EXPECT_TRUE(waitUntil([this] { return ModalRoute::topOf(window()) != nullptr; }));
        return ModalRoute::topOf(window());
    }
    // Clicks the named button of the dialog on top.
    void answer(const char* button) {
        ModalRoute* route = waitForRoute();
        ASSERT_NE(route, nullptr) << button;
        auto* b = route->findChild<QPushButton*>(QString::fromLatin1(button));
        ASSERT_NE(b, nullptr) << button;
        b->click();
        runPostedEvents();
    }
    void dismissRoute() {
        ModalRoute* route = waitForRoute();
        ASSERT_NE(route, nullptr);
        route->close(std::nullopt);
        runPostedEvents();
    }
    void typeMoney(QWidget* screen, const char* field, const QString& text) {
        auto* f = findShown<MoneyField>(screen, field);
        ASSERT_NE(f, nullptr) << field;
        f->input()->selectAll();
        typeText(f->input(), text);
        runPostedEvents();
    }
    void setText(QWidget* screen, const char* field, const QString& text) {
        auto* e = findShown<QLineEdit>(screen, field);
        ASSERT_NE(e, nullptr) << field;
        e->setText(text);
    }
    // Picks a sale date in the calendar the sale-date row opens.
    void pickSaleDate(QWidget* screen, const QDate& date) {
        findShown<QPushButton>(screen, "editSaleDate")->click();
        ModalRoute* route = waitForRoute();
        ASSERT_NE(route, nullptr);
        route->findChild<QCalendarWidget*>(QStringLiteral("datePickerCalendar"))
            ->setSelectedDate(date);
        answer("datePickerOk");
        ASSERT_TRUE(waitUntil([this] { return !ModalRoute::topOf(window()); }));
    }
    QString valueOf(QWidget* root, const char* rowName) {
        auto* row = findShown<LabelValueRow>(root, rowName);
        return row ? row->valueView()->text() : QStringLiteral("<none>");
    }
    QStringList auditActions() {
        return run([](Db& db) {
            QStringList out;
            for (const AuditLogData& e : auditEntries(db)) out << e.action;
            return out;
        });
    }
    // The contract's schedule as stored.
    Schedule storedSchedule(std::int64_t contractId) {
        return run([contractId](Db& db) {
            Schedule out;
            for (const InstallmentRow& r : installmentsOfContract(db, contractId))
                out.push_back(scheduleRowFromInstallmentRow(r));
            return out;
        });
    }
    bool screenClosed(QWidget* screen) { return navigator->topPage() != screen; }
    Navigator* navigator = nullptr;
};
