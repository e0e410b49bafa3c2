// The editor of one month on a small shop, through its widgets: which payment may be corrected,
// the amount's errors and the pay-now notice, paying now, a loss, a correction, the rights and
// the hand-over gate asked again at the save, a double press, and a failing or refused step that
// leaves nothing written.
#include <QCoroTask>
#include <QTest>
#include <QToolButton>

#include "ContractScreensFixture.h"
#include "backup/HandoverRole.h"
#include "engine/ContractBundle.h"
#include "kit/SharedControls.h"
#include "kit/SnackBar.h"
#include "sales/ui/InstallmentActionsSheet.h"
#include "sales/ui/InstallmentTile.h"
#include "security/Permissions.h"
#include "shell/Dates.h"

namespace {

// Drives the sheet through its real widgets and judges the outcome by reading the database again.
// openSheet loads a contract and one month, starts the coroutine that shows the sheet, and returns
// the widget. The coroutine then stays suspended until the sheet closes and fills result_, which
// the tests wait for.
class InstallmentActionsSheetTest : public ContractScreensFixture {
  public:
    void TearDown() override {
        // One test writes a hand-over role. Dropping the cached role here keeps it from reaching
        // the next test.
        resetHandoverRoleCache();
        ContractScreensFixture::TearDown();
    }
    // Loads afresh on each call, so a test sees what was stored and not what a widget still holds.
    // The day comes from the fixture's clock, and late fees use default settings.
    ContractBundle storedBundle(std::int64_t id) {
        const QDateTime today = todayOf(clock->now());
        return run([=](Db& db) { return loadContractBundle(db, id, LateFeeSettings{}, today); });
    }
    // A missing month is recorded as a failure without stopping the test, which goes on with a
    // default row.
    ScheduleRow storedRow(std::int64_t id, std::int64_t number) {
        for (const ScheduleRow& r : storedBundle(id).rows)
            if (r.number == number) return r;
        ADD_FAILURE() << "no month " << number;
        return {};
    }
    // The tests take front() of this list as the contract's newest payment.
    std::vector<Payment> paymentsOf(std::int64_t id) { return storedBundle(id).payments; }
    // Opens the sheet of one month; result_ holds its answer once it closed.
    InstallmentActionsSheet* openSheet(std::int64_t contractId, std::int64_t number,
                                       bool mayCollect = true, bool mayEdit = true) {
        // Kept as members because the coroutine is still running after this method returns and may
        // go on using them.
        bundle_ = storedBundle(contractId);
        row_ = storedRow(contractId, number);
        // A coroutine lambda's captures live in the lambda object, not in the coroutine's own
        // frame. Storing it in opening_ keeps them alive across the co_await; a temporary would
        // leave this, mayCollect and mayEdit dangling. For the same reason an earlier sheet must
        // have closed before openSheet is called again, as this assignment destroys the previous
        // lambda.
        opening_ = [this, mayCollect, mayEdit]() -> QCoro::Task<void> {
            result_ = co_await openInstallmentActionsSheet(*scope, navigator->topPage(), mayCollect,
                                                           mayEdit, bundle_, row_);
        };
        // The task starts running at once, up to its first suspension, so the route can be waited
        // for right after.
        task_.emplace(opening_());
        ModalRoute* route = waitForRoute();
        // Null tells the caller that no sheet appeared, so each test asserts on the pointer before
        // using it.
        if (!route) return nullptr;
        return static_cast<InstallmentActionsSheet*>(
            route->findChild<QWidget*>(QStringLiteral("installmentActionsSheet")));
    }
    // Picks the tile by its visible label. A missing choice or label fails the test but returns
    // only from this helper, so the caller's next line still runs.
    void chooseMode(InstallmentActionsSheet* sheet, const QString& chip) {
        auto* choice = findShown<SegmentedChoice>(sheet, "editMode");
        ASSERT_NE(choice, nullptr);
        for (ChoiceTile* tile : choice->tiles())
            if (tile->label() == chip) {
                QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
                runPostedEvents();
                return;
            }
        FAIL() << chip.toStdString();
    }
    // Types into the amount field; an empty text clears it.
    void setAmount(InstallmentActionsSheet* sheet, const QString& text) {
        auto* f = findShown<MoneyField>(sheet, "editAmount");
        ASSERT_NE(f, nullptr);
        // Clears the field with key presses, as a user would, so the field's own reaction to
        // typing runs for the deletion too.
        f->input()->selectAll();
        QTest::keyClick(f->input(), Qt::Key_Backspace);
        typeText(f->input(), text);
        runPostedEvents();
    }
    void typeNote(InstallmentActionsSheet* sheet, const QString& text) {
        auto* note = findShown<QPlainTextEdit>(sheet, "editNote");
        ASSERT_NE(note, nullptr);
        note->setPlainText(text);
        runPostedEvents();
    }
    QPushButton* saveButton(InstallmentActionsSheet* sheet) {
        return findShown<QPushButton>(sheet, "editSave");
    }
    // No error reads as an empty string, which lets the case tables write both in one column.
    QString amountError(InstallmentActionsSheet* sheet) {
        return sheet->installmentAmountError().value_or(QString());
    }
    QString noticeText(QWidget* root, const char* name) {
        auto* box = findShown<InfoBox>(root, name);
        return box ? box->text() : QStringLiteral("<none>");
    }
    // Two equal dumps around a refused or failed save are the tests' proof that nothing was
    // written.
    std::map<QString, QStringList> dump() {
        return run([](Db& db) { return dumpTables(db); });
    }
    // Builds the permission mask for signIn by adding the one right to a default set.
    static std::int64_t only(Permission p) { return withPermission(PermissionSet(), p).mask(); }

    ContractBundle bundle_;
    ScheduleRow row_;
    // Empty while the sheet is open. It must be reset before a second sheet is awaited, or the
    // wait would end at once on the old answer.
    std::optional<bool> result_;
    std::function<QCoro::Task<void>()> opening_;
    // Declared last so that it is destroyed first, before the lambda, the result and the row that
    // the coroutine refers to.
    std::optional<QCoro::Task<void>> task_;
};

}  // namespace

TEST_F(InstallmentActionsSheetTest, OnlyTheContractsNewestPaymentMayBeCorrected) {
    // The fridge: months 1 to 5 paid one by one, month 6 open; the TV: part of month 1 today, the
    // rest moved on.
    const ContractBundle fridgeBundle = storedBundle(fridge);
    const ContractBundle tvBundle = storedBundle(tv);
    const std::int64_t newestFridge = fridgeBundle.payments.front().id;
    struct Case {
        const char* what;
        // A reference, so both bundles have to outlive the case list.
        const ContractBundle& bundle;
        std::int64_t number;
        bool mayEdit;
        std::optional<std::int64_t> editable;
        bool hint;
    };
    const std::vector<Case> cases{
        {"the newest month paid", fridgeBundle, 5, true, newestFridge, false},
        {"an older month paid", fridgeBundle, 4, true, std::nullopt, true},
        {"the newest, without the right", fridgeBundle, 5, false, std::nullopt, false},
        {"an open month", fridgeBundle, 6, true, std::nullopt, false},
        {"a month closed short by the newest payment", tvBundle, 1, true,
         tvBundle.payments.front().id, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Months are numbered from 1 and the rows are in month order, so month 5 is at index 4.
        const ScheduleRow& row = c.bundle.rows.at(c.number - 1);
        const InstallmentActionsInput in = installmentActionsInput(true, c.mayEdit, c.bundle, row);
        EXPECT_EQ(in.editablePayment ? std::optional(in.editablePayment->id) : std::nullopt,
                  c.editable);
        EXPECT_EQ(in.showLastPaymentOnlyHint, c.hint);
        // A correction replaces the old payment, so its amount becomes available again. For the
        // fridge's month 5 the limit is the remaining debt plus the 200000 already paid there; for
        // month 4, which cannot be corrected, it is the remaining debt alone.
        EXPECT_EQ(in.maxAmount,
                  c.bundle.stats.remaining + (in.editablePayment ? in.editablePayment->amount : 0));
    }
}

TEST_F(InstallmentActionsSheetTest, TheAmountIsCheckedAndTheNoticeFollowsIt) {
    // The phone's June month: 1,000 ج open; 4,000 ج remain on the contract.
    InstallmentActionsSheet* sheet = openSheet(phone, 3);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(findShown<QLabel>(sheet, "editTitle")->text(), QStringLiteral("تعديل قسط 3"));
    EXPECT_FALSE(saveButton(sheet)->isEnabled());
    const QString lead = QStringLiteral("الفلوس هتتحط على قسط 3 نفسه — مش على أقدم قسط مفتوح. ");
    struct Case {
        QString typed;
        // Saving can be blocked without any error: an empty field and a zero are simply nothing to
        // pay yet.
        QString error;  // empty: none
        bool saves;
        bool modeChoice;
        QString notice;  // "<none>": not shown
    };
    // Amounts are typed in pounds and stored in hundredths. "400" becomes 40000, which leaves
    // 60000 of the month's 100000. "4000.01" becomes 400001, one over the 400000 still owed.
    // "1500" is more than the month but within the contract, so it may be saved. Text that is no
    // number also hides the mode choice, while an amount over the limit keeps it.
    const std::vector<Case> cases{
        {QString(), QString(), false, true, QStringLiteral("<none>")},
        {QStringLiteral("0"), QString(), false, true, QStringLiteral("<none>")},
        {QStringLiteral("1.2.3"), QStringLiteral("اكتب مبلغ صح"), false, false,
         QStringLiteral("<none>")},
        {QStringLiteral("."), QStringLiteral("اكتب مبلغ صح"), false, false,
         QStringLiteral("<none>")},
        {QStringLiteral("4000.01"),
         QStringLiteral("أكبر من اللي على العميل — الأقصى ") + formatMoney(400000), false, true,
         QStringLiteral("<none>")},
        {QStringLiteral("400"), QString(), true, true,
         lead + QStringLiteral("هيفضل باقي ") + formatMoney(60000) + QStringLiteral(".")},
        {QStringLiteral("1000"), QString(), true, true, lead + QStringLiteral("الشهر هيتقفل.")},
        {QStringLiteral("1500"), QString(), true, true,
         lead + QStringLiteral("الشهر هيتقفل، والزيادة هتسدّ شهور متعلّقة تانية أو تتخصم من آخر "
                               "قسط.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        setAmount(sheet, c.typed);
        EXPECT_EQ(amountError(sheet), c.error);
        EXPECT_EQ(saveButton(sheet)->isEnabled(), c.saves);
        EXPECT_EQ(findShown<SegmentedChoice>(sheet, "editMode") != nullptr, c.modeChoice);
        EXPECT_EQ(noticeText(sheet, "editPayNowNotice"), c.notice);
        if (c.typed == QStringLiteral("1.2.3"))
            snap(QStringLiteral("installment_editor_bad_amount"));
        if (c.typed == QStringLiteral("400")) snap(QStringLiteral("installment_editor_pay_now"));
    }
    // With the amount empty again, the note is the only possible change, so the disabled button
    // below speaks for the note alone.
    setAmount(sheet, QString());
    // The same note with spaces around it is no change.
    typeNote(sheet, QStringLiteral("   "));
    EXPECT_FALSE(saveButton(sheet)->isEnabled());
}

TEST_F(InstallmentActionsSheetTest, PayingNowGoesOnThisMonthOnceHoweverOftenSaveIsPressed) {
    InstallmentActionsSheet* sheet = openSheet(phone, 3);
    ASSERT_NE(sheet, nullptr);
    const std::size_t paymentsBefore = paymentsOf(phone).size();
    setAmount(sheet, QStringLiteral("400"));
    typeNote(sheet, QStringLiteral("هيكمّل أول الشهر"));
    // Becomes null if the click destroys the sheet, so the assertion after the click guards the
    // uses of the raw pointer that follow.
    QPointer<InstallmentActionsSheet> guard(sheet);
    saveButton(sheet)->click();
    ASSERT_TRUE(guard);
    // Checked before the event loop runs again, while the save is still under way.
    EXPECT_TRUE(sheet->isSaving());
    EXPECT_EQ(saveButton(sheet)->text(), QStringLiteral("بيتحفظ..."));
    EXPECT_FALSE(findShown<QPushButton>(sheet, "editLater")->isEnabled());
    saveScreenshot(*window(), QStringLiteral("installment_editor_saving"));
    // Calls the save directly, so the second press does not depend on whether the button still
    // accepts clicks. The count below, one payment more than before, shows that it was ignored.
    sheet->saveInstallmentEdit();
    ASSERT_TRUE(waitUntil([&] { return result_.has_value(); }));
    EXPECT_TRUE(*result_);
    EXPECT_EQ(shownSnackText(window()),
              QStringLiteral("اتسجّل ") + formatMoney(40000) + QStringLiteral(" على قسط 3"));
    const std::vector<Payment> payments = paymentsOf(phone);
    ASSERT_EQ(payments.size(), paymentsBefore + 1);
    EXPECT_EQ(payments.front().amount, 40000);
    const ScheduleRow may = storedRow(phone, 2);
    const ScheduleRow june = storedRow(phone, 3);
    EXPECT_EQ(may.amountPaid, 0);  // not the oldest open month
    EXPECT_EQ(june.amountPaid, 40000);
    EXPECT_EQ(june.note, OptText(QStringLiteral("هيكمّل أول الشهر")));
}

TEST_F(InstallmentActionsSheetTest, AWrittenOffMonthShowsNoMovedAmount) {
    InstallmentActionsSheet* sheet = openSheet(phone, 2);
    ASSERT_NE(sheet, nullptr);
    chooseMode(sheet, QStringLiteral("خسارة"));
    // Nothing was paid on month 2, so the loss named here is its whole 100000, the same figure
    // later stored in writtenOff.
    EXPECT_EQ(findShown<QLabel>(sheet, "editModeExplanation")->text(),
              QStringLiteral("هيتقفل كخسارة ") + formatMoney(100000) +
                  QStringLiteral(" ومش هيتحاسب عليه العميل تاني. بتتخصم من أرباح الفترة وبتتسجل "
                                 "في سجل العمليات، وينفع تتراجع عنها من هناك."));
    snap(QStringLiteral("installment_editor_write_off"));
    saveButton(sheet)->click();
    ASSERT_TRUE(waitUntil([&] { return result_.has_value(); }));
    EXPECT_TRUE(*result_);
    EXPECT_EQ(shownSnackText(window()), QStringLiteral("الباقي من قسط 2 اتقفل كخسارة"));
    const ScheduleRow lost = storedRow(phone, 2);
    EXPECT_EQ(lost.writtenOff, 100000);
    InstallmentTile tile(lost, todayOf(clock->now()));
    EXPECT_EQ(findShown<QLabel>(&tile, "tileMoved"), nullptr);
    // Opened again, the month says it was lost and offers no payment.
    result_.reset();
    sheet = openSheet(phone, 2);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(findShown<MoneyField>(sheet, "editAmount"), nullptr);
    EXPECT_EQ(noticeText(sheet, "editWrittenOffNotice"),
              QStringLiteral("الشهر ده اتقفل كخسارة ") + formatMoney(100000) +
                  QStringLiteral(" ومش بيتحاسب عليه العميل. لو ده حصل بالغلط، اتراجع عنه من سجل "
                                 "العمليات وهيرجع مفتوح."));
    snap(QStringLiteral("installment_editor_written_off"));
}

TEST_F(InstallmentActionsSheetTest, CorrectingTheLastPaymentRedoesTheSchedule) {
    InstallmentActionsSheet* sheet = openSheet(fridge, 5);
    ASSERT_NE(sheet, nullptr);
    auto* amount = findShown<MoneyField>(sheet, "editAmount");
    ASSERT_NE(amount, nullptr);
    // A correctable month opens with the payment's amount already filled in: 200000 stored shows
    // as 2000.
    EXPECT_EQ(amount->text(), QStringLiteral("2000"));
    EXPECT_EQ(findShown<InfoBox>(sheet, "editCorrectionNotice"), nullptr);
    struct Case {
        QString typed;
        QString error;
        bool saves;
    };
    // The order matters, as the last amount stays in the field and is the one saved below. Unlike
    // in a payment now, zero is an error here. Retyping the stored 2000 counts as no change, so
    // there is nothing to save.
    for (const Case& c :
         std::vector<Case>{{QStringLiteral("0"), QStringLiteral("اكتب مبلغ أكبر من صفر"), false},
                           {QString(), QString(), false},
                           {QStringLiteral("2000"), QString(), false},
                           {QStringLiteral("1500"), QString(), true}}) {
        SCOPED_TRACE(c.typed.toStdString());
        setAmount(sheet, c.typed);
        EXPECT_EQ(amountError(sheet), c.error);
        EXPECT_EQ(saveButton(sheet)->isEnabled(), c.saves);
    }
    EXPECT_NE(findShown<InfoBox>(sheet, "editCorrectionNotice"), nullptr);
    snap(QStringLiteral("installment_editor_correction"));
    // Read before the save, because the correction stores a new payment with its own id instead of
    // changing the old one. The new one holds 150000 and still belongs to month 5.
    const std::int64_t paymentId = paymentsOf(fridge).front().id;
    saveButton(sheet)->click();
    ASSERT_TRUE(waitUntil([&] { return result_.has_value(); }));
    EXPECT_TRUE(*result_);
    EXPECT_EQ(shownSnackText(window()), QStringLiteral("القسط اتعدّل والجدول اتحسب من أول وتاني"));
    const std::vector<Payment> payments = paymentsOf(fridge);
    EXPECT_NE(payments.front().id, paymentId);
    EXPECT_EQ(payments.front().amount, 150000);
    EXPECT_EQ(payments.front().installmentNumber, OptInt(5));
}

TEST_F(InstallmentActionsSheetTest, ANoteAloneOnACorrectableMonthRecordsNoPayment) {
    const std::vector<Payment> before = paymentsOf(fridge);
    InstallmentActionsSheet* sheet = openSheet(fridge, 5);
    ASSERT_NE(sheet, nullptr);
    // The amount field still holds the old payment's 2000. Saving must not take that for a new
    // payment or a correction, so the payments are compared whole. The spaces around the note are
    // trimmed before it is stored.
    typeNote(sheet, QStringLiteral("  دفع بالكاش  "));
    saveButton(sheet)->click();
    ASSERT_TRUE(waitUntil([&] { return result_.has_value(); }));
    EXPECT_EQ(shownSnackText(window()),
              QStringLiteral("الملاحظة اتحفظت — هتلاقيها فوق شاشة الاستلام"));
    EXPECT_EQ(paymentsOf(fridge), before);
    EXPECT_EQ(storedRow(fridge, 5).note, OptText(QStringLiteral("دفع بالكاش")));
}

TEST_F(InstallmentActionsSheetTest, AnOlderPaidMonthOnlyPointsToTheLastOne) {
    // Opened with the right to edit but not to collect. On a paid month that is not the newest
    // this leaves no field to fill in, only the hint, so Save stays disabled.
    InstallmentActionsSheet* sheet = openSheet(fridge, 4, false, true);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(findShown<MoneyField>(sheet, "editAmount"), nullptr);
    EXPECT_EQ(findShown<QPlainTextEdit>(sheet, "editNote"), nullptr);
    EXPECT_EQ(findShown<QPushButton>(sheet, "editPromise"), nullptr);
    EXPECT_EQ(noticeText(sheet, "editLastPaymentOnlyHint"),
              QStringLiteral("المبلغ والتاريخ بيتعدّلوا من آخر قسط اتدفع بس. لو محتاج تعدّل القسط "
                             "ده، اتراجع عن اللي بعده الأول من تبويب الدفعات."));
    EXPECT_FALSE(saveButton(sheet)->isEnabled());
    snap(QStringLiteral("installment_editor_last_payment_only"));
}

TEST_F(InstallmentActionsSheetTest, TheRightsAreAskedAgainWhenSaving) {
    const auto before = dump();
    struct Case {
        const char* what;
        // Each case grants the right that the other action needs. A refusal therefore shows that a
        // loss asks for editContracts and a payment for recordPayments, and that one does not
        // stand in for the other.
        std::int64_t permissions;
        bool writeOff;  // else a payment now
        QString refusal;
    };
    const std::vector<Case> cases{
        {"a loss without editing contracts", only(Permission::recordPayments), true,
         QStringLiteral("تعديل العقود مش من صلاحياتك.")},
        {"a payment without recording payments", only(Permission::editContracts), false,
         QStringLiteral("تسجيل الدفع مش من صلاحياتك.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        signIn(UserRole::manager);
        result_.reset();
        InstallmentActionsSheet* sheet = openSheet(phone, 2);
        ASSERT_NE(sheet, nullptr);
        if (c.writeOff)
            chooseMode(sheet, QStringLiteral("خسارة"));
        else
            setAmount(sheet, QStringLiteral("500"));
        // The user changes after the sheet was opened with both rights, so the refusal can only
        // come from a check made during the save.
        signIn(UserRole::employee, c.permissions);
        saveButton(sheet)->click();
        EXPECT_TRUE(waitUntil([&] { return shownSnackText(sheet) == c.refusal; }))
            << shownSnackText(sheet).toStdString();
        EXPECT_FALSE(result_.has_value());
        // A refusal leaves the sheet open. It has to be closed and its coroutine finished before
        // the next round replaces them in openSheet.
        dismissRoute();
        ASSERT_TRUE(waitUntil([&] { return result_.has_value(); }));
    }
    EXPECT_EQ(dump(), before);
}

TEST_F(InstallmentActionsSheetTest, TheGateAnsweredNoWritesNothing) {
    writeHandoverRole(HandoffRole::notHolder);
    // Taken after the role was written, so the comparison covers only what the sheet does.
    const auto before = dump();
    InstallmentActionsSheet* sheet = openSheet(phone, 2);
    ASSERT_NE(sheet, nullptr);
    chooseMode(sheet, QStringLiteral("في انتظار الدفع"));
    saveButton(sheet)->click();
    // Answering no ends the save but not the sheet: there is no result yet, and the button can be
    // pressed again.
    answer("confirmNo");
    runPostedEvents();
    EXPECT_FALSE(result_.has_value());
    EXPECT_FALSE(sheet->isSaving());
    EXPECT_EQ(dump(), before);
    saveButton(sheet)->click();
    // The second press asks again, so the earlier no is not remembered, and the mode chosen before
    // is still in place.
    answer("confirmYes");
    ASSERT_TRUE(waitUntil([&] { return result_.has_value(); }));
    EXPECT_TRUE(*result_);
    EXPECT_TRUE(storedRow(phone, 2).missed);
    EXPECT_EQ(shownSnackText(window()), QStringLiteral("قسط 2 اتعلّم «مدفعش وفي انتظار الدفع»"));
}

TEST_F(InstallmentActionsSheetTest, AFailingLaterStepLeavesTheEarlierOnesUnwritten) {
    // The promise is the last step; it fails after the payment, the mark and the note.
    run([](Db& db) {
        // Fires only when a promise goes from NULL to a value, so the updates for the payment, the
        // mark and the note pass it. ABORT takes back just the failing statement. The earlier
        // steps disappear only if the whole save shares one transaction, which is what the equal
        // dumps check.
        db.execute(QStringLiteral(
            "CREATE TEMP TRIGGER injected_failure BEFORE UPDATE OF promised_at ON installment_rows "
            "WHEN NEW.promised_at IS NOT NULL AND OLD.promised_at IS NULL "
            "BEGIN SELECT RAISE(ABORT, 'injected failure'); END"));
    });
    const auto before = dump();
    InstallmentActionsSheet* sheet = openSheet(phone, 3);
    ASSERT_NE(sheet, nullptr);
    setAmount(sheet, QStringLiteral("300"));
    chooseMode(sheet, QStringLiteral("في انتظار الدفع"));
    typeNote(sheet, QStringLiteral("وعد يكمّل"));
    // Sets the date on the sheet directly, without going through a date picker.
    sheet->setPromise(todayOf(clock->now()).addDays(3));
    runPostedEvents();
    snap(QStringLiteral("installment_editor_everything"));
    saveButton(sheet)->click();
    // The message appears on the sheet itself, which stays open; the tests look for success
    // messages on the window.
    ASSERT_TRUE(waitUntil([&] { return !shownSnackText(sheet).isEmpty(); }));
    EXPECT_FALSE(result_.has_value());
    EXPECT_FALSE(sheet->isSaving());
    EXPECT_TRUE(saveButton(sheet)->isEnabled());
    EXPECT_EQ(dump(), before);
    run([](Db& db) { dropInjectedFailure(db); });
    // Pressed again once the fault is gone, every step is written.
    saveButton(sheet)->click();
    ASSERT_TRUE(waitUntil([&] { return result_.has_value(); }));
    const ScheduleRow june = storedRow(phone, 3);
    // A part paid closes the month short (the rest goes to the last month), so the mark that
    // followed it finds nothing open.
    EXPECT_EQ(june.amountPaid, 30000);
    EXPECT_EQ(june.note, OptText(QStringLiteral("وعد يكمّل")));
    EXPECT_EQ(june.promisedAt, OptDateTime(todayOf(clock->now()).addDays(3)));
}

TEST_F(InstallmentActionsSheetTest, AWriteOffRefusedLeavesTheSheetOpenAndNothingWritten) {
    InstallmentActionsSheet* sheet = openSheet(phone, 2);
    ASSERT_NE(sheet, nullptr);
    chooseMode(sheet, QStringLiteral("خسارة"));
    typeNote(sheet, QStringLiteral("مش هيدفع"));
    // Meanwhile the month is paid at the counter.
    collect(phone, 100000, clock->now());
    // Taken after the payment, so any difference would come from the sheet. It would also reveal
    // the note being stored without the refused loss.
    const auto before = dump();
    saveButton(sheet)->click();
    ASSERT_TRUE(waitUntil([&] { return !shownSnackText(sheet).isEmpty(); }));
    EXPECT_FALSE(result_.has_value());
    EXPECT_TRUE(saveButton(sheet)->isEnabled());
    EXPECT_EQ(dump(), before);
}

TEST_F(InstallmentActionsSheetTest, TheContractPagesMonthsOpenTheSheet) {
    QWidget* page = openContractPage(phone, "contractSchedule");
    ASSERT_NE(page, nullptr);
    QList<InstallmentTile*> tiles;
    // The tiles may appear only after the page has loaded, so the search repeats until all five
    // months of the phone's contract are there.
    ASSERT_TRUE(waitUntil([&] {
        tiles = page->findChildren<InstallmentTile*>(QStringLiteral("installmentTile"));
        return tiles.size() == 5;
    }));
    // Index 1 is month 2, which the sheet's title confirms below.
    auto* edit = tiles.at(1)->findChild<QToolButton*>(QStringLiteral("tileEdit"));
    ASSERT_NE(edit, nullptr);
    QTest::mouseClick(edit, Qt::LeftButton);
    ModalRoute* route = waitForRoute();
    ASSERT_NE(route, nullptr);
    auto* sheet =
        route->findChild<InstallmentActionsSheet*>(QStringLiteral("installmentActionsSheet"));
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(findShown<QLabel>(sheet, "editTitle")->text(), QStringLiteral("تعديل قسط 2"));
    // Here the page opened the sheet, not openSheet, so result_ stays empty and closing is seen by
    // the route going away.
    findShown<QPushButton>(sheet, "editLater")->click();
    EXPECT_TRUE(waitUntil([&] { return ModalRoute::topOf(window()) == nullptr; }));
}
