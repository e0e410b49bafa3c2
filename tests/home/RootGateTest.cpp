// The root gate's decision and the start-up providers.
#include <gtest/gtest.h>

#include "data/AppDatabase.h"
#include "data/DatabaseTooNewError.h"
#include "data/Sqlite.h"
#include "home/ui/RootGate.h"

namespace {

using GV = GateValue<AppMode>;
using GB = GateValue<bool>;
using GU = GateValue<SignInUsers>;

// One row of the decision table: the name only labels a failure, the inputs go to
// decideRootScreen, and the result must equal expected, its error text and the two flags after it
// included.
struct GateCase {
    const char* name;
    GateInputs inputs;
    GateDecision expected;
};

// Builds inputs with the mode already set to merchant, so a row reaches the checks that come after
// the mode. Passing failed as true marks a refused automatic sign-in but leaves autoSignInError
// unset; autoSignInFailedWith covers the failure that has a text.
GateInputs merchant(bool driveSettled, GB owner, bool signedIn, GU users, bool failed = false) {
    GateInputs in;
    in.mode = GV::of(AppMode::merchant);
    in.driveCheckSettled = driveSettled;
    in.needsOwner = owner;
    in.signedIn = signedIn;
    in.users = users;
    in.autoSignInFailed = failed;
    return in;
}

// Starts from the lone user without a PIN, which by itself leads to autoSignIn, and leaves
// autoSignInFailed false. The error text is thus the only difference, and it must turn the
// decision into the error screen with its first flag set, not the sign-in screen that a plain
// refusal gives.
GateInputs autoSignInFailedWith(const QString& text) {
    GateInputs in = merchant(true, GB::of(false), false, GU::of(SignInUsers{1, false}));
    in.autoSignInError = text;
    return in;
}

TEST(RootGateDecision, ChoosesTheScreenForEveryState) {
    // The first number is how many users there are, the second value whether a PIN is set. Only
    // {1, false} may lead to autoSignIn; {0, false}, {1, true} and {2, false} all lead to signIn.
    const SignInUsers two{2, false};
    const SignInUsers loneWithPin{1, true};
    const SignInUsers loneWithoutPin{1, false};
    const SignInUsers none{0, false};
    // Several rows hold inputs that pull two ways, to pin which check comes first. With the drive
    // check unsettled, a signed-in user still gets loading; with an owner needed, a signed-in user
    // still gets ownerSetup. Rows that pass GU{} show that the screen is chosen without waiting
    // for the users.
    const GateCase cases[] = {
        {"settings loading", GateInputs{}, {RootScreen::loading, {}}},
        {"settings failed",
         GateInputs{GV::failed(QStringLiteral("x")), {}, {}, {}, {}, {}},
         {RootScreen::error, QStringLiteral("x")}},
        {"mode unset",
         GateInputs{GV::of(AppMode::unset), {}, {}, {}, {}, {}},
         {RootScreen::modeChooser, {}}},
        {"customer",
         GateInputs{GV::of(AppMode::customer), {}, {}, {}, {}, {}},
         {RootScreen::lookup, {}}},
        {"drive check running",
         merchant(false, GB::of(false), true, GU::of(two)),
         {RootScreen::loading, {}}},
        {"owner check loading",
         merchant(true, GB::loading(), false, GU::of(two)),
         {RootScreen::loading, {}}},
        {"owner check failed",
         merchant(true, GB::failed(QStringLiteral("bad")), false, GU{}),
         {RootScreen::error, QStringLiteral("bad")}},
        {"no manager", merchant(true, GB::of(true), false, GU{}), {RootScreen::ownerSetup, {}}},
        {"no manager, signed in",
         merchant(true, GB::of(true), true, GU{}),
         {RootScreen::ownerSetup, {}}},
        {"signed in", merchant(true, GB::of(false), true, GU{}), {RootScreen::merchantShell, {}}},
        {"users loading",
         merchant(true, GB::of(false), false, GU::loading()),
         {RootScreen::loading, {}}},
        {"users failed",
         merchant(true, GB::of(false), false, GU::failed(QStringLiteral("u"))),
         {RootScreen::error, QStringLiteral("u")}},
        {"two users", merchant(true, GB::of(false), false, GU::of(two)), {RootScreen::signIn, {}}},
        {"no active user",
         merchant(true, GB::of(false), false, GU::of(none)),
         {RootScreen::signIn, {}}},
        {"lone user with PIN",
         merchant(true, GB::of(false), false, GU::of(loneWithPin)),
         {RootScreen::signIn, {}}},
        {"lone user without PIN",
         merchant(true, GB::of(false), false, GU::of(loneWithoutPin)),
         {RootScreen::autoSignIn, {}}},
        {"lone user's sign-in refused",
         merchant(true, GB::of(false), false, GU::of(loneWithoutPin), true),
         {RootScreen::signIn, {}}},
        // A failure that may pass (a lock, a full or read-only disk) offers "جرّب تاني".
        {"settings failed, may pass",
         GateInputs{GV::failed(QStringLiteral("x"), true), {}, {}, {}, {}, {}},
         {RootScreen::error, QStringLiteral("x"), true}},
        {"owner check failed, may pass",
         merchant(true, GB::failed(QStringLiteral("bad"), true), false, GU{}),
         {RootScreen::error, QStringLiteral("bad"), true}},
        {"lone user's sign-in failed with an error",
         autoSignInFailedWith(QStringLiteral("s")),
         {RootScreen::error, QStringLiteral("s"), true}},
        // A lock passes by itself: the gate tries again on its own as well.
        {"settings locked",
         GateInputs{GV::failed(QStringLiteral("x"), true, true), {}, {}, {}, {}, {}},
         {RootScreen::error, QStringLiteral("x"), true, true}},
        {"users locked",
         merchant(true, GB::of(false), false, GU::failed(QStringLiteral("u"), true, true)),
         {RootScreen::error, QStringLiteral("u"), true, true}},
    };
    for (const GateCase& c : cases) {
        // EXPECT_EQ doesn't stop the loop, so one run reports every row that breaks, each under
        // its own name.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decideRootScreen(c.inputs), c.expected);
    }
}

TEST(RootGateDecision, KeptValuesWinOverLaterErrorsAndReloads) {
    // A value kept while its provider reloads, or after it failed again, still decides.
    AsyncValue<bool> reloading = AsyncValue<bool>::loading(false);
    // The second argument is the value kept beside the error. It is true here and false in the
    // reloading case, so a fixed answer could not satisfy both expectations.
    AsyncValue<bool> failedAfter =
        AsyncValue<bool>::error(std::make_exception_ptr(StateError(QStringLiteral("e"))), true);
    // The same error with no kept value: only now may the result be an error.
    AsyncValue<bool> firstFailure =
        AsyncValue<bool>::error(std::make_exception_ptr(StateError(QStringLiteral("e"))));
    const auto same = [](bool b) { return b; };
    const auto text = [](const std::exception_ptr&) { return QStringLiteral("t"); };
    // The extra parentheses keep the macro from splitting its arguments at the comma in <bool,
    // bool>. The unary plus turns the captureless lambda into a plain function pointer. An
    // optional holding false is not an empty one, so a kept false still counts as a value.
    EXPECT_EQ((gateValueOf<bool, bool>(reloading, same, +text).value), std::optional<bool>(false));
    EXPECT_EQ((gateValueOf<bool, bool>(failedAfter, same, +text).value), std::optional<bool>(true));
    const auto failed = gateValueOf<bool, bool>(firstFailure, same, +text);
    EXPECT_FALSE(failed.value.has_value());
    EXPECT_EQ(failed.error, std::optional<QString>(QStringLiteral("t")));
    EXPECT_FALSE(failed.errorIsLock);
    // Only a lock held by another connection passes by itself; a read-only file needs the user.
    const auto sqliteFailure = [&](int code) {
        // No value is kept here, so the error and its flags come through.
        return gateValueOf<bool, bool>(AsyncValue<bool>::error(std::make_exception_ptr(
                                           SqliteError(code, code, QStringLiteral("x")))),
                                       same, +text);
    };
    EXPECT_TRUE(sqliteFailure(5).errorIsLock);   // SQLITE_BUSY
    EXPECT_TRUE(sqliteFailure(6).errorIsLock);   // SQLITE_LOCKED
    EXPECT_FALSE(sqliteFailure(8).errorIsLock);  // SQLITE_READONLY
    // The two flags are separate: code 8 may pass, yet it is no lock.
    EXPECT_TRUE(sqliteFailure(8).errorMayPass);
}

TEST(RootGateDecision, SettingsErrorTexts) {
    // The whole text must be the version message, with no settings prefix before it, and the two
    // numbers must keep their order.
    EXPECT_EQ(settingsErrorText(std::make_exception_ptr(DatabaseTooNewError(16, 15))),
              newerDataVersionMessage(16, 15));
    // A StateError's own message is shown after the prefix, unlike the SQLite text below, which is
    // replaced.
    EXPECT_EQ(settingsErrorText(std::make_exception_ptr(StateError(QStringLiteral("قفل")))),
              QStringLiteral("مشكلة في قراءة الإعدادات: قفل"));
    // SQLite's English never follows the prefix.
    EXPECT_EQ(settingsErrorText(
                  std::make_exception_ptr(SqliteError(5, 5, QStringLiteral("database is locked")))),
              QStringLiteral("مشكلة في قراءة الإعدادات: في عملية تانية شغالة على البيانات — "
                             "استنى ثانية وجرّب تاني."));
}

}  // namespace
