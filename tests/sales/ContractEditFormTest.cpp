// The contract edit screen's rules on a stored contract: what counts as a change of terms, when
// the terms are closed to edits, and which save path a form takes.
#include <gtest/gtest.h>

#include <functional>

#include "sales/ContractEditForm.h"
#include "shell/MoneyText.h"
#include "testkit/Dates.h"

namespace {

// An installment contract of 12 months of 1000 ج: cost 10000, margin 2000, down 2000,
// interest 20 % of the whole financed amount, due from 10 February 2024.
Contract installmentContract() {
    // Stored money is in piasters, so the 10000 shown in the form is 1000000 here. The figures
    // depend on each other: 1000000 + 200000 gives the cash price, less 200000 down leaves 1000000
    // financed, 20 % of it adds 200000, and 1200000 over 12 months is 100000 each. Change one and
    // the others must follow.
    Contract c;
    c.id = 7;
    c.deviceName = QStringLiteral("تلاجة");
    c.deviceSerial = QStringLiteral("SN-1");
    c.saleDate = day(2024, 1, 10);
    c.cost = 1000000;
    c.marginType = MarginType::amount;
    c.margin = 200000;
    c.cashPrice = 1200000;
    c.downPayment = 200000;
    c.financed = 1000000;
    c.interestMode = InterestMode::totalPercent;
    c.interestValue = 20;
    c.interestAmount = 200000;
    c.totalDeferred = 1200000;
    c.months = 12;
    c.installmentAmount = 100000;
    c.roundingUnit = 1000;
    c.dueDay = 10;
    return c;
}

// The unpaid schedule that belongs to the contract above: month 1 falls on 10 February 2024, month
// 12 on 10 January 2025, and 12 rows of 100000 add up to its total of 1200000. Tests that need
// paid or written-off months alter a copy.
Schedule twelveMonths() {
    Schedule rows;
    for (int k = 1; k <= 12; ++k) {
        ScheduleRow r;
        r.number = k;
        r.dueDate = day(2024, 2, 10).addMonths(k - 1);
        r.amountDue = r.originalAmount = 100000;
        rows.push_back(r);
    }
    return rows;
}

}  // namespace

// Money goes from piasters to text and back when the form is compared, so an untouched form has to
// survive that round trip without looking edited. With no change of terms there is nothing to
// preview and the save takes the lighter path.
TEST(ContractEditForm, FilledFromTheContractItChangesNothing) {
    const Contract c = installmentContract();
    const ContractEditForm f = contractEditFormFrom(c, twelveMonths());
    EXPECT_EQ(f.cost, QStringLiteral("10000"));
    EXPECT_EQ(f.margin, QStringLiteral("2000"));
    // The stored down payment of 2000 is not offered here: this field holds only money added on
    // top of it, so it starts empty.
    EXPECT_EQ(f.extraDown, QString());
    EXPECT_EQ(f.firstDue, day(2024, 2, 10));
    EXPECT_FALSE(termsChanged(f, c));
    EXPECT_FALSE(itemChanged(f, c));
    EXPECT_FALSE(saleDateChanged(f, c));
    EXPECT_FALSE(editPreview(f, c, twelveMonths(), twelveMonths()));
    EXPECT_EQ(contractSavePath(f, c, twelveMonths()), ContractSavePath::itemAndSaleDate);
}

// Terms are compared by value and not by the typed text. The sale date and the item texts are left
// out on purpose, as saleDateChanged and itemChanged answer for those.
TEST(ContractEditForm, TermsChangedByEachTermAndNotByTheRest) {
    struct Case {
        const char* name;
        std::function<void(ContractEditForm&)> edit;
        bool changed;
    };
    // The cases that expect false are the ones to watch: other digits for the same 10000, a top-up
    // that is 0 or cannot be read as a number, and 20 against 20.0 all leave the stored figures as
    // they are. An emptied margin does count, because the stored one is 200000.
    const Case cases[] = {
        {"cost", [](ContractEditForm& f) { f.cost = QStringLiteral("10500"); }, true},
        {"cost typed with Arabic digits, same value",
         [](ContractEditForm& f) { f.cost = QStringLiteral("١٠٠٠٠"); }, false},
        {"margin", [](ContractEditForm& f) { f.margin = QStringLiteral("2500"); }, true},
        {"margin emptied", [](ContractEditForm& f) { f.margin.clear(); }, true},
        {"extra down payment", [](ContractEditForm& f) { f.extraDown = QStringLiteral("500"); },
         true},
        {"extra down payment of 0", [](ContractEditForm& f) { f.extraDown = QStringLiteral("0"); },
         false},
        {"extra down payment not a number",
         [](ContractEditForm& f) { f.extraDown = QStringLiteral("."); }, false},
        {"months", [](ContractEditForm& f) { f.months = 10; }, true},
        {"custom plan switched on", [](ContractEditForm& f) { f.customPlan.enabled = true; }, true},
        {"interest mode",
         [](ContractEditForm& f) { f.interestMode = InterestMode::monthlyPercent; }, true},
        {"interest value", [](ContractEditForm& f) { f.interestValue = 15; }, true},
        {"interest 20 chosen again as 20.0", [](ContractEditForm& f) { f.interestValue = 20.0; },
         false},
        {"rounding unit", [](ContractEditForm& f) { f.roundingUnit = 500; }, true},
        {"first due date", [](ContractEditForm& f) { f.firstDue = day(2024, 2, 20); }, true},
        {"first due date none: a month after the sale, which is not month 1's date",
         [](ContractEditForm& f) { f.firstDue.reset(); }, false},
        {"sale date", [](ContractEditForm& f) { f.saleDate = day(2024, 1, 3); }, false},
        {"item name, serial, supplier",
         [](ContractEditForm& f) {
             f.itemName = QStringLiteral("غسالة");
             f.serial.clear();
             f.supplier = QStringLiteral("المورد");
         },
         false},
    };
    const Contract c = installmentContract();
    for (const Case& k : cases) {
        // A new form for each case keeps one edit from hiding or causing the result of the next.
        ContractEditForm f = contractEditFormFrom(c, twelveMonths());
        k.edit(f);
        EXPECT_EQ(termsChanged(f, c), k.changed) << k.name;
    }
}

// A cash sale has no schedule, so months, top-up and first due date left in the form must neither
// count as a change nor reach the saved edit.
TEST(ContractEditForm, ACashSaleChangesOnlyByCostAndPrice) {
    Contract c = installmentContract();
    c.saleKind = SaleKind::cash;
    c.months = 0;
    c.cashPrice = 1100000;
    ContractEditForm f = contractEditFormFrom(c, {});
    EXPECT_EQ(f.months, 12);  // a stored 0 starts the form at 12
    f.months = 3;
    f.extraDown = QStringLiteral("900");
    f.firstDue = day(2025, 1, 1);
    EXPECT_FALSE(termsChanged(f, c));
    // 11500 in the form is 1150000 piasters against the stored 1100000, the first difference that
    // matters for a cash sale.
    f.cashPrice = QStringLiteral("11500");
    EXPECT_TRUE(termsChanged(f, c));
    // The preview exists although it has no rows, so callers cannot take an empty row list to mean
    // that there is no preview.
    const auto preview = editPreview(f, c, {}, {});
    ASSERT_TRUE(preview);
    EXPECT_TRUE(preview->rows.empty());
    // The form still holds 3 months, 900 extra and a first due date. Building the edit drops all
    // three, while the new price travels in the plan result.
    const ContractTermsEdit edit = contractTermsEdit(f, c, {});
    EXPECT_EQ(edit.extraDownPayment, 0);
    EXPECT_FALSE(edit.firstDue);
    EXPECT_EQ(edit.planInput.months, 0);
    EXPECT_EQ(edit.planInput.roundingUnit, 1000);
    EXPECT_EQ(edit.planResult.cashPrice, 1150000);
}

// Three things close the terms: a defaulted or cancelled status, closure data on the contract, and
// a written-off amount in a month. Completed by itself does not, since a contract whose months are
// merely paid up can still be given new terms.
TEST(ContractEditForm, EditBlockMessageByStatusAndWriteOff) {
    const QString closed = QStringLiteral(
        "العقد ده مقفول (تسوية أو سحب)، فحسابه مبيتعدّلش من هنا. لو عايز تعدّله اتراجع عن القفل من "
        "سجل العمليات الأول.");
    const QString writtenOff = QStringLiteral(
        "فيه شهر متشطب كخسارة على العقد ده. الشطب قرار على مبلغ بعينه ومينفعش يتنقل على أرقام "
        "تانية — اتراجع عنه من سجل العمليات الأول وبعدين عدّل الحساب.");
    struct Case {
        const char* name;
        std::function<void(Contract&, Schedule&)> set;
        std::optional<QString> message;
    };
    const Case cases[] = {
        {"active", [](Contract&, Schedule&) {}, std::nullopt},
        {"completed (terms stay editable)",
         [](Contract& c, Schedule&) { c.status = ContractStatusKind::completed; }, std::nullopt},
        {"defaulted", [](Contract& c, Schedule&) { c.status = ContractStatusKind::defaulted; },
         closed},
        {"cancelled", [](Contract& c, Schedule&) { c.status = ContractStatusKind::cancelled; },
         closed},
        {"completed by an early settlement",
         [](Contract& c, Schedule&) {
             // The status is the same as in the editable completed case, so it is the closure data
             // that blocks here. The next case shows that the closure kind is enough without a
             // closing date or a changed status.
             c.status = ContractStatusKind::completed;
             c.closedAt = day(2024, 5, 1);
             c.closureKind = ContractClosureKind::earlySettlement;
         },
         closed},
        {"closure kind alone",
         [](Contract& c, Schedule&) { c.closureKind = ContractClosureKind::repossession; }, closed},
        {"a written-off month", [](Contract&, Schedule& rows) { rows[3].writtenOff = 1; },
         writtenOff},
        {"closed and written off: the closed message first",
         [](Contract& c, Schedule& rows) {
             // Both reasons apply, and only one message can be returned, so this pins their order.
             c.status = ContractStatusKind::defaulted;
             rows[0].writtenOff = 500;
         },
         closed},
    };
    for (const Case& k : cases) {
        Contract c = installmentContract();
        Schedule rows = twelveMonths();
        k.set(c, rows);
        EXPECT_EQ(editBlockMessage(c, rows), k.message) << k.name;
        // A blocked contract saves by the item and sale-date path even with changed terms.
        ContractEditForm f = contractEditFormFrom(c, rows);
        // Going from 12 to 6 months is a real change of terms in each case, which leaves the block
        // message as the one thing that decides the path.
        f.months = 6;
        EXPECT_EQ(contractSavePath(f, c, rows),
                  k.message ? ContractSavePath::itemAndSaleDate : ContractSavePath::terms)
            << k.name;
    }
}

// The preview and the save path answer different questions. A form with invalid terms has no
// preview but still goes by the terms path, so reaching that path is no proof that the edit will
// be accepted.
TEST(ContractEditForm, PreviewNeedsAFirstDueAfterTheSaleAndAPlanWithoutErrors) {
    const Contract c = installmentContract();
    ContractEditForm f = contractEditFormFrom(c, twelveMonths());
    f.months = 10;
    ASSERT_TRUE(editPreview(f, c, twelveMonths(), twelveMonths()));
    EXPECT_EQ(editPreview(f, c, twelveMonths(), twelveMonths())->newCount, 10);
    // The first due date must be later than the sale day, and an equal date already fails.
    f.firstDue = day(2024, 1, 10);  // the sale day itself
    EXPECT_FALSE(editPreview(f, c, twelveMonths(), twelveMonths()));
    EXPECT_EQ(contractSavePath(f, c, twelveMonths()), ContractSavePath::terms);
    f.firstDue = day(2024, 2, 10);
    // An empty cost gives a plan with errors, the second reason for having no preview. The first
    // due date was put back before this so that only the cost can be the cause.
    f.cost.clear();
    EXPECT_FALSE(editPreview(f, c, twelveMonths(), twelveMonths()));
    // The sale date moved past the first due date alone: no terms change, the date path.
    ContractEditForm moved = contractEditFormFrom(c, twelveMonths());
    moved.saleDate = day(2024, 3, 1);
    EXPECT_FALSE(termsChanged(moved, c));
    EXPECT_TRUE(saleDateChanged(moved, c));
    EXPECT_EQ(contractSavePath(moved, c, twelveMonths()), ContractSavePath::itemAndSaleDate);
}

// Spaces around a text are not a change, and a supplier of spaces alone equals the contract's
// missing supplier. Without that, opening and saving a form could log an item edit that altered
// nothing.
TEST(ContractEditForm, ItemChangedComparesTrimmedTextsAndNulls) {
    const Contract c = installmentContract();
    ContractEditForm f = contractEditFormFrom(c, twelveMonths());
    f.itemName = QStringLiteral("  تلاجة ");
    f.serial = QStringLiteral(" SN-1");
    f.supplier = QStringLiteral("   ");
    EXPECT_FALSE(itemChanged(f, c));
    f.supplier = QStringLiteral("المورد");
    EXPECT_TRUE(itemChanged(f, c));
}

// Zero becomes an empty field, whole amounts drop the decimals, and others keep two digits, so
// 150050 is 1500.50 and 5 is 0.05. For a fixed amount the interest value is itself in piasters,
// and 150000.4 is rounded to 150000 before it is formatted.
TEST(ContractEditForm, MoneyEditTextAndInterestChoiceText) {
    EXPECT_EQ(moneyEditText(0), QString());
    EXPECT_EQ(moneyEditText(150000), QStringLiteral("1500"));
    EXPECT_EQ(moneyEditText(150050), QStringLiteral("1500.50"));
    EXPECT_EQ(moneyEditText(5), QStringLiteral("0.05"));
    EXPECT_EQ(interestChoiceText(InterestMode::totalPercent, 20.0), QStringLiteral("20%"));
    EXPECT_EQ(interestChoiceText(InterestMode::monthlyPercent, 2.5), QStringLiteral("2.5% شهري"));
    EXPECT_EQ(interestChoiceText(InterestMode::fixedAmount, 150000.4), formatMoney(150000));
}

// The custom plan of the edit screen divides what is left after the paid months, and only an
// agreement that holds reaches the preview and the save.
TEST(ContractEditForm, CustomPlanDividesWhatTheFreeMonthsShare) {
    const Contract c = installmentContract();
    Schedule rows = twelveMonths();
    // Month 1 is paid in full, so it is kept as it is and the custom plan works on the rest:
    // 1200000 - 100000 = 1100000 over 11 months.
    rows[0].amountPaid = 100000;
    rows[0].settled = true;
    ContractEditForm f = contractEditFormFrom(c, rows);
    const std::optional<PlanResult> remainder = formRemainderPlan(f, c, rows);
    ASSERT_TRUE(remainder);
    EXPECT_EQ(remainder->totalDeferred, 1100000);
    EXPECT_EQ(remainder->months, 11);
    EXPECT_EQ(formBaseReplan(f, c, rows)->keptCount, 1);

    struct Case {
        const char* name;
        bool on;
        QString amount;
        std::optional<std::vector<std::int64_t>> amounts;  // the custom amounts used
        std::size_t rowsAfter;
        bool incomplete;
    };
    // 2500 a month is 250000 piasters. Four of them take 1000000 of the 1100000 left, and the last
    // month carries the remaining 100000.
    const std::vector<std::int64_t> agreed{250000, 250000, 250000, 250000, 100000};
    // The row counts include the paid month: five custom months make 6 rows. An amount of 20000 is
    // more than what is left, so it is held to 1100000 in a single month, giving 2 rows. At 0.01
    // the plan would need 1100000 months and is refused, so the 12 ordinary rows stay.
    const Case cases[] = {
        {"switch off", false, QStringLiteral("2500"), std::nullopt, 12, false},
        {"2500 a month", true, QStringLiteral("2500"), agreed, 6, false},
        {"no amount typed", true, QString(), std::nullopt, 12, true},
        {"all that is left at once", true, QStringLiteral("20000"),
         std::vector<std::int64_t>{1100000}, 2, false},
        {"a piaster a month, longer than any plan", true, QStringLiteral("0.01"), std::nullopt, 12,
         true},
    };
    for (const Case& k : cases) {
        f.customPlan = {};
        f.customPlan.enabled = k.on;
        f.customPlan.fixedAmountText = k.amount;
        f.margin = QStringLiteral("2000");
        // With the switch off, a changed margin makes the terms change all the same.
        if (!k.on) f.margin = QStringLiteral("2000.50");
        // An unusable custom plan gives no value here and is flagged as incomplete, while the
        // preview still appears with the ordinary rows. A caller therefore has to ask
        // customPlanIncomplete and not rely on a missing preview.
        const auto custom = formCustomPlan(f, c, rows);
        EXPECT_EQ(custom ? std::optional(custom->amounts) : std::nullopt, k.amounts) << k.name;
        EXPECT_EQ(customPlanIncomplete(f, c, rows), k.incomplete) << k.name;
        const auto preview = editPreview(f, c, rows, rows);
        ASSERT_TRUE(preview) << k.name;
        EXPECT_EQ(preview->rows.size(), k.rowsAfter) << k.name;
        // The edit to be saved must carry the same amounts as the preview was built from, or the
        // user would confirm one schedule and store another.
        EXPECT_EQ(contractTermsEdit(f, c, rows).customAmounts, k.amounts) << k.name;
    }
}
