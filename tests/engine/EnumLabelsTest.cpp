/*
 * Pins the text forms, indices, display labels and interval or width values of enumerations used
 * by the engine, backup and security code. The text-form test turns whole enumerations into lists
 * through textForms and compares them with lists cut by split, so names, order and number of
 * values are checked at once. The index test fixes numbers and bits for chosen values, and the
 * label tests compare Arabic texts in a stated order. The remaining tests cover the period title,
 * which depends on a date, and the lengths and widths that are empty for some values.
 */
#include <gtest/gtest.h>

#include "backup/HandoffClaim.h"
#include "backup/HandoffRole.h"
#include "engine/EnumLabels.h"
#include "security/AppMode.h"
#include "security/AutoBackupInterval.h"
#include "security/DriveInterval.h"
#include "security/ReceiptPaper.h"
#include "testkit/QtPrinters.h"

namespace {

// Walks the indices from 0 to enumCount - 1 and casts each one straight to E, so it relies on the
// values running from zero without gaps. The result has one entry per counted value, so adding,
// removing or moving a counted enumerator makes the comparison with the written list fail.
template <class E>
QStringList textForms() {
    QStringList out;
    for (int i = 0; i < enumCount<E>(); ++i) out << enumTextForm(static_cast<E>(i));
    return out;
}

// Cuts at each single space and keeps empty parts, so a doubled space would add an empty entry.
// Where an expected list spans several literals, the compiler joins them; the space at the end of
// a piece is what keeps two names apart. Latin-1 is enough because the names are plain ASCII.
QStringList split(const char* s) {
    return QString::fromLatin1(s).split(u' ');
}

TEST(EnumLabels, TextFormsNameTheEnumerationAndTheValueInDeclaredOrder) {
    // The text form is the type name, a dot and the enumerator name, without any namespace.
    // Renaming either in the source changes the string and breaks this expectation.
    EXPECT_EQ(enumTextForm(ContractClosureKind::repossession),
              QStringLiteral("ContractClosureKind.repossession"));
    EXPECT_EQ(enumTextForm(AppMode::merchant), QStringLiteral("AppMode.merchant"));
    EXPECT_EQ(textForms<HomePeriod>(),
              split("HomePeriod.today HomePeriod.week HomePeriod.month HomePeriod.custom"));
    EXPECT_EQ(textForms<CustomerSort>(),
              split("CustomerSort.nameAsc CustomerSort.dueSoonest CustomerSort.dueLatest "
                    "CustomerSort.amountDesc CustomerSort.amountAsc"));
    EXPECT_EQ(textForms<NoteFilter>(),
              split("NoteFilter.all NoteFilter.withNote NoteFilter.withoutNote"));
    EXPECT_EQ(textForms<CustomerGrade>(),
              split("CustomerGrade.excellent CustomerGrade.good CustomerGrade.risky "
                    "CustomerGrade.danger"));
    EXPECT_EQ(textForms<DueFilter>(),
              split("DueFilter.all DueFilter.late30Plus DueFilter.late1To30 DueFilter.today "
                    "DueFilter.promised DueFilter.thisWeek"));
    EXPECT_EQ(textForms<AppMode>(), split("AppMode.unset AppMode.merchant AppMode.customer"));
    EXPECT_EQ(textForms<AutoBackupInterval>(),
              split("AutoBackupInterval.off AutoBackupInterval.daily AutoBackupInterval.weekly"));
    EXPECT_EQ(textForms<DriveInterval>(),
              split("DriveInterval.off DriveInterval.everyChange DriveInterval.daily "
                    "DriveInterval.weekly DriveInterval.monthly"));
    EXPECT_EQ(textForms<ReceiptPaper>(),
              split("ReceiptPaper.a5 ReceiptPaper.roll80 ReceiptPaper.roll57"));
    EXPECT_EQ(textForms<HandoffRole>(),
              split("HandoffRole.holder HandoffRole.notHolder HandoffRole.unknown"));
    EXPECT_EQ(textForms<HandoffClaim>(),
              split("HandoffClaim.taken HandoffClaim.lostBeforeClaim HandoffClaim.lostRace "
                    "HandoffClaim.unknown"));
    EXPECT_EQ(textForms<PhotoKind>(),
              split("PhotoKind.customerPhoto PhotoKind.idFront PhotoKind.idBack"));
}

// Fixes numbers rather than names, so reordering the enumerators is caught even if their labels
// stay right.
TEST(EnumLabels, IndicesThatColumnsAndBitsRelyOn) {
    EXPECT_EQ(enumIndex(CustomerGrade::excellent), 0);
    EXPECT_EQ(enumIndex(CustomerGrade::danger), 3);
    EXPECT_EQ(permissionBit(Permission::recordPayments), 1);
    // 128 is 1 << 7, a single set bit, just as recordPayments gives 1, which is 1 << 0. Distinct
    // single bits let several permissions share one integer.
    EXPECT_EQ(permissionBit(Permission::manageSettings), 128);
    EXPECT_EQ(enumFromIndex<CustomerGrade>(2), CustomerGrade::risky);
    // CustomerGrade has four values with indices 0 to 3, so 4 is the first index past the end. It
    // must throw IndexError rather than yield a value that has no enumerator.
    EXPECT_THROW(enumFromIndex<CustomerGrade>(4), IndexError);
}

// Each group is compared as one list, so two swapped labels fail as surely as a misspelt one. The
// extra parentheses around each QStringList are needed: the preprocessor does not treat braces as
// grouping, and would split the macro arguments at the commas inside them.
TEST(EnumLabels, LabelsInDeclaredOrder) {
    EXPECT_EQ(
        (QStringList{
            paymentMethodLabel(PaymentMethod::cash), paymentMethodLabel(PaymentMethod::wallet),
            paymentMethodLabel(PaymentMethod::instapay), paymentMethodLabel(PaymentMethod::bank),
            paymentMethodLabel(PaymentMethod::other)}),
        (QStringList{QStringLiteral("كاش"), QStringLiteral("محفظة"), QStringLiteral("انستاباي"),
                     QStringLiteral("بنك"), QStringLiteral("غير كده")}));
    EXPECT_EQ(
        (QStringList{
            customerGradeLabel(CustomerGrade::excellent), customerGradeLabel(CustomerGrade::good),
            customerGradeLabel(CustomerGrade::risky), customerGradeLabel(CustomerGrade::danger)}),
        (QStringList{QStringLiteral("بيدفع في معاده"), QStringLiteral("كويس"),
                     QStringLiteral("بيتأخر كتير"), QStringLiteral("خطر")}));
    EXPECT_EQ(
        (QStringList{lateFeeModeLabel(LateFeeMode::off), lateFeeModeLabel(LateFeeMode::perDay),
                     lateFeeModeLabel(LateFeeMode::fixed)}),
        (QStringList{QStringLiteral("مفيش غرامة"), QStringLiteral("مبلغ كل يوم"),
                     QStringLiteral("مبلغ ثابت")}));
    EXPECT_EQ((QStringList{interestModeLabel(InterestMode::totalPercent),
                           interestModeLabel(InterestMode::monthlyPercent),
                           interestModeLabel(InterestMode::fixedAmount)}),
              (QStringList{QStringLiteral("نسبة على كل المبلغ"), QStringLiteral("نسبة كل شهر"),
                           QStringLiteral("مبلغ محدد")}));
    EXPECT_EQ((QStringList{profitMethodLabel(ProfitMethod::proportional),
                           profitMethodLabel(ProfitMethod::costRecoveryFirst)}),
              (QStringList{QStringLiteral("توزيع نسبي"), QStringLiteral("أرجّع تكلفتي الأول")}));
    EXPECT_EQ(
        (QStringList{dueFilterLabel(DueFilter::all), dueFilterLabel(DueFilter::late30Plus),
                     dueFilterLabel(DueFilter::late1To30), dueFilterLabel(DueFilter::today),
                     dueFilterLabel(DueFilter::promised), dueFilterLabel(DueFilter::thisWeek)}),
        (QStringList{QStringLiteral("الكل"), QStringLiteral("متأخر شهر+"), QStringLiteral("متأخر"),
                     QStringLiteral("النهاردة"), QStringLiteral("وعدوا يدفعوا"),
                     QStringLiteral("الأسبوع ده")}));
    // The label expected for roll57 shows 58, while receiptRollWidthMm is expected to return 57
    // for the same value. Label and width are therefore separate facts, and neither can be built
    // from the other.
    EXPECT_EQ(
        (QStringList{receiptPaperLabel(ReceiptPaper::a5), receiptPaperLabel(ReceiptPaper::roll80),
                     receiptPaperLabel(ReceiptPaper::roll57)}),
        (QStringList{QStringLiteral("ورقة A5"), QStringLiteral("وصل حراري 80مم"),
                     QStringLiteral("وصل حراري 58مم")}));
    EXPECT_EQ((QStringList{photoKindLabel(PhotoKind::customerPhoto),
                           photoKindLabel(PhotoKind::idFront), photoKindLabel(PhotoKind::idBack)}),
              (QStringList{QStringLiteral("صورة العميل"), QStringLiteral("البطاقة — الوجه"),
                           QStringLiteral("البطاقة — الظهر")}));
    // The tags differ from the labels above: a hyphen joins the words where the label has spaces
    // and a dash. For customerPhoto only the absence of a space is checked, so its exact text may
    // change without failing here.
    EXPECT_EQ(photoKindFileTag(PhotoKind::idFront), QStringLiteral("بطاقة-وجه"));
    EXPECT_EQ(photoKindFileTag(PhotoKind::idBack), QStringLiteral("بطاقة-ظهر"));
    EXPECT_FALSE(photoKindFileTag(PhotoKind::customerPhoto).contains(u' '));
}

TEST(EnumLabels, HomePeriodTitles) {
    // The same moment goes into all four calls, but only the custom title is expected to show a
    // date.
    const QDateTime day(QDate(2024, 12, 1), QTime(10, 0));
    EXPECT_EQ(homePeriodTitle(HomePeriod::today, day), QStringLiteral("دخل النهاردة"));
    EXPECT_EQ(homePeriodTitle(HomePeriod::week, day), QStringLiteral("دخل آخر أسبوع"));
    EXPECT_EQ(homePeriodTitle(HomePeriod::month, day), QStringLiteral("دخل الشهر"));
    // The date part has no leading zero on the day and spells out the month, so 2024-12-01 becomes
    // "1", the Arabic month name and "2024" after the common prefix.
    EXPECT_EQ(homePeriodTitle(HomePeriod::custom, day),
              QStringLiteral("دخل ") + QStringLiteral("1 ديسمبر 2024"));
}

TEST(EnumLabels, BackupAndDriveIntervalsCarryLabelsAndLengths) {
    using std::chrono::seconds;
    EXPECT_EQ(autoBackupIntervalLabel(AutoBackupInterval::off), QStringLiteral("مقفول"));
    EXPECT_EQ(autoBackupIntervalLabel(AutoBackupInterval::daily), QStringLiteral("كل يوم"));
    EXPECT_EQ(autoBackupIntervalLabel(AutoBackupInterval::weekly), QStringLiteral("كل أسبوع"));
    // Off has no length at all, which is different from a length of zero. A caller has to test the
    // optional before doing arithmetic with it.
    EXPECT_EQ(autoBackupIntervalLength(AutoBackupInterval::off), std::nullopt);
    // A day is 24 * 3,600 = 86,400 seconds and a week is 7 * 86,400 = 604,800.
    EXPECT_EQ(autoBackupIntervalLength(AutoBackupInterval::daily), seconds(86'400));
    EXPECT_EQ(autoBackupIntervalLength(AutoBackupInterval::weekly), seconds(604'800));

    // Each row holds a value, its label and its length. Off is nullopt while everyChange is zero
    // seconds, so code that treats an empty optional as 0 would mix up "no interval" with "no
    // waiting". Monthly is 30 * 86,400 = 2,592,000 seconds, a fixed thirty days whatever the
    // calendar month.
    const std::tuple<DriveInterval, QString, std::optional<seconds>> drive[] = {
        {DriveInterval::off, QStringLiteral("مقفول"), std::nullopt},
        {DriveInterval::everyChange, QStringLiteral("بعد كل عملية"), seconds(0)},
        {DriveInterval::daily, QStringLiteral("كل يوم"), seconds(86'400)},
        {DriveInterval::weekly, QStringLiteral("كل أسبوع"), seconds(604'800)},
        {DriveInterval::monthly, QStringLiteral("كل شهر"), seconds(2'592'000)}};
    for (const auto& [value, label, length] : drive) {
        // The index is added to the message because all rows fail on the same source line; without
        // it the report would not show directly which value was wrong.
        EXPECT_EQ(driveIntervalLabel(value), label) << enumIndex(value);
        EXPECT_EQ(driveIntervalLength(value), length) << enumIndex(value);
    }
    // The same labels serve the backup values of the same names.
    EXPECT_EQ(driveIntervalLabel(DriveInterval::weekly),
              autoBackupIntervalLabel(AutoBackupInterval::weekly));
}

TEST(EnumLabels, ReceiptRollsCarryTheirWidth) {
    // A5 is a sheet and not a roll, so the width is empty. An empty optional is unequal to any
    // number, so a width of 0 would fail here.
    EXPECT_EQ(receiptRollWidthMm(ReceiptPaper::a5), std::nullopt);
    EXPECT_EQ(receiptRollWidthMm(ReceiptPaper::roll80), 80);
    EXPECT_EQ(receiptRollWidthMm(ReceiptPaper::roll57), 57);
}

}  // namespace
