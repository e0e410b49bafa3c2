/*
 * Exercises what stands behind the home's phone buttons, texts and guided tour. A typed phone
 * number is cleaned, judged dialable or not, and turned into a wa.me or tel: link; a failure comes
 * back as the text to show, and nullopt means the link was opened. The tests that open links or
 * copy numbers run on a fixture that puts fakes into Platform, then read what the fakes recorded.
 * The rest call functions with plain values: the reminder template, the income subtitle, the
 * backup banner, money masking, the tour card's position and the tour's steps.
 */
#include <gtest/gtest.h>

#include "customers/PhoneContact.h"
#include "documents/ReminderText.h"
#include "home/HomeTexts.h"
#include "home/ui/HomeCards.h"
#include "kit/SnackBar.h"
#include "platform/Platform.h"
#include "testkit/FakeDelivery.h"
#include "testkit/FakeUrlOpener.h"
#include "testkit/UiHost.h"

namespace {

// The actions take no opener or clipboard as an argument but find them through Platform, so the
// fakes must be in place before a test body runs. gtest builds a new fixture for each test, so the
// recorded links and texts start empty.
class PhoneActions : public ::testing::Test {
  protected:
    void SetUp() override {
        Platform::setUrlOpener(opener);
        Platform::setClipboard(clipboard);
    }
    void TearDown() override { Platform::reset(); }
    std::shared_ptr<FakeUrlOpener> opener = std::make_shared<FakeUrlOpener>();
    std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
};

TEST(WhatsAppChatLink, TheNumberAndTheMessageEncoded) {
    const struct {
        const char* number;
        const char* message;
        QByteArray link;
    } cases[] = {
        {"201001234567", "", "https://wa.me/201001234567"},
        {"201001234567", "أهلا", "https://wa.me/201001234567?text=%D8%A3%D9%87%D9%84%D8%A7"},
        // No number: the user picks the chat. Signs and separators reach the message as typed.
        {"", "a+b & c=d\n1,500", "https://wa.me/?text=a%2Bb%20%26%20c%3Dd%0A1%2C500"},
        {"", "", "https://wa.me/"},
    };
    // The encoded form is compared because toString() shows some escapes as plain characters and
    // could hide a missing one.
    for (const auto& c : cases)
        EXPECT_EQ(
            whatsAppChatLink(QString::fromUtf8(c.number), QString::fromUtf8(c.message)).toEncoded(),
            c.link)
            << c.message;
}

// Separators go first, then the prefix is settled: 01001234567 loses its 0 and gains 20,
// 1001234567 just gains 20, and a number already carrying 20 is left as it is.
TEST(WhatsAppNumber, OneMobileNumberInEveryForm) {
    const QString expected = QStringLiteral("201001234567");
    for (const char* typed :
         {"+201001234567", "00201001234567", "01001234567", "1001234567", "+20 100 123 4567",
          "0100-123-4567", " 0100 123 4567 ", "201001234567"})
        EXPECT_EQ(whatsAppNumber(QString::fromLatin1(typed)), expected) << typed;
    EXPECT_EQ(whatsAppNumber(QStringLiteral("123456")), std::nullopt);
    // Eight characters but six digits: the dashes do not help a short number through.
    EXPECT_EQ(whatsAppNumber(QStringLiteral("12-34-56")), std::nullopt);
    EXPECT_EQ(whatsAppNumber(std::nullopt), std::nullopt);
}

TEST(WhatsAppNumber, DialableNeedsSevenDigits) {
    EXPECT_TRUE(hasDialableNumber(QStringLiteral("1234567")));
    // Signs are not digits: eight characters here, six of them digits, so one short of seven.
    EXPECT_FALSE(hasDialableNumber(QStringLiteral("+123456+")));
    EXPECT_FALSE(hasDialableNumber(QStringLiteral("")));
    EXPECT_EQ(stripPhoneNumber(QStringLiteral("(+20) 10-12 ab")), QStringLiteral("+201012"));
}

// The first phone wins when it is dialable and comes back as typed, spaces included; cleaning is
// left to the actions. With neither dialable there is no number at all.
TEST(WhichPhone, SecondPhoneWhenTheFirstIsNotDialable) {
    Customer c;
    c.phone1 = QStringLiteral("123");
    c.phone2 = QStringLiteral("01112223333");
    EXPECT_EQ(contactPhoneOf(c), QStringLiteral("01112223333"));
    c.phone1 = QStringLiteral("0100 123 4567");
    EXPECT_EQ(contactPhoneOf(c), QStringLiteral("0100 123 4567"));
    c.phone1 = QStringLiteral("12");
    c.phone2 = std::nullopt;
    EXPECT_EQ(contactPhoneOf(c), std::nullopt);
}

TEST_F(PhoneActions, ChatLinkCarriesTheMessageFullyEncoded) {
    const QString message = QStringLiteral("السلام عليكم أ/ سعيد،\nالقسط 1,500 ج & شكرًا?#=+");
    EXPECT_EQ(openWhatsAppReminder(message, QStringLiteral("0100 123 4567")), std::nullopt);
    ASSERT_EQ(opener->opened.size(), 1);
    const QByteArray link = opener->opened.front().toEncoded();
    EXPECT_EQ(link, QByteArrayLiteral("https://wa.me/201001234567?text=") +
                        QUrl::toPercentEncoding(message));
    // Nothing of the message stays raw: no space, line feed, &, #, = or + after "?text=".
    const QByteArray text = link.mid(link.indexOf("?text=") + 6);
    // The comma and the question mark are checked too. A raw & or # would end the text early, and
    // a raw + may be read as a space.
    for (char raw : {' ', '\n', '&', '#', '=', '+', '?', ','}) EXPECT_FALSE(text.contains(raw));
    EXPECT_TRUE(text.contains("%D8%A7"));
    EXPECT_TRUE(text.contains("%0A"));
    // Decoding gives back the whole message, so nothing was dropped or encoded twice.
    EXPECT_EQ(QUrl::fromPercentEncoding(text), message);
}

TEST_F(PhoneActions, EmptyMessageOpensTheChatWithoutText) {
    EXPECT_EQ(openWhatsAppReminder(QString(), QStringLiteral("+20 111 222 3333")), std::nullopt);
    ASSERT_EQ(opener->opened.size(), 1);
    EXPECT_EQ(opener->opened.front().toEncoded(), QByteArrayLiteral("https://wa.me/201112223333"));
}

// A missing or short number, a refusing opener and a throwing opener each end in a returned text;
// the exception does not leave the action.
TEST_F(PhoneActions, FailuresOfBothActions) {
    EXPECT_EQ(openWhatsAppReminder(QStringLiteral("x"), QStringLiteral("12345")),
              QStringLiteral("رقم التليفون غير موجود"));
    EXPECT_EQ(dialPhone(QStringLiteral("12345")), QStringLiteral("رقم التليفون غير موجود"));
    EXPECT_EQ(dialPhone(std::nullopt), QStringLiteral("رقم التليفون غير موجود"));
    // Looked at before the calls below reach the opener: a short number is turned down without
    // asking it.
    EXPECT_TRUE(opener->opened.isEmpty());
    opener->answer = false;
    EXPECT_EQ(openWhatsAppReminder(QStringLiteral("x"), QStringLiteral("01001234567")),
              QStringLiteral("مقدرناش نفتح واتساب"));
    EXPECT_EQ(dialPhone(QStringLiteral("01001234567")),
              QStringLiteral("مقدرناش نفتح لوحة الاتصال"));
    // Set back to true so that the exception alone causes the next two failures.
    opener->answer = true;
    opener->throws = true;
    EXPECT_EQ(openWhatsAppReminder(QStringLiteral("x"), QStringLiteral("01001234567")),
              QStringLiteral("مقدرناش نفتح واتساب"));
    EXPECT_EQ(dialPhone(QStringLiteral("01001234567")),
              QStringLiteral("مقدرناش نفتح لوحة الاتصال"));
}

// Separators are dropped but no country code is added: 0100 123 4567 is dialled as 01001234567,
// while the chat link would make it 201001234567.
TEST_F(PhoneActions, DialKeepsTheLeadingPlus) {
    EXPECT_EQ(dialPhone(QStringLiteral("+20 100-123-4567")), std::nullopt);
    EXPECT_EQ(dialPhone(QStringLiteral("0100 123 4567")), std::nullopt);
    ASSERT_EQ(opener->opened.size(), 2);
    EXPECT_EQ(opener->opened[0].toString(), QStringLiteral("tel:+201001234567"));
    EXPECT_EQ(opener->opened[1].toString(), QStringLiteral("tel:01001234567"));
}

// A dialable number is copied in its cleaned form and the message says so; with a short one the
// clipboard keeps what it had and the message stands alone.
TEST_F(PhoneActions, ReportingCopiesOnlyADialableNumber) {
    UiHost host;
    reportContactFailure(host.window.get(), QStringLiteral("مقدرناش نفتح واتساب"),
                         QStringLiteral("0100 123 4567"));
    EXPECT_EQ(clipboard->texts, QStringList{QStringLiteral("01001234567")});
    ASSERT_NE(SnackBar::current(host.window.get()), nullptr);
    EXPECT_EQ(SnackBar::current(host.window.get())->text(),
              QStringLiteral("مقدرناش نفتح واتساب — الرقم اتنسخ"));
    reportContactFailure(host.window.get(), QStringLiteral("رقم التليفون غير موجود"),
                         QStringLiteral("12"));
    EXPECT_EQ(clipboard->texts, QStringList{QStringLiteral("01001234567")});  // nothing more
    EXPECT_EQ(SnackBar::current(host.window.get())->text(),
              QStringLiteral("رقم التليفون غير موجود"));
}

// Amounts are in hundredths, so 150000 reads 1,500. Names are trimmed, and an empty or blank
// template falls back to the default, which mentions neither the shop nor the date.
TEST(ReminderText, DefaultTemplateFilled) {
    const QString text =
        fillReminderTemplate(150000, QStringLiteral(" محل النور "), QStringLiteral("  سعيد "),
                             QDate(2024, 6, 10).startOfDay(), 3, QString());
    EXPECT_EQ(text, QStringLiteral(
                        "السلام عليكم أ/ سعيد،\nحان موعد سداد القسط رقم 3 بقيمة 1,500\u00a0ج.\n"
                        "برجاء التواصل معنا للسداد. شكرًا لتعاملك معنا."));
    // Without a name the comma does not hang after a space.
    EXPECT_TRUE(fillReminderTemplate(1, QString(), QString(), QDate(2024, 6, 10).startOfDay(), 1,
                                     QStringLiteral("   "))
                    .startsWith(QStringLiteral("السلام عليكم،\n")));
    // Tidying after an empty name: four line feeds shrink to two, the comma left at the start of a
    // line goes, and so does the space before the full stop.
    EXPECT_EQ(fillReminderTemplate(1, QStringLiteral("المحل"), QString(), QDateTime(), 1,
                                   QStringLiteral("{المحل}\n\n\n\n, يا {الاسم} .")),
              QStringLiteral("المحل\n\nيا."));
}

// The same figures are filled step by step, so the order matters: once there are late fees or down
// payments, they take the place of the contract count.
TEST(HomeTexts, IncomeSubtitleAndBanner) {
    HomeIncomeFigures f;
    EXPECT_EQ(incomeSubtitle(f), QStringLiteral("0 عقود شغالة"));
    // Grouped as the amounts beside it are (the ten-year shop's figure).
    f.activeContracts = 8991;
    EXPECT_EQ(incomeSubtitle(f), QStringLiteral("8,991 عقود شغالة"));
    f.activeContracts = 1;
    EXPECT_EQ(incomeSubtitle(f), QStringLiteral("عقد واحد شغال"));
    f.lateFees = 5000;
    EXPECT_EQ(incomeSubtitle(f), QStringLiteral("منها غرامات 50\u00a0ج"));
    f.downPayments = 200000;
    EXPECT_EQ(incomeSubtitle(f), QStringLiteral("منها مقدمات 2,000\u00a0ج وغرامات 50\u00a0ج"));
    // With the flag false there is no banner, even though no backup is known. With it true the
    // banner starts at seven days.
    EXPECT_EQ(noBackupBannerText({false, std::nullopt}), std::nullopt);
    EXPECT_EQ(noBackupBannerText({true, 6}), std::nullopt);
    EXPECT_EQ(noBackupBannerText({true, 7}),
              QStringLiteral("بقى لك 7 يوم من غير نسخة احتياطية. اضغط هنا."));
    EXPECT_EQ(noBackupBannerText({true, 1200}),
              QStringLiteral("بقى لك 1,200 يوم من غير نسخة احتياطية. اضغط هنا."));
    EXPECT_EQ(noBackupBannerText({true, std::nullopt}),
              QStringLiteral("مفيش أي نسخة احتياطية لبياناتك. اضغط هنا وخد نسخة."));
    // Both amounts become the same four dots, so the mask does not give away how long a number
    // was.
    EXPECT_EQ(maskMoneyIn(QStringLiteral("دفع 1,500\u00a0ج من 2\u00a0ج")),
              QStringLiteral("دفع •••• من ••••"));
}

}  // namespace

#include "home/TourSteps.h"
#include "home/ui/GuidedTour.h"

namespace {

// The arguments are the height of the area, the height of the card and the target. Under the
// target: 100 + 50 + 16 = 166. Above it: 800 - 16 - 200 = 584.
TEST(TourCard, PlacedBesideItsTarget) {
    // No target: at 0.32 of the height.
    EXPECT_EQ(tourCardTop(1000, 200, std::nullopt), 320);
    // More than 300 below the target: under it, 16 apart.
    EXPECT_EQ(tourCardTop(1000, 200, QRectF(0, 100, 50, 50)), 166);
    // Near the bottom: its bottom 16 above the target's top.
    EXPECT_EQ(tourCardTop(1000, 200, QRectF(0, 800, 50, 50)), 800 - 16 - 200);
    // The target ends at 700 and leaves 300, which is not more than 300, so the card goes above,
    // at 384.
    EXPECT_EQ(tourCardTop(1000, 200, QRectF(0, 600, 50, 100)), 600 - 16 - 200);  // exactly 300
}

TEST(TourSteps, SevenStepsWithTheirTargets) {
    const auto& steps = tourSteps();
    ASSERT_EQ(steps.size(), 7u);
    EXPECT_FALSE(steps.front().target.has_value());
    EXPECT_FALSE(steps.back().target.has_value());
    const QStringList keys = {"tour_new_sale", "tour_collect", "tour_search", "tour_installments",
                              "tour_settings"};
    // Shifted by one because the first step has no target; the size check above keeps the indexes
    // in range.
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(steps[i].target, keys[i - 1]);
}

TEST(TourSteps, TitleLosesOnlyItsClosingEmoji) {
    struct Case {
        QString title;
        QString text;
        std::optional<TourTitleMark> mark;
    };
    // The first and last titles are taken from the real steps, so a change of wording there has to
    // be made here too.
    const std::vector<Case> cases = {
        {tourSteps().front().title, QStringLiteral("أهلًا بيك في بيلومار"),
         TourTitleMark::wavingHand},
        {tourSteps().back().title, QStringLiteral("كده انت جاهز"), TourTitleMark::celebration},
        {QStringLiteral("بيع جديد"), QStringLiteral("بيع جديد"), std::nullopt},
        // An emoji anywhere but at the end stays in the text.
        {QStringLiteral("👋 بيع جديد"), QStringLiteral("👋 بيع جديد"), std::nullopt},
    };
    for (const Case& c : cases) {
        const TourTitleParts parts = tourTitleParts(c.title);
        EXPECT_EQ(parts.text, c.text) << c.title.toStdString();
        EXPECT_EQ(parts.mark, c.mark) << c.title.toStdString();
    }
}

}  // namespace
