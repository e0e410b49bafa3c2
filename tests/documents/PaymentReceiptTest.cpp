/*
 * Checks a payment receipt from the stored payments to the printed paper. Most tests fill a
 * ContractBundle and settings by hand, turn them into one ReceiptData and read back its three
 * forms: the A5 page, the roll page and the message. Comparing text and QR codes taken from the
 * finished PDFs shows that the forms agree on amount, month and link. Further tests take the same
 * path from a real database, send the pages through printing, and read the key stored in the A5
 * file. Amounts are whole piasters throughout, 100 to the pound.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>

#include "data/AppDatabase.h"
#include "documents/Delivery.h"
#include "documents/PaymentReceipt.h"
#include "engine/ContractBundle.h"
#include "engine/PostPayment.h"
#include "lookup/LookupLink.h"
#include "sales/ContractBundleProvider.h"
#include "security/SettingsProvider.h"
#include "shell/MoneyText.h"
#include "testkit/AwaitTask.h"
#include "testkit/PdfReaders.h"
#include "testkit/PrintedPages.h"
#include "testkit/QtPrinters.h"
#include "testkit/ScopeFixture.h"
#include "testkit/ScopeSettings.h"
#include "testkit/ShopRows.h"

namespace {

// Midnight of the day on which the default payment 345 in bundleOf was made.
const QDateTime paidDay(QDate(2026, 12, 15), QTime(0, 0));
const QString code = QStringLiteral("ZR-ABCD-EFG-HJK");

// An amount as the page text reads it (the no-break space before "ج" reads as a space).
QString money(std::int64_t piasters) {
    return formatMoneyExact(piasters).replace(QChar(0xA0), u' ');
}

// Every payment belongs to contract 12. The number is the month paid for, and is left empty for
// kinds without one, such as a down payment or a late fee.
Payment payment(std::int64_t id, QDate day, std::optional<std::int64_t> number,
                PaymentKind kind = PaymentKind::installment, std::int64_t amount = 50000) {
    Payment p;
    p.id = id;
    p.contractId = 12;
    p.amount = amount;
    p.paidAt = QDateTime(day, QTime(0, 0));
    p.kind = kind;
    p.installmentNumber = number;
    return p;
}

// Contract 12 of 12 months for a customer with a phone; 3,000 pounds left and the next month
// due on 10 January 2027 with 500 pounds open.
ContractBundle bundleOf(std::vector<Payment> payments = {payment(345, QDate(2026, 12, 15), 3)}) {
    ContractBundle b;
    b.contract.id = 12;
    b.contract.deviceName = QStringLiteral("تلاجة توشيبا");
    b.contract.months = 12;
    b.contract.lookupCode = code;
    b.customer.name = QStringLiteral("محمود علي");
    b.customer.phone1 = QStringLiteral("01011112222");
    b.payments = std::move(payments);
    // The statistics are set by hand and not worked out from the payments, so a test can pass
    // other payments, or none, and still expect 3,000 pounds left.
    b.stats.remaining = 300000;
    ScheduleRow next;
    next.number = 4;
    next.dueDate = QDateTime(QDate(2027, 1, 10), QTime(0, 0));
    next.amountDue = 50000;
    b.stats.nextRow = next;
    return b;
}

// With publishing off, the receipt gets no lookup link even though the contract has a code.
AppSettings shopSettings(bool publishing = true) {
    AppSettings s;
    s.businessName = QStringLiteral("محل النور");
    s.businessPhone = QStringLiteral("0223456789");
    s.lookupSyncEnabled = publishing;
    return s;
}

ReceiptData receiptOf(std::int64_t amount, std::int64_t lateFee,
                      const ContractBundle& bundle = bundleOf(),
                      const AppSettings& settings = shopSettings()) {
    // Contract 12, month 3 and paidDay are fixed here, so the month is stated by the request and
    // need not be found among the bundle's payments.
    return makeReceiptData(ReceiptRequest{12, amount, lateFee, 3, paidDay}, settings, bundle,
                           QStringLiteral("سامي"));
}

// The three forms of one receipt as text: A5 page, roll page, message.
struct ReceiptTexts {
    QString a5;
    QString roll;
    QString message;
};

ReceiptTexts textsOf(const ReceiptData& r) {
    // Both pages are really built as PDFs and read back, so the tests see what a reader of the
    // file sees and not the input of the layout.
    return {pdfText(buildA5Receipt(r)), pdfText(buildRollReceipt(r)), receiptMessageText(r)};
}

QStringList linesOf(const QString& text) {
    return text.split(u'\n');
}

// Whether the page holds the text on one line of its own or wrapped over lines that follow
// each other (the narrow roll wraps long texts).
bool hasLine(const QString& page, const QString& text) {
    const QStringList lines = linesOf(page);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString joined = lines[i];
        // Adds following lines, each after a space, until the text's length is reached: for "ab
        // cd" on the lines "ab" and "cd", the first pass gives "ab cd" and matches. The comparison
        // is for equality, so a text that is merely part of a longer line does not count, nor does
        // one that starts in the middle of a line.
        for (qsizetype j = i + 1; joined.size() < text.size() && j < lines.size(); ++j)
            joined += u' ' + lines[j];
        if (joined == text) return true;
    }
    return false;
}

// The second part is the largest id, whatever the date or kind of the payment. In the third case
// 345 wins although it is the oldest of the three, and in the last a down payment counts. Without
// payments it is 0.
TEST(ReceiptNumber, ContractIdAndLargestPaymentId) {
    const std::pair<std::vector<Payment>, QString> cases[] = {
        {{}, QStringLiteral("12-0")},
        {{payment(345, QDate(2026, 1, 1), 1)}, QStringLiteral("12-345")},
        {{payment(7, QDate(2026, 3, 1), 2), payment(345, QDate(2026, 1, 1), 1),
          payment(20, QDate(2026, 2, 1), std::nullopt, PaymentKind::lateFee)},
         QStringLiteral("12-345")},
        {{payment(9, QDate(2026, 3, 1), std::nullopt, PaymentKind::downPayment)},
         QStringLiteral("12-9")},
    };
    for (const auto& [payments, number] : cases)
        EXPECT_EQ(receiptNumber(bundleOf(payments)), number);
}

// The date decides before the id: in the third case payment 2 of March gives month 3, although
// payment 3 of February has the larger id.
TEST(ReceiptNumber, LatestInstallmentNumberByDateThenId) {
    const std::pair<std::vector<Payment>, std::optional<std::int64_t>> cases[] = {
        {{}, std::nullopt},
        {{payment(1, QDate(2026, 1, 1), std::nullopt, PaymentKind::downPayment)}, std::nullopt},
        {{payment(1, QDate(2026, 1, 1), 1), payment(2, QDate(2026, 3, 1), 3),
          payment(3, QDate(2026, 2, 1), 2)},
         3},
        // The same day: the larger id is the newer.
        {{payment(5, QDate(2026, 3, 1), 4), payment(6, QDate(2026, 3, 1), 5)}, 5},
        // The newest payment has no month (a late fee): the next one's month counts.
        {{payment(5, QDate(2026, 3, 1), 4),
          payment(6, QDate(2026, 3, 2), std::nullopt, PaymentKind::lateFee)},
         4},
    };
    for (const auto& [payments, number] : cases)
        EXPECT_EQ(latestInstallmentNumber(bundleOf(payments)), number);
}

// The face shows the sum, 50000 + 2500 = 52500 piasters, and the words must spell that same sum. A
// line below it splits the sum into installment and fee.
TEST(PaymentReceipt, LateFeeOf25On500Gives525InFiguresAndWords) {
    const ReceiptTexts t = textsOf(receiptOf(50000, 2500));
    const QString words = QStringLiteral("فقط خمسمائة وخمسة وعشرون جنيهًا لا غير");
    for (const QString* page : {&t.a5, &t.roll}) {
        EXPECT_TRUE(hasLine(*page, money(52500))) << *page;
        EXPECT_TRUE(hasLine(*page, words)) << *page;
    }
    // The two pages word the fee differently: the roll leaves out the word for lateness.
    EXPECT_TRUE(hasLine(t.a5, QStringLiteral("قسط 500 ج + غرامة تأخير 25 ج"))) << t.a5;
    EXPECT_TRUE(hasLine(t.roll, QStringLiteral("قسط 500 ج + غرامة 25 ج"))) << t.roll;
    EXPECT_TRUE(t.message.contains(QStringLiteral("استلمنا ") + formatMoneyExact(52500)));
}

// The value of one item of a link's query ("…/v#c=…&n=…&a=…&t=…").
QString linkItem(const QString& link, const QString& key) {
    // The items stand after the "#", so they belong to the fragment and not to the URL's query.
    // The fragment is taken still encoded, so that an encoded "&" or "=" inside a value cannot
    // split it.
    return QUrlQuery(QUrl(link).fragment(QUrl::FullyEncoded)).queryItemValue(key);
}

TEST(PaymentReceipt, TheQrCodeCarriesTheAmountOnTheFace) {
    // 1,500 pounds with a late fee of 850: every form reads 2,350, and so does its link.
    const ReceiptData r = receiptOf(150000, 85000);
    // The link is optional and is dereferenced below, so the test must stop here if there is none.
    ASSERT_TRUE(r.link);
    EXPECT_EQ(linkItem(*r.link, QStringLiteral("a")), QStringLiteral("235000"));
    EXPECT_EQ(linkItem(*r.link, QStringLiteral("n")), QStringLiteral("3"));
    for (const QByteArray& pdf : {buildA5Receipt(r), buildRollReceipt(r)}) {
        const QString face = pdfText(pdf);
        EXPECT_TRUE(hasLine(face, QStringLiteral("2,350 ج"))) << face;
        const QStringList codes = pdfQrCodes(pdf, 300);
        // Exactly one code is wanted, and front() needs the list not to be empty.
        ASSERT_EQ(codes.size(), 1) << face;
        EXPECT_EQ(codes.front(), *r.link);
        EXPECT_EQ(linkItem(codes.front(), QStringLiteral("a")), QStringLiteral("235000"));
    }
    const QString message = receiptMessageText(r);
    EXPECT_TRUE(message.contains(QStringLiteral("استلمنا ") + formatMoneyExact(235000)));
    EXPECT_TRUE(message.contains(QStringLiteral("التحقق من الوصل: ") + *r.link));
    // Without a late fee the link carries the installment alone.
    EXPECT_EQ(linkItem(*receiptOf(150000, 0).link, QStringLiteral("a")), QStringLiteral("150000"));
}

// The sum decides the words: 15050 + 1000 = 16050 is one hundred and sixty pounds and fifty
// piasters. Under one pound, as with 49, the words name piasters alone.
TEST(PaymentReceipt, PiastersArePrintedExactly) {
    const std::tuple<std::int64_t, std::int64_t, QString> cases[] = {
        {15050, 1000, QStringLiteral("فقط مائة وستون جنيهًا وخمسون قرشًا لا غير")},
        {49, 0, QStringLiteral("فقط تسعة وأربعون قرشًا لا غير")},
        {15050, 0, QStringLiteral("فقط مائة وخمسون جنيهًا وخمسون قرشًا لا غير")},
    };
    for (const auto& [amount, fee, words] : cases) {
        SCOPED_TRACE(amount + fee);
        const ReceiptTexts t = textsOf(receiptOf(amount, fee));
        for (const QString* page : {&t.a5, &t.roll}) {
            EXPECT_TRUE(hasLine(*page, money(amount + fee))) << *page;
            EXPECT_TRUE(hasLine(*page, words)) << *page;
            // The word for a fee must be missing when there is none, so a receipt without a fee
            // never mentions one.
            EXPECT_EQ(page->contains(QStringLiteral("غرامة")), fee > 0);
        }
        EXPECT_TRUE(
            t.message.contains(QStringLiteral("استلمنا ") + formatMoneyExact(amount + fee)));
    }
    // The loop compares the pages with the formatter's own output, so these two fix that output to
    // literal texts.
    EXPECT_EQ(money(16050), QStringLiteral("160.50 ج"));
    EXPECT_EQ(money(49), QStringLiteral("0.49 ج"));
}

// The size is A5 in whole points. Two texts standing side by side, such as the shop's name and the
// title, are read as one line, so they are expected joined by a space.
TEST(PaymentReceipt, A5Page) {
    const QByteArray pdf = buildA5Receipt(receiptOf(50000, 0));
    EXPECT_EQ(pdfPageSize(pdf), QSizeF(420, 595));
    const QStringList lines = linesOf(pdfText(pdf));
    // A second page would mean that the receipt no longer fits its paper.
    ASSERT_EQ(pdfPagesText(pdf).size(), 1);
    for (const QString& line :
         {QStringLiteral("محل النور إيصال استلام"), QStringLiteral("رقم 12-345"),
          QStringLiteral("استلمنا مبلغ"), QStringLiteral("العميل محمود علي"),
          QStringLiteral("التليفون 01011112222"), QStringLiteral("الجهاز تلاجة توشيبا"),
          QStringLiteral("عن القسط رقم 3 من 12"), QStringLiteral("تاريخ الدفع 15 ديسمبر 2026"),
          QStringLiteral("الباقي على العميل 3,000 ج"),
          QStringLiteral("القسط الجاي 500 ج يوم 10 يناير 2027"), QStringLiteral("التحقق من الوصل"),
          QStringLiteral("توقيع العميل توقيع المستلم")})
        EXPECT_TRUE(hasLine(lines.join(u'\n'), line)) << line << lines.join(u'\n');
    // The A5 page carries the code in its QR only, never in letters, and has no footer.
    EXPECT_FALSE(lines.join(u'\n').contains(code));
    EXPECT_FALSE(lines.join(u'\n').contains(QStringLiteral("صفحة 1 من")));
    // Being the last line shows that nothing is printed below the signatures.
    EXPECT_EQ(lines.last(), QStringLiteral("توقيع العميل توقيع المستلم"));
}

TEST(PaymentReceipt, RollPage) {
    AppSettings settings = shopSettings();
    // The roll's width comes from the settings carried in the receipt data, not from an argument
    // of buildRollReceipt.
    settings.receiptPaper = ReceiptPaper::roll80;
    const QByteArray pdf = buildRollReceipt(receiptOf(50000, 0, bundleOf(), settings));
    savePdfImages(pdf, QStringLiteral("receipt-roll80"));
    // 80 mm is 80 / 25.4 * 72 = 226.8 points, which is 227 in whole points.
    EXPECT_EQ(pdfPageSize(pdf).width(), 227);
    const QStringList lines = linesOf(pdfText(pdf));
    for (const QString& line :
         {QStringLiteral("محل النور"), QStringLiteral("0223456789"), QStringLiteral("وصل سداد قسط"),
          QStringLiteral("وصل رقم 12-345"), QStringLiteral("العميل: محمود علي"),
          QStringLiteral("الجهاز: تلاجة توشيبا"), QStringLiteral("التاريخ: 15 ديسمبر 2026"),
          QStringLiteral("القسط رقم: 3 من 12"), QStringLiteral("المبلغ المدفوع"),
          QStringLiteral("الباقي على العقد: 3,000 ج"),
          QStringLiteral("القسط الجاي: 500 ج يوم 10 يناير 2027"), QStringLiteral("كود الاستعلام"),
          code, QStringLiteral("استلمها: سامي"), QStringLiteral("شكرًا لحضرتك")})
        EXPECT_TRUE(hasLine(lines.join(u'\n'), line)) << line << lines.join(u'\n');
    // Settings that name no receipt paper give the 57 mm roll: 57 / 25.4 * 72 = 161.6, so 162
    // points.
    EXPECT_EQ(pdfPageSize(buildRollReceipt(receiptOf(50000, 0))).width(), 162);
}

TEST(PaymentReceipt, MessageText) {
    // The whole message is compared, so blank lines and their order count too. The amounts come
    // from formatMoneyExact and not from money(), because a message keeps the no-break space that
    // the page text loses.
    EXPECT_EQ(receiptMessageText(receiptOf(50000, 0)),
              QStringLiteral("محل النور\n\nوصل سداد — الأستاذ/ محمود علي\n") +
                  QStringLiteral("استلمنا ") + formatMoneyExact(50000) +
                  QStringLiteral(" عن القسط رقم 3 من 12.\nالباقي: ") + formatMoneyExact(300000) +
                  QStringLiteral("\nالقسط الجاي: ") + formatMoneyExact(50000) +
                  QStringLiteral(" يوم 10 يناير 2027\n\nكود الاستعلام: ") + isolateLtr(code) +
                  QStringLiteral("\nالتحقق من الوصل: ") +
                  *buildLookupLink(code, true, ReceiptLinkPart{3, 50000, paidDay}) +
                  QStringLiteral("\n\nلأي استفسار: 0223456789"));
    // The two marks isolate a left-to-right run, so a Latin code keeps its order inside the Arabic
    // text around it.
    EXPECT_EQ(isolateLtr(QStringLiteral("AB")), QStringLiteral("\u2066AB\u2069"));
}

// Two ways to have no link: publishing is off while the code exists, or publishing is on and the
// code is blank. The code itself is still shown in the first case, which is why those checks
// expect the opposite of publishing.
TEST(PaymentReceipt, WithoutLinkNoQrButTheCodeStays) {
    for (const bool publishing : {false, true}) {
        SCOPED_TRACE(publishing);
        ContractBundle bundle = bundleOf();
        // Spaces alone must count as no code, just as an empty text would.
        if (publishing) bundle.contract.lookupCode = QStringLiteral("  ");
        const ReceiptData r = receiptOf(50000, 0, bundle, shopSettings(publishing));
        EXPECT_FALSE(r.link.has_value());
        const ReceiptTexts t = textsOf(r);
        EXPECT_FALSE(t.a5.contains(QStringLiteral("التحقق من الوصل")));
        EXPECT_FALSE(t.roll.contains(QStringLiteral("امسح الكود")));
        EXPECT_FALSE(t.message.contains(QStringLiteral("التحقق من الوصل")));
        EXPECT_EQ(t.roll.contains(code), !publishing);
        EXPECT_EQ(t.message.contains(QStringLiteral("كود الاستعلام")), !publishing);
        EXPECT_TRUE(pdfQrCodes(buildA5Receipt(r), 300).isEmpty());
    }
}

// A contract paid to the end, with its optional fields blank: each missing value must remove its
// whole line and not leave a label with nothing after it.
TEST(PaymentReceipt, PaidInFullAndOptionalLines) {
    ContractBundle bundle = bundleOf();
    bundle.stats.remaining = 0;
    bundle.stats.nextRow.reset();
    // With 0 months the receipt says "3" and not "3 of 0", as checked further down.
    bundle.contract.months = 0;
    bundle.customer.phone1 = QStringLiteral(" ");
    ReceiptData r = receiptOf(50000, 0, bundle);
    // Set after the receipt is made, because receiptOf always passes a name. Blank spaces must
    // drop the receiver's line.
    r.receivedBy = QStringLiteral("  ");
    const ReceiptTexts t = textsOf(r);
    // On A5 the sentence must stand on one line, so the lines are searched directly; on the narrow
    // roll it may wrap, hence hasLine.
    EXPECT_TRUE(
        linesOf(t.a5).contains(QStringLiteral("تم سداد المبلغ بالكامل — لا توجد أي مستحقات")))
        << t.a5;
    EXPECT_TRUE(hasLine(t.roll, QStringLiteral("تم سداد المبلغ بالكامل — مفيش أي مستحقات")))
        << t.roll;
    EXPECT_TRUE(t.message.contains(
        QStringLiteral("\nتم سداد المبلغ بالكامل — ألف مبروك، ومفيش أي مستحقات.\n")));
    for (const QString* form : {&t.a5, &t.roll, &t.message}) {
        EXPECT_FALSE(form->contains(QStringLiteral("القسط الجاي")));
        EXPECT_FALSE(form->contains(QStringLiteral("الباقي")));
        EXPECT_FALSE(form->contains(QStringLiteral(" من 0")));
    }
    EXPECT_TRUE(hasLine(t.a5, QStringLiteral("عن القسط رقم 3")));
    EXPECT_FALSE(t.a5.contains(QStringLiteral("التليفون")));
    EXPECT_FALSE(t.roll.contains(QStringLiteral("استلمها")));

    // Without a month: no month line and a link of the code only.
    const ReceiptData noMonth = makeReceiptData(ReceiptRequest{12, 50000, 0, std::nullopt, paidDay},
                                                shopSettings(), bundleOf({}), QString());
    // Neither the request nor the bundle, which has no payments, names a month here, so the link
    // is built without its receipt part.
    EXPECT_FALSE(noMonth.installmentNumber.has_value());
    EXPECT_EQ(noMonth.link, buildLookupLink(code, true));
    EXPECT_FALSE(pdfText(buildA5Receipt(noMonth)).contains(QStringLiteral("عن القسط رقم")));
}

// Rebuilds a receipt request from stored rows, where an installment and its late fee are two
// separate payments. Fee 41 has the same day as both 40 and 42, but it is counted with 40 alone.
TEST(PaymentReceipt, RequestOfAStoredPayment) {
    const ContractBundle bundle = bundleOf({
        payment(40, QDate(2026, 12, 15), 3, PaymentKind::installment, 15050),
        payment(41, QDate(2026, 12, 15), std::nullopt, PaymentKind::lateFee, 1000),
        payment(42, QDate(2026, 12, 15), 4, PaymentKind::installment, 20000),
        payment(43, QDate(2026, 12, 16), std::nullopt, PaymentKind::lateFee, 500),
    });
    const auto first = receiptRequestForPayment(bundle, 40);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->amount, 15050);
    EXPECT_EQ(first->lateFee, 1000);
    EXPECT_EQ(first->installmentNumber, 3);
    EXPECT_EQ(first->paidAt, QDateTime(QDate(2026, 12, 15), QTime(0, 0)));
    // A late fee of another day is not this payment's.
    EXPECT_EQ(receiptRequestForPayment(bundle, 42)->lateFee, 0);
    // A late fee has no receipt of its own, and an id that is not in the bundle has none either;
    // both give an empty result.
    EXPECT_FALSE(receiptRequestForPayment(bundle, 41));
    EXPECT_FALSE(receiptRequestForPayment(bundle, 99));
}

// A shop in the database: contract of 12 months of 200 pounds with a lookup code.
class ReceiptFromDatabase : public ScopeFixture {
  protected:
    void SetUp() override {
        contractId = run([](Db& db) {
            const std::int64_t customer =
                insertTestCustomer(db, QStringLiteral("أحمد/سيد: ..الشريف"));
            ContractsCompanion c = testContractCompanion(
                customer, 12, 20000, QDateTime(QDate(2026, 10, 1), QTime(0, 0)));
            c.lookupCode = QStringLiteral("ZR-WXYZ-234-567");
            const std::int64_t id = insertTestContract(db, c);
            for (int n = 1; n <= 12; ++n)
                insertTestInstallment(
                    db, id, n, QDateTime(QDate(2026, 10, 10).addMonths(n), QTime(0, 0)), 20000);
            return id;
        });
        storeSettingAndRaise(*scope, QStringLiteral("business_name"), QStringLiteral("محل النور"));
        // Without this setting the receipt would have no link, and the test dereferences it.
        storeSettingAndRaise(*scope, QStringLiteral("lookup_sync_enabled"), QStringLiteral("true"));
    }
    // Set by SetUp from the row just inserted; 0 until then.
    std::int64_t contractId = 0;
};

// Follows one collection from the database to the finished forms: 15050 for the installment and
// 1000 as a late fee, printed together as 160.50 pounds.
TEST_F(ReceiptFromDatabase, OneCollectionGivesTheSameReceiptInEveryForm) {
    run([&](Db& db) {
        return collectPayment(db, 15050, QStringLiteral("سامي"), contractId, {}, std::nullopt, 1000,
                              PaymentMethod::cash, paidDay);
    });
    const auto provider = contractBundleProvider(*scope, contractId);
    // Read after the collection, so that the bundle holds the new payments and the reduced
    // remainder.
    const ContractBundle bundle = awaitTask(provider->read());
    // The collection stores the late fee as a payment too, so the installment is looked up by its
    // kind and not by its place in the list.
    const auto installment =
        std::find_if(bundle.payments.begin(), bundle.payments.end(),
                     [](const Payment& p) { return p.kind == PaymentKind::installment; });
    ASSERT_NE(installment, bundle.payments.end());
    const std::optional<ReceiptRequest> request = receiptRequestForPayment(bundle, installment->id);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->lateFee, 1000);
    const AppSettings settings = awaitTask(settingsProvider(*scope).read());
    const ReceiptData r = makeReceiptData(*request, settings, bundle, QStringLiteral("سامي"));
    // 15050 is less than one installment of 20000, so the money stays within month 1.
    EXPECT_EQ(r.installmentNumber, 1);
    EXPECT_EQ(r.receivedBy, QStringLiteral("سامي"));
    // The fee does not reduce the debt: 240000 - 15050 = 224950, and not 223950.
    EXPECT_EQ(r.remaining, 12 * 20000 - 15050);

    const QByteArray a5 = buildA5Receipt(r);
    const QByteArray roll = buildRollReceipt(r);
    const QString words = QStringLiteral("فقط مائة وستون جنيهًا وخمسون قرشًا لا غير");
    for (const QByteArray* pdf : {&a5, &roll}) {
        const QStringList lines = linesOf(pdfText(*pdf));
        EXPECT_TRUE(hasLine(lines.join(u'\n'), QStringLiteral("160.50 ج"))) << lines.join(u'\n');
        EXPECT_TRUE(hasLine(lines.join(u'\n'), words)) << lines.join(u'\n');
        EXPECT_TRUE(lines.join(u'\n').contains(QStringLiteral("1 من 12")));
        EXPECT_TRUE(lines.join(u'\n').contains(money(12 * 20000 - 15050)));
        // Comparing whole lists demands exactly one code on each page, holding exactly the
        // receipt's link.
        EXPECT_EQ(pdfQrCodes(*pdf, 300), QStringList{*r.link});
    }
    // The link carries installment and fee together, 15050 + 1000 = 16050, like the face of the
    // receipt.
    EXPECT_EQ(*r.link, *buildLookupLink(QStringLiteral("ZR-WXYZ-234-567"), true,
                                        ReceiptLinkPart{1, 16050, paidDay}));
    EXPECT_TRUE(
        receiptMessageText(r).contains(QStringLiteral("استلمنا ") + formatMoneyExact(16050)));

    savePdfImages(a5, QStringLiteral("receipt-a5"));
    savePdfImages(roll, QStringLiteral("receipt-roll57"));
}

}  // namespace

// Prints the same A5 receipt on three papers and compares each result with the PDF it was made
// from: same text, same QR code, and the page fitted inside the printable area.
TEST(PrintedReceipt, TheA5ReceiptPrintsWholeAsTextOnThePaperChosenInTheDialog) {
    const ReceiptData r = receiptOf(50000, 2500);
    ASSERT_TRUE(r.link);
    const PaperPagesPtr pages = a5ReceiptPages(r);
    const QByteArray made = pages->pdf();
    // What printPaymentReceipt hands the print dialog: the A4 default with its 2 cm margins.
    const PrintPageFormat job = printFormatOf(PdfPageFormat::printDefault());
    // An empty paper leaves the dialog at what the job proposes; the other two stand for a user's
    // choice of A5. The uneven margins would show a page that is centred on the sheet instead of
    // within its printable area.
    const std::pair<const char*, std::optional<DialogPaper>> papers[] = {
        {"the dialog's A4 default", std::nullopt},
        {"A5 with 2 cm margins", dialogPaper(QPageSize::A5, QMarginsF(20, 20, 20, 20))},
        {"A5 with a printer's uneven margins", dialogPaper(QPageSize::A5, QMarginsF(4, 6, 12, 9))},
    };
    for (const auto& [name, paper] : papers) {
        SCOPED_TRACE(name);
        // The job's own paper through the real dialog, sent to a file.
        const QByteArray printed = paper
                                       ? printToPdfFile(PrintDocument(made, pages), job, paper)
                                       : printThroughDialogToFile(PrintDocument(made, pages), job);
        // Text, in the paper's own fonts, not a picture of the page: it reads as the made one.
        const QString text = pdfText(printed);
        // Compares page by page, so an added, split or lost page fails as well as changed text.
        EXPECT_EQ(pdfPagesText(printed), pdfPagesText(made));
        EXPECT_TRUE(pdfEmbeddedFonts(printed).join(u' ').contains(QStringLiteral("Tajawal")));
        for (const QString& line :
             {QStringLiteral("محل النور إيصال استلام"), QStringLiteral("0223456789"),
              QStringLiteral("رقم 12-345"), QStringLiteral("استلمنا مبلغ"), money(52500),
              QStringLiteral("فقط خمسمائة وخمسة وعشرون جنيهًا لا غير"),
              QStringLiteral("قسط 500 ج + غرامة تأخير 25 ج"), QStringLiteral("العميل محمود علي"),
              QStringLiteral("التليفون 01011112222"), QStringLiteral("الجهاز تلاجة توشيبا"),
              QStringLiteral("عن القسط رقم 3 من 12"), QStringLiteral("تاريخ الدفع 15 ديسمبر 2026"),
              QStringLiteral("الباقي على العميل 3,000 ج"),
              QStringLiteral("القسط الجاي 500 ج يوم 10 يناير 2027"),
              QStringLiteral("التحقق من الوصل"), QStringLiteral("توقيع العميل توقيع المستلم")})
            EXPECT_TRUE(hasLine(text, line)) << line << text;
        // The code must still be readable after the page has been scaled to the paper.
        EXPECT_EQ(pdfQrCodes(printed, 300), QStringList{*r.link});
        // The area to fit is that of the chosen paper, or the job's own when none was chosen.
        EXPECT_TRUE(
            pagesFitted(made, printed, paper ? paper->printableArea() : jobPrintableArea(job)));
        if (!paper) savePdfImages(printed, QStringLiteral("receipt-a5-printed-on-a4"));
    }
}

// A roll has no fixed length, so besides text and QR code this checks that the paper is cut to the
// length of the scaled page.
TEST(PrintedReceipt, TheRollReceiptPrintsWholeInsideTheRollsMargins) {
    AppSettings settings = shopSettings();
    settings.receiptPaper = ReceiptPaper::roll57;
    const ReceiptData r = receiptOf(50000, 0, bundleOf(), settings);
    const PaperPagesPtr pages = rollReceiptPages(r);
    const QByteArray made = pages->pdf();
    const PrintPageFormat job = printFormatOf(PdfPageFormat::roll57());
    const QByteArray printed = printToPdfFile(PrintDocument(made, pages), job);
    EXPECT_EQ(pdfPagesText(printed), pdfPagesText(made));
    EXPECT_TRUE(hasLine(pdfText(printed), money(50000)));
    EXPECT_EQ(pdfQrCodes(printed, 300), QStringList{*r.link});
    // The roll's paper is as long as the page at the width inside the margins (the file keeps
    // its sizes in whole points).
    const QSizeF page = pages->pageSize(0);
    // The page is scaled to the width between the side margins, and its height shrinks by the same
    // factor. With a factor of 0.9, for example, the paper is 0.9 of the page's height long, plus
    // the unscaled top and bottom margins.
    const double scale = (job.width - job.marginLeft - job.marginRight) / page.width();
    const double length = job.marginTop + job.marginBottom + page.height() * scale;
    // One point of tolerance covers the rounding of the file's size to whole points.
    EXPECT_NEAR(pdfPageSize(printed).height(), length, 1);
    // The area is the whole roll less its four margins, using the length worked out above and not
    // the file's rounded one.
    EXPECT_TRUE(pagesFitted(
        made, printed,
        QRectF(0, 0, job.width, length) -
            QMarginsF(job.marginLeft, job.marginTop, job.marginRight, job.marginBottom)));
}

// The saved PDF says which payment it is the receipt of, in its metadata, and still reads as
// the receipt: the payment's own key, another payment's another one.
TEST(PaymentReceipt, TheA5FileCarriesItsPaymentsKey) {
    const ReceiptData r = receiptOf(50000, 0);
    const QByteArray pdf = buildA5Receipt(r);
    // The key read back from the file must equal the one worked out from the data, so that a saved
    // file can be matched to its payment.
    EXPECT_EQ(pdfMarkOf(pdf), receiptKey(r));
    EXPECT_TRUE(hasLine(pdfText(pdf), money(50000)));
    // Each copy differs from the receipt in one field: the day, a single piaster, or the month.
    // Each change alone must give another key.
    ReceiptData later = r;
    later.paidAt = later.paidAt.addDays(31);
    ReceiptData more = r;
    more.amount += 1;
    ReceiptData otherMonth = r;
    otherMonth.installmentNumber = 4;
    for (const ReceiptData& another : {later, more, otherMonth})
        EXPECT_NE(receiptKey(another), receiptKey(r));
    // The roll form carries no key, so reading one gives an empty result and not an empty text.
    EXPECT_EQ(pdfMarkOf(buildRollReceipt(r)), std::nullopt);
    // Bytes that merely look like a mark, without being a PDF, must not be taken for one.
    EXPECT_EQ(pdfMarkOf(QByteArray("pellomar:mark=\"x\"")), std::nullopt);
}
