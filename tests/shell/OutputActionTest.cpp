#include "kit/OutputAction.h"

#include <gtest/gtest.h>
#include <QPromise>
#include <stdexcept>

#include "kit/SnackBar.h"
#include "shell/BusyCounter.h"
#include "testkit/AwaitTask.h"
#include "testkit/HomeShop.h"
#include "testkit/Wait.h"

namespace {

// The output action's order with a fake output: a promise the test settles (a file handed on,
// or an error), a view the test may destroy while it runs, and the signed-in user's rights set
// per case.
class OutputActionTest : public HomeShopFixture {
  protected:
    void SetUp() override {
        HomeShopFixture::SetUp();
        host = std::make_unique<UiHost>();
        view = new QWidget(host->window.get());
        view->resize(400, 400);
        view->show();
        signIn(UserRole::manager);
    }

    OutputAction action() {
        OutputAction a;
        a.scope = scope.get();
        a.view = view;
        a.rights = {{Permission::viewProfit, QStringLiteral("الأرباح مش من صلاحياتك.")}};
        a.busy = &busy;
        a.showBusy = [this](bool on) { busyShown.push_back(on); };
        a.holdBusyCounter = true;
        a.errorPrefix = QStringLiteral("مقدرناش نشارك التقرير: ");
        return a;
    }
    // An output that counts its starts, reads the busy counter and flag as it starts, and
    // answers the promise the test settles.
    auto fakeOutput() {
        return [this] {
            ++starts;
            counterWhileRunning = busyCounter();
            busyWhileRunning = busy;
            promise = std::make_shared<QPromise<QString>>();
            promise->start();
            return promise->future();
        };
    }
    static QString savedSnack(const QString& path) { return QStringLiteral("اتحفظ في ") + path; }
    QString snackText() {
        SnackBar* snack = SnackBar::current(host->window.get());
        return snack ? snack->text() : QString();
    }
    QColor snackColour() {
        SnackBar* snack = SnackBar::current(host->window.get());
        return snack ? snack->background() : QColor();
    }

    QPointer<QWidget> view;
    bool busy = false;
    std::vector<bool> busyShown;
    int starts = 0;
    int counterWhileRunning = -1;
    bool busyWhileRunning = false;
    std::shared_ptr<QPromise<QString>> promise;
};

using OutputEnd = OutputOutcome<QString>::End;

TEST_F(OutputActionTest, ARightMissingAtThePressStopsBeforeAnythingIsMade) {
    signIn(UserRole::employee, allRightsBut({Permission::viewProfit}));
    const int counted = busyCounter();
    auto outcome = awaitTask(runOutputAction(action(), fakeOutput(), savedSnack));
    EXPECT_EQ(outcome.end, OutputEnd::notStarted);
    EXPECT_TRUE(outcome.shown);
    EXPECT_EQ(starts, 0);
    EXPECT_FALSE(busy);
    EXPECT_TRUE(busyShown.empty());
    EXPECT_EQ(busyCounter(), counted);
    EXPECT_EQ(snackText(), QStringLiteral("الأرباح مش من صلاحياتك."));
    EXPECT_EQ(snackColour(), QColor::fromRgb(AppColor::errorRed));
}

// Busy and the busy counter up while the output runs, down after it, whichever way it ends;
// the success snack says what the answer was, the failure its prefix and the friendly error.
TEST_F(OutputActionTest, BusyAndTheCounterAreHeldWhileItRunsAndTheEndIsSaid) {
    struct Case {
        const char* name;
        bool fails;
        OutputEnd end;
        QString snack;
        QRgb colour;
    };
    const Case cases[] = {
        {"handed on", false, OutputEnd::done, QStringLiteral("اتحفظ في /x/تقرير.pdf"),
         AppColor::successGreen},
        {"failed", true, OutputEnd::failed,
         QStringLiteral("مقدرناش نشارك التقرير: مقدرناش نعمل المجلد في المستندات"),
         AppColor::errorRed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        busyShown.clear();
        const int counted = busyCounter();
        auto task = runOutputAction(action(), fakeOutput(), savedSnack);
        ASSERT_TRUE(waitUntil([&] { return promise && promise->future().isStarted(); }));
        EXPECT_TRUE(busyWhileRunning);
        EXPECT_EQ(counterWhileRunning, counted + 1);
        if (c.fails) {
            promise->setException(
                std::make_exception_ptr(std::runtime_error("مقدرناش نعمل المجلد في المستندات")));
        } else {
            promise->addResult(QStringLiteral("/x/تقرير.pdf"));
        }
        promise->finish();
        const OutputOutcome<QString> outcome = awaitTask(std::move(task));
        promise.reset();
        EXPECT_EQ(outcome.end, c.end);
        EXPECT_TRUE(outcome.shown);
        EXPECT_FALSE(busy);
        EXPECT_EQ(busyShown, (std::vector<bool>{true, false}));
        EXPECT_EQ(busyCounter(), counted);
        EXPECT_EQ(snackText(), c.snack);
        EXPECT_EQ(snackColour(), QColor::fromRgb(c.colour));
    }
}

TEST_F(OutputActionTest, APressWhileItRunsStartsNothing) {
    auto first = runOutputAction(action(), fakeOutput(), savedSnack);
    ASSERT_TRUE(waitUntil([&] { return starts == 1; }));
    const OutputOutcome<QString> second =
        awaitTask(runOutputAction(action(), fakeOutput(), savedSnack));
    EXPECT_EQ(second.end, OutputEnd::notStarted);
    EXPECT_EQ(starts, 1);
    promise->addResult(QStringLiteral("/x/a.csv"));
    promise->finish();
    EXPECT_EQ(awaitTask(std::move(first)).end, OutputEnd::done);
}

// The screen closed while its output ran: the output ends, the counter comes down, nothing of
// the view is touched and nothing is said.
TEST_F(OutputActionTest, AnOutputThatOutlivesItsScreenEndsQuietly) {
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "failed" : "handed on");
        view = new QWidget(host->window.get());
        view->show();
        auto* pressed = view.data();
        bool flag = false;
        OutputAction a = action();
        a.busy = &flag;
        a.showBusy = {};
        const int counted = busyCounter();
        auto task = runOutputAction(std::move(a), fakeOutput(), savedSnack);
        ASSERT_TRUE(waitUntil([&] { return flag; }));
        SnackBar::show(host->window.get(), QStringLiteral("قبل"));
        delete pressed;
        if (fails)
            promise->setException(std::make_exception_ptr(std::runtime_error("x")));
        else
            promise->addResult(QStringLiteral("/x/a.pdf"));
        promise->finish();
        const OutputOutcome<QString> outcome = awaitTask(std::move(task));
        EXPECT_FALSE(outcome.shown);
        EXPECT_EQ(outcome.end, fails ? OutputEnd::failed : OutputEnd::done);
        EXPECT_EQ(busyCounter(), counted);
        // The flag belonged to the view: it is left as it was.
        EXPECT_TRUE(flag);
        EXPECT_EQ(snackText(), QStringLiteral("قبل"));
    }
}

// The confirmation comes first; a no ends silently, an error is the output's failure. An answer
// that cannot be handed out is its refusal, red and without the prefix.
TEST_F(OutputActionTest, TheConfirmationAndARefusalEndBeforeTheSuccess) {
    OutputAction no = action();
    no.confirm = []() -> QCoro::Task<bool> { co_return false; };
    signIn(UserRole::employee, 0);  // not asked: the confirmation said no first
    EXPECT_EQ(awaitTask(runOutputAction(std::move(no), fakeOutput())).end, OutputEnd::notStarted);
    EXPECT_EQ(starts, 0);
    EXPECT_EQ(snackText(), QString());

    signIn(UserRole::manager);
    OutputAction failing = action();
    failing.confirm = []() -> QCoro::Task<bool> {
        throw std::runtime_error("القفل مش شغال");
        co_return true;
    };
    EXPECT_EQ(awaitTask(runOutputAction(std::move(failing), fakeOutput())).end, OutputEnd::failed);
    EXPECT_EQ(starts, 0);
    EXPECT_EQ(snackText(), QStringLiteral("مقدرناش نشارك التقرير: القفل مش شغال"));

    struct Pictures {
        int count = 0;
        std::optional<QString> refusal;
    };
    const auto say = [](const Pictures& p) {
        return QString::number(p.count) + QStringLiteral(" صور");
    };
    auto none = []() -> QCoro::Task<Pictures> {
        co_return Pictures{0, QStringLiteral("مفيش صورة")};
    };
    const auto refused = awaitTask(runOutputAction(action(), none, say));
    EXPECT_EQ(refused.end, OutputOutcome<Pictures>::End::refused);
    EXPECT_FALSE(busy);
    EXPECT_EQ(snackText(), QStringLiteral("مفيش صورة"));
    EXPECT_EQ(snackColour(), QColor::fromRgb(AppColor::errorRed));
    auto two = []() -> QCoro::Task<Pictures> { co_return Pictures{2, std::nullopt}; };
    OutputAction pictures = action();
    pictures.successDuration = SnackDuration::imagesSaved;
    EXPECT_TRUE(awaitTask(runOutputAction(std::move(pictures), two, say)).done());
    EXPECT_EQ(snackText(), QStringLiteral("2 صور"));
    EXPECT_EQ(SnackBar::current(host->window.get())->duration(), SnackDuration::imagesSaved);
}

}  // namespace
