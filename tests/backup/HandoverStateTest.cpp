/*
 * Checks the JSON text of the handover state and the functions that work on the parsed result.
 * Claim and give texts are compared character by character, read back, and then fed to the parser
 * in broken shapes. States built by hand go on to the comparison, the held-here question, the role
 * and the sentence on the status card. The identity and label constants play the part of this
 * computer, and no drive or database takes part.
 */
#include "backup/HandoverState.h"

#include <gtest/gtest.h>

#include "backup/HandoverTexts.h"
#include "data/DateTimeValues.h"

namespace {

const QString here = QStringLiteral("a1b2c3d4e5f60718");
const QString label = QStringLiteral("كمبيوتر المحل");

// Local time with zero seconds, which is why the expected texts end in ":00.000" and carry no zone
// suffix.
QDateTime localAt(int year, int month, int day, int hour, int minute) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute));
}

TEST(HandoverStateTest, ClaimAndGiveShapesKeepTheirKeysInOrder) {
    const QDateTime at = localAt(2025, 3, 7, 9, 5);
    // The whole string is compared, so a change in key order, spacing or milliseconds fails here
    // even though the JSON would still parse to the same values.
    EXPECT_EQ(handoverClaimText(label, QStringLiteral("0a1b2c3d"), here, at),
              QStringLiteral(R"({"holder":"كمبيوتر المحل","token":"0a1b2c3d",)"
                             R"("device":"a1b2c3d4e5f60718","at":"2025-03-07T09:05:00.000"})"));
    // A give writes the holder as an empty string instead of dropping the key: a text without a
    // holder key reads as unreadable, as the parse cases below show, while an empty holder means
    // free work.
    EXPECT_EQ(
        handoverGiveText(label, here, at),
        QStringLiteral(R"({"holder":"","from":"كمبيوتر المحل",)"
                       R"("from_device":"a1b2c3d4e5f60718","at":"2025-03-07T09:05:00.000"})"));
}

TEST(HandoverStateTest, WrittenStatesReadBack) {
    const QDateTime at = localAt(2025, 3, 7, 9, 5);
    const HandoverState claim =
        parseHandoverState(handoverClaimText(label, QStringLiteral("0a1b2c3d"), here, at));
    EXPECT_EQ(claim.holder, label);
    EXPECT_EQ(claim.token, QStringLiteral("0a1b2c3d"));
    EXPECT_EQ(claim.device, here);
    ASSERT_TRUE(claim.at.has_value());
    EXPECT_EQ(*claim.at, at);
    // The parser sees the text alone and the text has no key for the data file, so this flag stays
    // false until a caller who knows about the data sets it.
    EXPECT_FALSE(claim.dataExists);

    // A give names no holder, token or device, but keeps its time for the card.
    const HandoverState give = parseHandoverState(handoverGiveText(label, here, at));
    EXPECT_TRUE(give.holder.isEmpty());
    EXPECT_TRUE(give.token.isEmpty());
    EXPECT_TRUE(give.device.isEmpty());
    ASSERT_TRUE(give.at.has_value());
    EXPECT_EQ(*give.at, at);
}

// One input with the fields expected from it. A missing text (nullopt) stands for no state file
// and gives an empty, readable state, while a null QString stands for bytes that were no UTF-8 and
// gives an unreadable one.
struct ParseCase {
    const char* name;
    std::optional<QString> text;
    QString holder, token, device;
    bool hasAt;
    bool unreadable = false;  // who holds the work cannot be read: not free
};

// A mistyped value costs its own field and those after it in the order holder, token, device, at:
// with a token of 7 the good device "d" and the good time are dropped too. An absent key costs
// just its own field, so a text without a device still yields its time. Without a usable holder
// the whole state is unreadable.
TEST(HandoverStateTest, BrokenTextsReadAsFarAsTheyAreWellTyped) {
    const ParseCase cases[] = {
        {"no file", std::nullopt, {}, {}, {}, false},
        {"not json", QStringLiteral("{holder: x"), {}, {}, {}, false, true},
        {"not UTF-8 (read as empty)", QString(), {}, {}, {}, false, true},
        {"an array", QStringLiteral(R"(["x"])"), {}, {}, {}, false, true},
        {"no holder",
         QStringLiteral(R"({"from":"x","at":"2025-03-07T09:05:00"})"),
         {},
         {},
         {},
         false,
         true},
        {"holder a number",
         QStringLiteral(R"({"holder":5,"token":"t","at":"2025-03-07T09:05:00"})"),
         {},
         {},
         {},
         false,
         true},
        {"token mistyped",
         QStringLiteral(R"({"holder":"A","token":7,"device":"d","at":"2025-03-07T09:05:00"})"),
         QStringLiteral("A"),
         {},
         {},
         false},
        {"device mistyped",
         QStringLiteral(R"({"holder":"A","token":"t","device":null,"at":"2025-03-07T09:05:00"})"),
         QStringLiteral("A"),
         QStringLiteral("t"),
         {},
         false},
        {"old state without device",
         QStringLiteral(R"({"holder":"A","token":"t","at":"2025-03-07T09:05:00"})"),
         QStringLiteral("A"),
         QStringLiteral("t"),
         {},
         true},
        {"at unparsable",
         QStringLiteral(R"({"holder":"A","at":"yesterday"})"),
         QStringLiteral("A"),
         {},
         {},
         false},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        const HandoverState s = parseHandoverState(c.text);
        EXPECT_EQ(s.holder, c.holder);
        EXPECT_EQ(s.token, c.token);
        EXPECT_EQ(s.device, c.device);
        EXPECT_EQ(s.at.has_value(), c.hasAt);
        EXPECT_EQ(s.unreadable, c.unreadable);
        // An unreadable state leaves the role as it was; the card says it could not read it.
        EXPECT_EQ(roleFromHandoverState(s, false).has_value(), !c.unreadable);
        if (c.unreadable) {
            const HandoverStatus status = handoverStatus(s, false);
            EXPECT_EQ(status.tone, HandoverStatusTone::unreadable);
            // Just the beginning of the sentence is compared, so its ending may be reworded
            // without touching this test.
            EXPECT_TRUE(status.text.startsWith(
                QStringLiteral("مقدرناش نقرا ملف حالة الشغل («الشغل-مع.json») على درايف")));
        }
    }
}

TEST(HandoverStateTest, StatesDifferingOnlyInTheirTimeAreNotTheSame) {
    HandoverState a{.holder = label,
                    .at = localAt(2025, 3, 7, 9, 5),
                    .token = QStringLiteral("t"),
                    .device = here};
    HandoverState b = a;
    // The data flag takes no part in sameAs: a and b now differ in it and still count as the same
    // state.
    b.dataExists = true;
    EXPECT_TRUE(a.sameAs(b));
    b.at = localAt(2025, 3, 7, 9, 6);
    EXPECT_FALSE(a.sameAs(b));
    // Back to a copy of a, so that the token is the one difference left and not the time changed
    // above.
    b = a;
    b.token = QStringLiteral("u");
    EXPECT_FALSE(a.sameAs(b));
}

// A device in the state decides alone, whatever the label says; the label is compared when the
// state carries no device. With neither a holder nor a device the answer is no.
TEST(HandoverStateTest, HeldHereGoesByDeviceIdentityBeforeTheLabel) {
    // Two computers with the same name: the identity tells them apart.
    const HandoverState sameNameOtherDevice{.holder = label, .device = "ffffffffffffffff"};
    EXPECT_FALSE(isHeldHere(sameNameOtherDevice, here, label));
    const HandoverState renamedHere{.holder = QStringLiteral("كمبيوتر قديم"), .device = here};
    EXPECT_TRUE(isHeldHere(renamedHere, here, label));
    // A state written before identities: the label decides.
    EXPECT_TRUE(isHeldHere(HandoverState{.holder = label}, here, label));
    EXPECT_FALSE(isHeldHere(HandoverState{.holder = QStringLiteral("كمبيوتر البيت")}, here, label));
    // A free state is held by nobody.
    EXPECT_FALSE(isHeldHere(HandoverState{}, here, label));
}

TEST(HandoverStateTest, RoleFollowsTheState) {
    EXPECT_EQ(roleFromHandoverState(HandoverState{.holder = label}, true), HandoffRole::holder);
    EXPECT_EQ(roleFromHandoverState(HandoverState{.holder = label}, false), HandoffRole::notHolder);
    // Free work with data waiting makes this computer notHolder, since it must take the work
    // first. Without data and without a holder there is nothing to judge by, and the role is
    // unknown.
    EXPECT_EQ(roleFromHandoverState(HandoverState{.dataExists = true}, false),
              HandoffRole::notHolder);
    EXPECT_EQ(roleFromHandoverState(HandoverState{}, false), HandoffRole::unknown);
}

TEST(HandoverStateTest, CardStatusByState) {
    const QDateTime at = localAt(2025, 3, 7, 9, 5);
    EXPECT_EQ(handoverStatus(HandoverState{}, false).tone, HandoverStatusTone::noData);
    const HandoverStatus free = handoverStatus(HandoverState{.at = at, .dataExists = true}, false);
    EXPECT_EQ(free.tone, HandoverStatusTone::free);
    EXPECT_EQ(free.text, QStringLiteral("الشغل متاح — آخر تسليم 7 مارس 2025. أي جهاز يقدر ياخده "
                                        "دلوقتي."));
    const HandoverStatus mine =
        handoverStatus(HandoverState{.holder = label, .at = at, .dataExists = true}, true);
    EXPECT_EQ(mine.tone, HandoverStatusTone::here);
    EXPECT_EQ(mine.text, QStringLiteral("الشغل معاك على الجهاز ده من 7 مارس 2025. لما تخلص سلّمه "
                                        "عشان الجهاز التاني ياخده."));
    // This state has no time, and the expected sentence simply leaves the date out, unlike the two
    // before it.
    const HandoverStatus other = handoverStatus(
        HandoverState{.holder = QStringLiteral("كمبيوتر البيت"), .dataExists = true}, false);
    EXPECT_EQ(other.tone, HandoverStatusTone::elsewhere);
    EXPECT_EQ(other.text, QStringLiteral("الشغل دلوقتي مع «كمبيوتر البيت» — ينفع تتفرج هنا، بس "
                                         "متسجلش حاجة عشان متتلغيش لما ياخد الشغل."));
}

TEST(HandoverStateTest, DriveCopyRowTexts) {
    EXPECT_EQ(driveCopyTitle(QStringLiteral("نسخة_2025-03-07_09-05-03.zip")),
              QStringLiteral("نسخة 2025-03-07 09-05-03"));
    // 1,048,576 bytes is 1024 × 1024, the smallest size shown in megabytes. One byte less is
    // 1023.999 kilobytes, which rounds to 1,024 and stays in kilobytes. A size of zero gives no
    // text.
    EXPECT_EQ(driveCopySizeText(1048576), QStringLiteral("1.0 ميجابايت"));
    EXPECT_EQ(driveCopySizeText(1048575), QStringLiteral("1,024 كيلوبايت"));
    EXPECT_EQ(driveCopySizeText(0), QString());
    EXPECT_EQ(driveCopySubtitle(localAt(2025, 3, 7, 9, 5), 2048),
              QStringLiteral("7 مارس 2025 • 2 كيلوبايت"));
    // With neither a time nor a size the row stays empty, without a lone bullet between two
    // missing parts.
    EXPECT_EQ(driveCopySubtitle(std::nullopt, 0), QString());
}

}  // namespace
