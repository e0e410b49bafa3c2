/*
 * Runs runWriteAction from the press to its outcome and checks what each ending leaves behind: the
 * outcome, the busy flag, the showBusy calls, the snack text and the data revision. A case takes a
 * ready WriteAction from the fixture, changes the field it is about and passes a write to run.
 * Most writes hang on a promise the fixture holds, so a case must first wait until the write has
 * started, then settle the promise, and only then await the task; awaiting earlier would wait for
 * an answer nobody gives.
 */
#include "kit/WriteAction.h"

#include <gtest/gtest.h>
#include <QPromise>
#include <QPushButton>
#include <QTest>
#include <stdexcept>

#include "backup/HandoverRole.h"
#include "kit/ModalRoute.h"
#include "kit/SnackBar.h"
#include "shell/BusyCounter.h"
#include "shell/FriendlyError.h"
#include "testkit/AwaitTask.h"
#include "testkit/HomeShop.h"

namespace {

// The write action's order with a fake write: a promise the test settles, a view the test may
// destroy while the write runs, and the signed-in user's rights set per case.
class WriteActionTest : public HomeShopFixture {
  protected:
    void SetUp() override {
        HomeShopFixture::SetUp();
        // The cached role is dropped before and after each test so that none inherits another's.
        // Holder is the default because the hand-over question appears under notHolder, and a case
        // that doesn't click its buttons would hang on it.
        resetHandoverRoleCache();
        writeHandoverRole(HandoffRole::holder);
        host = std::make_unique<UiHost>();
        view = new QWidget(host->window.get());
        view->resize(400, 400);
        view->show();
        signIn(UserRole::manager);
    }
    void TearDown() override {
        resetHandoverRoleCache();
        HomeShopFixture::TearDown();
    }

    // Actions built here share the fixture's one busy flag, so two of them behave like two presses
    // of the same button.
    WriteAction action() {
        WriteAction a;
        a.scope = scope.get();
        a.view = view;
        a.rights = {{Permission::editContracts, QStringLiteral("تعديل العقود مش من صلاحياتك.")}};
        a.busy = &busy;
        // Keeps the calls in order: {true} means the view went busy and stayed so, {true, false}
        // that it was armed again.
        a.showBusy = [this](bool on) { busyShown.push_back(on); };
        a.successText = QStringLiteral("اتحفظ");
        return a;
    }
    // A write that counts its starts and answers the promise the test settles.
    auto fakeWrite() {
        return [this] {
            ++writes;
            // Made only when the write is really called, so a non-null promise is the sign the
            // cases wait for. A new start replaces the previous promise.
            promise = std::make_shared<QPromise<std::optional<QString>>>();
            promise->start();
            return promise->future();
        };
    }
    // Needs a started write, since the promise is null before that. An empty answer means
    // committed, a text is the refusal; the result goes in before finish(), because a finished
    // promise takes no more results.
    void settle(std::optional<QString> answer) {
        promise->addResult(std::move(answer));
        promise->finish();
    }
    std::int64_t revision() { return scope->dataRevision().get(); }
    // No snack bar gives an empty string, so comparing with QString() checks that nothing was
    // said.
    QString snackText() {
        SnackBar* snack = SnackBar::current(host->window.get());
        return snack ? snack->text() : QString();
    }
    QWidget* window() { return host->window.get(); }

    // Turns null when the widget is deleted, whether by a test or by the window that owns it.
    QPointer<QWidget> view;
    bool busy = false;
    std::vector<bool> busyShown;
    int writes = 0;
    int afterWrites = 0;
    std::shared_ptr<QPromise<std::optional<QString>>> promise;
};

using End = WriteOutcome<std::optional<QString>>::End;

TEST_F(WriteActionTest, ARightMissingAtThePressStopsBeforeTheWrite) {
    signIn(UserRole::employee, allRightsBut({Permission::editContracts}));
    const std::int64_t before = revision();
    auto outcome = awaitTask(runWriteAction(action(), fakeWrite()));
    EXPECT_EQ(outcome.end, End::notStarted);
    EXPECT_EQ(writes, 0);
    EXPECT_FALSE(busy);
    EXPECT_TRUE(busyShown.empty());
    EXPECT_EQ(snackText(), QStringLiteral("تعديل العقود مش من صلاحياتك."));
    EXPECT_EQ(revision(), before);
}

TEST_F(WriteActionTest, TheConfirmationComesFirstAndANoEndsSilently) {
    int asked = 0;
    WriteAction a = action();
    a.confirm = [&asked]() -> QCoro::Task<bool> {
        ++asked;
        co_return false;
    };
    signIn(UserRole::employee, 0);  // not asked: the confirmation said no first
    auto outcome = awaitTask(runWriteAction(std::move(a), fakeWrite()));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(outcome.end, End::notStarted);
    EXPECT_EQ(writes, 0);
    // This user has no rights, so a rights check would have shown its sentence; the empty text
    // proves the refusal at the confirmation ended the action first.
    EXPECT_EQ(snackText(), QString());
}

TEST_F(WriteActionTest, AFailingConfirmationIsTheWritesFailure) {
    WriteAction a = action();
    a.errorPrefix = QStringLiteral("مقدرناش نحفظ الصورة: ");
    a.describeError = [](const std::exception_ptr&) { return QStringLiteral("الملف مش صورة"); };
    a.confirm = []() -> QCoro::Task<bool> {
        throw std::runtime_error("picker");
        // Never reached, but it makes the lambda a coroutine: the throw is then stored in the task
        // and comes out when the task is awaited, not at the call.
        co_return true;
    };
    auto outcome = awaitTask(runWriteAction(std::move(a), fakeWrite()));
    EXPECT_EQ(outcome.end, End::failed);
    EXPECT_EQ(writes, 0);
    EXPECT_FALSE(busy);
    EXPECT_EQ(snackText(), QStringLiteral("مقدرناش نحفظ الصورة: الملف مش صورة"));
}

TEST_F(WriteActionTest, TheHandOverQuestionAnsweredNoStopsBeforeTheWrite) {
    writeHandoverRole(HandoffRole::notHolder);
    for (const bool busyWhileAsking : {false, true}) {
        SCOPED_TRACE(busyWhileAsking);
        WriteAction a = action();
        a.busyWhileAsking = busyWhileAsking;
        auto running = runWriteAction(std::move(a), fakeWrite());
        waitUntil([&] { return window()->findChild<QPushButton*>(QStringLiteral("confirmNo")); });
        EXPECT_EQ(busy, busyWhileAsking);
        QTest::mouseClick(window()->findChild<QPushButton*>(QStringLiteral("confirmNo")),
                          Qt::LeftButton);
        auto outcome = awaitTask(std::move(running));
        EXPECT_EQ(outcome.end, End::notStarted);
        EXPECT_EQ(writes, 0);
        EXPECT_FALSE(busy);
        // Wait for the old question to go, or the next round could find its button and click that
        // one instead of its own.
        waitUntil([&] { return !window()->findChild<QPushButton*>(QStringLiteral("confirmNo")); });
    }
}

TEST_F(WriteActionTest, ARightLostWhileTheHandOverQuestionIsOpenStopsTheWrite) {
    writeHandoverRole(HandoffRole::notHolder);
    auto running = runWriteAction(action(), fakeWrite());
    waitUntil([&] { return window()->findChild<QPushButton*>(QStringLiteral("confirmYes")); });
    // The manager passed at the press; the rights vanish only now, with the question open. Ending
    // as notStarted after a yes shows the rights are checked after the answer too.
    signIn(UserRole::employee, 0);
    QTest::mouseClick(window()->findChild<QPushButton*>(QStringLiteral("confirmYes")),
                      Qt::LeftButton);
    EXPECT_EQ(awaitTask(std::move(running)).end, End::notStarted);
    EXPECT_EQ(writes, 0);
}

TEST_F(WriteActionTest, TheViewDestroyedDuringTheWriteIsNotTouched) {
    struct Case {
        const char* name;
        std::optional<QString> answer;  // none: the write fails
        bool fails;
        bool revisionRises;
    };
    // Committed and failed both carry an empty answer; the fails flag decides whether the promise
    // gets an exception or the answer.
    for (const Case& c : {Case{"committed", std::nullopt, false, true},
                          Case{"refused", QStringLiteral("مرفوض"), false, false},
                          Case{"failed", std::nullopt, true, false}}) {
        SCOPED_TRACE(c.name);
        view = new QWidget(window());
        view->show();
        // The last round left this true, which would satisfy half of the wait below before the new
        // write had marked anything.
        busy = false;
        busyShown.clear();
        const std::int64_t before = revision();
        auto running = runWriteAction(action(), fakeWrite(), [this] { ++afterWrites; });
        ASSERT_TRUE(waitUntil([&] { return promise != nullptr && busy; }));
        EXPECT_EQ(busyShown, std::vector<bool>{true});
        delete view.data();
        busy = true;  // the flag of a view that is gone: nothing may write it now
        if (c.fails) {
            promise->setException(std::make_exception_ptr(std::runtime_error("disk")));
            promise->finish();
        } else {
            settle(c.answer);
        }
        auto outcome = awaitTask(std::move(running));
        EXPECT_FALSE(outcome.shown);
        EXPECT_TRUE(busy);
        EXPECT_EQ(busyShown, std::vector<bool>{true});
        EXPECT_EQ(afterWrites, 0);
        EXPECT_EQ(snackText(), QString());
        // A commit raises the revision even with its view gone, while the snack and the
        // after-write step are skipped; refused and failed leave it as it was.
        EXPECT_EQ(revision() > before, c.revisionRises);
        // Back to null so that the next round waits for its own write, not the one already
        // finished.
        promise.reset();
    }
}

TEST_F(WriteActionTest, AFailureShowsTheFriendlySentenceAndArmsAgain) {
    WriteAction a = action();
    a.errorPrefix = QStringLiteral("مقدرناش نحفظ: ");
    const std::int64_t before = revision();
    auto running = runWriteAction(std::move(a), fakeWrite(), [this] { ++afterWrites; });
    ASSERT_TRUE(waitUntil([&] { return promise != nullptr; }));
    promise->setException(std::make_exception_ptr(std::runtime_error("خطأ: الملف مقفول")));
    promise->finish();
    auto outcome = awaitTask(std::move(running));
    EXPECT_EQ(outcome.end, End::failed);
    EXPECT_TRUE(outcome.shown);
    // Builds the expected text with friendlyError from an equal exception, so rewording that
    // sentence doesn't break this case.
    EXPECT_EQ(snackText(),
              QStringLiteral("مقدرناش نحفظ: ") +
                  friendlyError(std::make_exception_ptr(std::runtime_error("خطأ: الملف مقفول"))));
    EXPECT_EQ(SnackBar::current(window())->background(), QColor::fromRgb(AppColor::errorRed));
    EXPECT_FALSE(busy);
    // The extra parentheses keep the comma in the braces from splitting the macro's arguments.
    EXPECT_EQ(busyShown, (std::vector<bool>{true, false}));
    EXPECT_EQ(afterWrites, 0);
    EXPECT_EQ(revision(), before);
}

TEST_F(WriteActionTest, ARefusalIsShownAsItComes) {
    auto running = runWriteAction(action(), fakeWrite(), [this] { ++afterWrites; });
    ASSERT_TRUE(waitUntil([&] { return promise != nullptr; }));
    settle(QStringLiteral("فيه دفعة أحدث على العقد ده — اتراجع عنها الأول."));
    auto outcome = awaitTask(std::move(running));
    EXPECT_EQ(outcome.end, End::refused);
    EXPECT_EQ(snackText(), QStringLiteral("فيه دفعة أحدث على العقد ده — اتراجع عنها الأول."));
    EXPECT_FALSE(busy);
    EXPECT_EQ(afterWrites, 0);
}

TEST_F(WriteActionTest, SuccessShowsTheSnackAndRunsTheAfterWriteOnce) {
    const std::int64_t before = revision();
    int snackSeenByAfterWrite = 0;
    auto running = runWriteAction(action(), fakeWrite(), [&] {
        ++afterWrites;
        // Counts only if the success snack is already up; were the after-write step run first, the
        // text would still be empty and the count 0.
        if (snackText() == QStringLiteral("اتحفظ")) ++snackSeenByAfterWrite;
    });
    ASSERT_TRUE(waitUntil([&] { return promise != nullptr; }));
    settle(std::nullopt);
    auto outcome = awaitTask(std::move(running));
    EXPECT_TRUE(outcome.committedHere());
    EXPECT_EQ(afterWrites, 1);
    EXPECT_EQ(snackSeenByAfterWrite, 1);
    EXPECT_EQ(SnackBar::current(window())->background(), QColor::fromRgb(AppColor::successGreen));
    EXPECT_GT(revision(), before);
    // Without a committed flag the action is one of many: it arms again.
    EXPECT_FALSE(busy);
}

TEST_F(WriteActionTest, ACommittedWriteNeverArmsAgain) {
    bool committed = false;
    WriteAction a = action();
    a.committed = &committed;
    // Passed as a copy because the same action is pressed again below, with its pointer to the
    // same committed flag.
    auto running = runWriteAction(a, fakeWrite());
    ASSERT_TRUE(waitUntil([&] { return promise != nullptr; }));
    settle(std::nullopt);
    EXPECT_TRUE(awaitTask(std::move(running)).committedHere());
    EXPECT_TRUE(committed);
    EXPECT_TRUE(busy);  // the save stays greyed out
    EXPECT_EQ(busyShown, std::vector<bool>{true});
    // With busy out of the way, only the committed flag can stop the second press; writes staying
    // at 1 shows that it does.
    busy = false;  // even with the busy mark cleared by a rebuild
    EXPECT_EQ(awaitTask(runWriteAction(a, fakeWrite())).end, End::notStarted);
    EXPECT_EQ(writes, 1);
}

TEST_F(WriteActionTest, ASecondPressWhileTheWriteRunsStartsNothing) {
    auto first = runWriteAction(action(), fakeWrite());
    ASSERT_TRUE(waitUntil([&] { return promise != nullptr; }));
    // Can be awaited while the first write still hangs, because it ends before reaching a write of
    // its own.
    EXPECT_EQ(awaitTask(runWriteAction(action(), fakeWrite())).end, End::notStarted);
    EXPECT_EQ(writes, 1);
    settle(std::nullopt);
    EXPECT_TRUE(awaitTask(std::move(first)).committed());
}

TEST_F(WriteActionTest, AnswersAndTasksReachTheAfterWriteAndTheCounterIsHeldMeanwhile) {
    WriteAction a = action();
    a.holdBusyCounter = true;
    // With no success text a commit shows no snack, which the empty snackText() below confirms.
    a.successText.clear();
    // The counter is compared with its value at the start, not with zero: from 0 it must read 1
    // inside the write and 0 again afterwards.
    const int counted = busyCounter();
    int seenDuringWrite = -1;
    std::int64_t answered = 0;
    // A plain number has no way to refuse, so 7 counts as committed and reaches both the
    // after-write step and outcome.value.
    auto make = [&]() -> QCoro::Task<std::int64_t> {
        seenDuringWrite = busyCounter();
        co_return 7;
    };
    auto outcome =
        awaitTask(runWriteAction(std::move(a), make, [&](std::int64_t n) { answered = n; }));
    EXPECT_EQ(seenDuringWrite, counted + 1);
    EXPECT_EQ(busyCounter(), counted);
    EXPECT_EQ(answered, 7);
    EXPECT_EQ(outcome.value, 7);
    EXPECT_EQ(snackText(), QString());

    // An answer type of its own can refuse as well, through a filled refusal member.
    struct Answer {
        std::optional<QString> refusal;
    };
    auto refused = [] {
        QPromise<Answer> p;
        p.start();
        p.addResult(Answer{QStringLiteral("لأ")});
        // Finished before p goes out of scope, since destroying an unfinished QPromise cancels its
        // future; the result lives on in the returned future.
        p.finish();
        return p.future();
    };
    EXPECT_EQ(awaitTask(runWriteAction(action(), refused)).end, WriteOutcome<Answer>::End::refused);
    // A write without a value has nothing to refuse with: finishing without an exception is the
    // commit.
    auto done = [] {
        QPromise<void> p;
        p.start();
        p.finish();
        return p.future();
    };
    EXPECT_TRUE(awaitTask(runWriteAction(action(), done)).committed());
}

}  // namespace
