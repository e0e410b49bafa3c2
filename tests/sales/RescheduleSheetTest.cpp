// The reschedule sheet on a small shop, through its widgets: the preview of each month count,
// the waived late fees, the save with its permission and hand-over checks, a double press, a
// failing write and a contract that is gone.
#include <QCoroTask>
#include <QTest>

#include "ContractScreensFixture.h"
#include "backup/HandoverRole.h"
#include "kit/SharedControls.h"
#include "kit/SnackBar.h"
#include "sales/ui/RescheduleSheet.h"

namespace {

// Drives the sheet through its own widgets and keeps the coroutine that waits for its answer in
// members, so a test can act on the open sheet and later look at result_.
class RescheduleSheetTest : public ContractScreensFixture {
  public:
    // The gate test writes a hand-over role; its cached value is dropped here so that it cannot
    // carry over into the next test.
    void TearDown() override {
        resetHandoverRoleCache();
        ContractScreensFixture::TearDown();
    }
    // Opens the sheet; result_ holds its answer once it closed.
    RescheduleSheet* openSheet(std::int64_t contractId, std::int64_t remaining) {
        // A coroutine lambda reads its captures from the closure object and not from its own
        // frame, so the closure must outlive it. That is why it is stored in opening_ and not
        // called as a temporary. Before a second openSheet the earlier sheet must have closed, as
        // the assignment destroys the closure it was using.
        opening_ = [this, contractId, remaining]() -> QCoro::Task<void> {
            result_ =
                co_await openRescheduleSheet(*scope, navigator->topPage(), contractId, remaining);
        };
        // The call runs up to the sheet's first wait and returns, which leaves the sheet open
        // while the test goes on.
        task_.emplace(opening_());
        ModalRoute* route = waitForRoute();
        if (!route) return nullptr;
        return static_cast<RescheduleSheet*>(
            route->findChild<QWidget*>(QStringLiteral("rescheduleSheet")));
    }
    // Clicks the tile with this label and lets the posted updates run, so the card can be read
    // right after. The label is the shown text, not the month count.
    void pickMonths(RescheduleSheet* sheet, const QString& label) {
        auto* choice = findShown<SegmentedChoice>(sheet, "rescheduleMonths");
        ASSERT_NE(choice, nullptr);
        for (ChoiceTile* tile : choice->tiles())
            if (tile->label() == label) {
                QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
                runPostedEvents();
                return;
            }
        // A fatal failure ends this helper alone; the calling test goes on, and its own check of
        // months() shows the choice was not made.
        FAIL() << label.toStdString();
    }
    // A missing label gives a marker text, so a comparison fails with something readable and does
    // not crash on a null pointer.
    QString textOf(QWidget* root, const char* name) {
        auto* l = findShown<QLabel>(root, name);
        return l ? l->text() : QStringLiteral("<none>");
    }
    QPushButton* submit(RescheduleSheet* sheet) {
        return findShown<QPushButton>(sheet, "rescheduleSubmit");
    }
    // Counts the audit entries of this action, which tells a write done twice from one done once.
    int reschedules() {
        return static_cast<int>(auditActions().count(QStringLiteral("reschedule")));
    }
    // Null until the contract has loaded, which is what the tests wait on.
    const ContractBundle* bundleOf(std::int64_t id) {
        return contractBundleProvider(*scope, id)->currentValue();
    }
    std::map<QString, QStringList> dump() {
        return run([](Db& db) { return dumpTables(db); });
    }

    // Empty while the sheet is open, true after a saved reschedule, false when it closed without
    // one. Tests that open a second sheet reset it first, or their wait would end on the old
    // answer.
    std::optional<bool> result_;
    std::function<QCoro::Task<void>()> opening_;
    // Declared after the closure so that it is destroyed before it.
    std::optional<QCoro::Task<void>> task_;
};

}  // namespace

TEST_F(RescheduleSheetTest, PreviewFollowsTheChosenMonths) {
    // The phone: 4,000 ج open over four months (May and June late).
    RescheduleSheet* sheet = openSheet(phone, 400000);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(textOf(sheet, "rescheduleRemaining"),
              QStringLiteral("فاضل على العميل ") + formatMoney(400000));
    // Until the contract is loaded the card divides the amount passed in; waiting here makes the
    // previews below come from the stored months.
    ASSERT_TRUE(waitUntil([&] { return bundleOf(phone) != nullptr; }));
    struct Case {
        QString label;
        std::int64_t months;
    };
    const std::vector<Case> cases{{QStringLiteral("شهر"), 1}, {QStringLiteral("شهرين"), 2},
                                  {QStringLiteral("3"), 3},   {QStringLiteral("4"), 4},
                                  {QStringLiteral("6"), 6},   {QStringLiteral("12"), 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        pickMonths(sheet, c.label);
        ASSERT_EQ(sheet->months(), c.months);
        // next is the amount of each month but the last, and last is the final one. With one month
        // the sum is last alone; with 3 it is twice next plus last.
        const RescheduleSheet::Preview p = sheet->preview();
        // What the new months ask for adds up to what remains.
        EXPECT_EQ(p.next * (c.months - 1) + p.last, 400000);
        EXPECT_EQ(textOf(sheet, "rescheduleNewAmount"), formatMoney(p.next));
        EXPECT_EQ(textOf(sheet, "rescheduleCardTitle"), c.months == 1
                                                            ? QStringLiteral("هيتأجّل لشهر واحد")
                                                            : QStringLiteral("القسط الجديد"));
        if (c.months == 1) {
            EXPECT_EQ(findShown<QLabel>(sheet, "rescheduleDuration"), nullptr);
        } else {
            EXPECT_EQ(textOf(sheet, "rescheduleDuration"),
                      QStringLiteral("لمدة ") + QString::number(c.months) + QStringLiteral(" شهر"));
        }
        // The extra line appears just when there is more than one month and the last differs from
        // the others.
        const bool lastLine = c.months > 1 && p.last != p.next;
        EXPECT_EQ(findShown<QLabel>(sheet, "rescheduleLast") != nullptr, lastLine);
        if (lastLine) {
            EXPECT_EQ(textOf(sheet, "rescheduleLast"),
                      QStringLiteral("وآخر قسط ") + formatMoney(p.last));
        }
        // Late fees are off in this shop: nothing is waived.
        EXPECT_EQ(findShown<InfoBox>(sheet, "rescheduleWaivedFees"), nullptr);
        if (c.months == 1 || c.months == 3) snap(QStringLiteral("reschedule_months_") + c.label);
    }
    // 4,000 over 3 does not split evenly, over 2 it does.
    pickMonths(sheet, QStringLiteral("3"));
    EXPECT_NE(findShown<QLabel>(sheet, "rescheduleLast"), nullptr);
    pickMonths(sheet, QStringLiteral("شهرين"));
    EXPECT_EQ(findShown<QLabel>(sheet, "rescheduleLast"), nullptr);
    EXPECT_EQ(reschedules(), 0);
}

TEST_F(RescheduleSheetTest, WaivedLateFeesAreShownWhenTheRuleIsOn) {
    setting(QStringLiteral("late_fee_mode"), QStringLiteral("fixed"));
    setting(QStringLiteral("late_fee_amount"), QStringLiteral("5000"));
    setting(QStringLiteral("late_fee_grace"), QStringLiteral("0"));
    RescheduleSheet* sheet = openSheet(phone, 400000);
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(waitUntil([&] { return findShown<InfoBox>(sheet, "rescheduleWaivedFees"); }));
    const std::int64_t waived = sheet->preview().waivedFees;
    // The test does not fix the amount. It checks that something is waived and that the box and
    // the preview name the same sum.
    EXPECT_GT(waived, 0);
    EXPECT_EQ(findShown<InfoBox>(sheet, "rescheduleWaivedFees")->text(),
              QStringLiteral("هتتنازل عن غرامات متأخرة ") + formatMoney(waived) +
                  QStringLiteral(" — الأقساط المتأخرة بتتشال بغراماتها والعدّاد بيبدأ من الأول."));
    snap(QStringLiteral("reschedule_waived_fees"));
    // The TV's late June month is partly paid; the fridge has nothing overdue.
    dismissRoute();
    ASSERT_TRUE(waitUntil([&] { return result_.has_value(); }));
    EXPECT_FALSE(*result_);
    result_.reset();
    sheet = openSheet(fridge, 200000);
    ASSERT_NE(sheet, nullptr);
    // Without this wait the missing box would prove nothing, since the fridge's contract might not
    // have loaded yet.
    ASSERT_TRUE(waitUntil([&] { return bundleOf(fridge) != nullptr; }));
    runPostedEvents();
    EXPECT_EQ(findShown<InfoBox>(sheet, "rescheduleWaivedFees"), nullptr);
}

TEST_F(RescheduleSheetTest, SavingSpreadsTheRemainderOnceAndCloses) {
    RescheduleSheet* sheet = openSheet(phone, 400000);
    ASSERT_NE(sheet, nullptr);
    pickMonths(sheet, QStringLiteral("4"));
    QPushButton* button = submit(sheet);
    ASSERT_NE(button, nullptr);
    // A second press while the first runs is nothing.
    QPointer<RescheduleSheet> guard(sheet);
    // click() runs the handler at once up to its first wait, so the saving state can be checked on
    // the next lines without waiting.
    button->click();
    ASSERT_TRUE(guard);
    EXPECT_TRUE(sheet->isSaving());
    // Called directly, because the button is disabled while saving and would swallow a click. The
    // single audit entry below shows that this second call did nothing.
    sheet->submitReschedule();
    QPushButton* again = submit(sheet);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->text(), QStringLiteral("بيتجدول..."));
    EXPECT_FALSE(again->isEnabled());
    EXPECT_FALSE(findShown<QPushButton>(sheet, "rescheduleLater")->isEnabled());
    saveScreenshot(*window(), QStringLiteral("reschedule_saving"));
    ASSERT_TRUE(waitUntil([&] { return result_.has_value(); }));
    EXPECT_TRUE(*result_);
    EXPECT_EQ(reschedules(), 1);
    const Schedule rows = run([this](Db& db) {
        Schedule out;
        for (const auto& r : installmentsOfContract(db, phone))
            out.push_back(scheduleRowFromInstallmentRow(r));
        return out;
    });
    std::int64_t open = 0;
    for (const ScheduleRow& r : rows)
        if (isRowOpen(r)) ++open;
    // Just the open rows are counted, since closed months may stay in the schedule beside the four
    // new ones. Their total must still be the 4,000 pounds that were owed.
    EXPECT_EQ(open, 4);
    EXPECT_EQ(totalRemaining(rows), 400000);
}

TEST_F(RescheduleSheetTest, LaterAndDismissWriteNothing) {
    const auto before = dump();
    for (const bool viaButton : {true, false}) {
        SCOPED_TRACE(viaButton);
        // The second pass must wait for its own answer and not for the one left by the first.
        result_.reset();
        RescheduleSheet* sheet = openSheet(phone, 400000);
        ASSERT_NE(sheet, nullptr);
        pickMonths(sheet, QStringLiteral("6"));
        if (viaButton)
            findShown<QPushButton>(sheet, "rescheduleLater")->click();
        else
            dismissRoute();
        ASSERT_TRUE(waitUntil([&] { return result_.has_value(); }));
        EXPECT_FALSE(*result_);
    }
    EXPECT_EQ(dump(), before);
}

TEST_F(RescheduleSheetTest, WithoutTheRightOrWithTheGateDeclinedNothingIsWritten) {
    const auto before = dump();
    {
        // An employee with no rights can open the sheet; the refusal comes at the save, which
        // leaves the sheet open and its button usable.
        signIn(UserRole::employee, 0);
        RescheduleSheet* sheet = openSheet(phone, 400000);
        ASSERT_NE(sheet, nullptr);
        submit(sheet)->click();
        EXPECT_TRUE(waitUntil([&] {
            return shownSnackText(sheet) == QStringLiteral("تعديل العقود مش من صلاحياتك.");
        })) << shownSnackText(sheet).toStdString();
        EXPECT_FALSE(result_.has_value());
        EXPECT_TRUE(submit(sheet)->isEnabled());
        dismissRoute();
        ASSERT_TRUE(waitUntil([&] { return result_.has_value(); }));
    }
    EXPECT_EQ(dump(), before);

    signIn(UserRole::manager);
    // The manager has the right to save, so the question that follows comes from this role alone.
    writeHandoverRole(HandoffRole::notHolder);
    result_.reset();
    RescheduleSheet* sheet = openSheet(phone, 400000);
    ASSERT_NE(sheet, nullptr);
    submit(sheet)->click();
    snap(QStringLiteral("reschedule_gate"));
    answer("confirmNo");
    // Lets the "no" reach the waiting save before the tables are compared.
    runPostedEvents();
    EXPECT_EQ(dump(), before);
    EXPECT_FALSE(result_.has_value());
    // Asked again and answered yes, the write goes through.
    submit(sheet)->click();
    answer("confirmYes");
    ASSERT_TRUE(waitUntil([&] { return result_.has_value(); }));
    EXPECT_TRUE(*result_);
    EXPECT_EQ(reschedules(), 1);
}

TEST_F(RescheduleSheetTest, AFailingWriteLeavesEverythingAndKeepsTheSheet) {
    // The failure is set up before the tables are dumped, so that whatever it adds to the database
    // is part of both dumps.
    run([](Db& db) { injectFailure(db, QStringLiteral("installment_rows")); });
    const auto before = dump();
    RescheduleSheet* sheet = openSheet(phone, 400000);
    ASSERT_NE(sheet, nullptr);
    pickMonths(sheet, QStringLiteral("6"));
    submit(sheet)->click();
    ASSERT_TRUE(waitUntil([&] { return !shownSnackText(sheet).isEmpty(); }));
    EXPECT_FALSE(result_.has_value());
    // The chosen count survives the failure, so the user can press again without choosing anew.
    EXPECT_EQ(sheet->months(), 6);
    EXPECT_FALSE(sheet->isSaving());
    EXPECT_TRUE(submit(sheet)->isEnabled());
    EXPECT_EQ(dump(), before);
}

TEST_F(RescheduleSheetTest, AContractThatIsGoneIsAFailure) {
    // Before the contract loads (here: never), the card divides what it was given.
    RescheduleSheet* sheet = openSheet(987654, 1001);
    ASSERT_NE(sheet, nullptr);
    pickMonths(sheet, QStringLiteral("شهرين"));
    // 1001 over two months gives 501 and 500: the odd piaster goes to the first.
    EXPECT_EQ(textOf(sheet, "rescheduleNewAmount"), formatMoney(501));
    snap(QStringLiteral("reschedule_before_load"));
    const auto before = dump();
    submit(sheet)->click();
    ASSERT_TRUE(waitUntil([&] { return result_.has_value(); }));
    EXPECT_FALSE(*result_);
    // The message is looked for on the window, because the sheet that caused it has closed.
    EXPECT_EQ(shownSnackText(window()), QStringLiteral("العقد مش موجود"));
    EXPECT_EQ(dump(), before);
}

TEST_F(RescheduleSheetTest, AFinishedContractHasNothingToSpread) {
    // The washer is paid in full: the sheet closes as a failure and says why.
    RescheduleSheet* sheet = openSheet(washer, 0);
    ASSERT_NE(sheet, nullptr);
    submit(sheet)->click();
    ASSERT_TRUE(waitUntil([&] { return result_.has_value(); }));
    EXPECT_FALSE(*result_);
    EXPECT_EQ(shownSnackText(window()), QStringLiteral("مفيش باقي يتجدول على العقد ده"));
    EXPECT_EQ(reschedules(), 0);
}
