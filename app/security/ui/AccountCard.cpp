/*
 * Builds the signed-in user's account card and runs the actions behind its buttons: changing the
 * PIN, turning the lock on or off, storing a recovery question, hiding numbers and signing out.
 * The card is drawn from the current-user and privacy providers and watches both. The lock actions
 * ask for their input in sheets, then hand a small store coroutine to runWriteAction, which writes
 * and refreshes the signed-in user. Sheets and writes suspend, so the card and the scope are held
 * in QPointers and looked at again afterwards. Changing the PIN or the question requires the
 * current PIN first.
 */
#include "security/ui/AccountCard.h"

#include <QCoroFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/AppDatabase.h"
#include "kit/BottomSheet.h"
#include "kit/Icons.h"
#include "kit/SharedControls.h"
#include "kit/SharedViews.h"
#include "kit/SnackBar.h"
#include "kit/TextLabel.h"
#include "kit/Theme.h"
#include "kit/WriteAction.h"
#include "security/AppSettings.h"
#include "security/CurrentUser.h"
#include "security/Permissions.h"
#include "security/PinHash.h"
#include "security/PinLockout.h"
#include "security/PrivacyMode.h"
#include "security/SettingsStore.h"
#include "security/ui/PinSheets.h"
#include "security/ui/SelfSavingField.h"
#include "security/ui/SettingsSections.h"
#include "shell/AppScope.h"
#include "shell/FriendlyError.h"

// The PIN-only prompts are the program's shared PIN sheets.
QCoro::Task<std::optional<QString>> askNewPin(QWidget* context) {
    return showNewPinSheet(context);
}
QCoro::Task<std::optional<QString>> askEmployeePin(QWidget* context) {
    return showEmployeePinSheet(context);
}

// The shared base of the user writes. raisesDataRevision is off because the wrapped coroutines
// raise the revision themselves where it is needed. busy and committed are kept as bare pointers,
// so the caller's flags must live as long as the action may use them.
WriteAction userWrite(AppScope& scope, QWidget* view, bool* busy, bool* committed,
                      std::function<void(bool)> showBusy) {
    WriteAction action;
    action.scope = &scope;
    action.view = view;
    action.askHandOver = false;
    action.raisesDataRevision = false;
    action.busy = busy;
    action.committed = committed;
    action.showBusy = std::move(showBusy);
    return action;
}

namespace {

// A write of the signed-in user's own lock: no hand-over question, the failure through
// friendlyError.
WriteAction lockWrite(AppScope& scope, QWidget* view) {
    WriteAction action = userWrite(scope, view);
    action.describeError = {};
    return action;
}

// The order matters: the write has to finish before the refresh, or the provider would read the
// old row, and the revision is raised last. The refresh suspends too, hence the second look at the
// scope. The result and the user are taken by value because the coroutine goes on after its
// caller's statement has ended.
QCoro::Task<void> storeLockAndReload(AppScope& scope, LockSetupResult got, AppUser user) {
    QPointer<AppScope> guarded(&scope);
    auto written =
        setUserPinAndRecoveryAnswer(scope.database(), got.pin, got.answer, got.question, user);
    co_await written;
    if (!guarded) co_return;
    co_await currentUserProvider(*guarded).refreshSignedInUser();
    if (guarded) bumpDataRevision(*guarded);
}

// Refreshes the signed-in user but, unlike its two neighbours, does not raise the data revision.
// The user had a PIN before and has one after, so the lists show nothing different.
QCoro::Task<void> storePinAndReload(AppScope& scope, QString pin, AppUser user) {
    QPointer<AppScope> guarded(&scope);
    auto written = setUserPin(scope.database(), pin, user);
    co_await written;
    if (guarded) co_await currentUserProvider(*guarded).refreshSignedInUser();
}

// The refresh is what brings the new question into the user's row, from which the card chooses the
// button's label and decides on the warning.
QCoro::Task<void> storeRecoveryAndReload(AppScope& scope, LockSetupResult got, AppUser user) {
    QPointer<AppScope> guarded(&scope);
    auto written = setRecoveryAnswer(scope.database(), got.answer, got.question, user);
    co_await written;
    if (!guarded) co_return;
    co_await currentUserProvider(*guarded).refreshSignedInUser();
    if (guarded) bumpDataRevision(*guarded);
}

}  // namespace

// True only when the PIN was accepted. Cancelling the sheet, or a scope, widget or sign-in that
// has ended meanwhile, gives false without a message; a refused PIN gives false with its reason in
// a snack bar.
QCoro::Task<bool> confirmCurrentPin(AppScope& scope, QWidget* contextWidget) {
    QPointer<QWidget> context(contextWidget);
    QPointer<AppScope> guarded(&scope);
    const std::optional<QString> pin = co_await askCurrentPin(context);
    if (!pin || !guarded || !context || !currentUserProvider(*guarded).signedIn()) co_return false;
    const std::optional<QString> refusal =
        co_await currentUserProvider(*guarded).confirmSignedInPin(*pin);
    // An empty optional means accepted: confirmSignedInPin answers with the refusal's text, not
    // with a success flag.
    if (!refusal) co_return true;
    if (context) showErrorSnack(context, *refusal);
    co_return false;
}

QCoro::Task<bool> enableLockConfirmed(AppScope& scope, QWidget* contextWidget) {
    QPointer<QWidget> context(contextWidget);
    QPointer<AppScope> guarded(&scope);
    const AppUser* signedIn = currentUserProvider(scope).user();
    if (!signedIn || !context) co_return false;
    // Copied before the sheet opens, since the provider's pointer may not outlast a refresh while
    // the user is typing.
    const AppUser user = *signedIn;
    auto asking = showLockSetupSheet(context, false);
    const std::optional<LockSetupResult> got = co_await std::move(asking);
    if (!got || !guarded) co_return false;
    WriteAction action = lockWrite(*guarded, context);
    action.successText = QStringLiteral("القفل اتفعّل — هتكتب رقمك مع كل دخول");
    // The PIN and the recovery answer go in together or not at all.
    auto writing = runWriteAction(std::move(action), [&scope, got = *got, user] {
        return storeLockAndReload(scope, got, user);
    });
    const auto outcome = co_await std::move(writing);
    // Reports whether the write was committed, so a failed write is false like a cancelled sheet.
    co_return outcome.committed();
}

// ---------------------------------------------------------------------------------------------

AccountCard::AccountCard(AppScope& scope, QWidget* parent) : ProviderView(parent), scope_(scope) {
    setObjectName(QStringLiteral("accountCard"));
    // These two providers supply what buildData reads: the user's row and the hidden-numbers flag.
    // A value added to the card from elsewhere needs its own watch, or the card will not follow
    // it.
    watch(&currentUserProvider(scope));
    watch(&privacyModeProvider(scope));
    rebuild();
}

// With nobody signed in the card is empty. buildData relies on this, as it dereferences the user
// without a check.
ViewState AccountCard::state() {
    return currentUserProvider(scope_).user() ? ViewState::data() : ViewState::empty();
}

void AccountCard::buildData(QVBoxLayout* column) {
    const AppUser user = *currentUserProvider(scope_).user();
    auto* body = new QWidget;
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(Space::lNudge);
    col->addLayout(buildHeader(user, body));

    // Privacy.
    const bool privacy = privacyModeProvider(scope_).get();
    // The handler ignores the switch's new position. flipPrivacyMode works from the stored flag,
    // and rebuilds the card if the change is refused or fails.
    auto* privacyRow = new SwitchRow(
        Glyph::visibilityOff, QStringLiteral("اخفي الأرقام"),
        QStringLiteral("لو حد واقف قدامك، الأرقام بتتقلب نقط."), privacy,
        [this](bool) { flipPrivacyMode(); }, rgb(AppColor::successGreen), body);
    privacyRow->setObjectName(QStringLiteral("privacyRow"));
    privacyRow->setIconFollowsState(true);
    col->addWidget(privacyRow);

    // A user with a PIN gets the buttons that manage it; one without gets just the tile that turns
    // the lock on, since the other actions begin by asking for the current PIN.
    if (hasPin(user))
        buildPinActions(user, col, body);
    else
        col->addWidget(buildEnableLockTile(body));

    QPushButton* signOut =
        flatTextButton(QStringLiteral("اقفل الحساب"), rgb(AppColor::errorRed), true, body);
    signOut->setIcon(glyphIcon(Glyph::logout, IconSize::l, rgb(AppColor::errorRed)));
    signOut->setObjectName(QStringLiteral("signOutButton"));
    // With the card as the connection's context, Qt drops the connection when the card is
    // destroyed, so the lambda cannot run on a dead card.
    connect(signOut, &QPushButton::clicked, this,
            [this] { currentUserProvider(scope_).signOut(); });
    col->addWidget(signOut, 0, Qt::AlignLeading);

    column->addWidget(new SectionCard(SectionCard::Options{}, body));
}

QHBoxLayout* AccountCard::buildHeader(const AppUser& user, QWidget* body) {
    const bool manager = user.role == UserRole::manager;
    auto* header = new QHBoxLayout;
    header->setSpacing(Space::m);
    header->addWidget(glyphBadge(manager ? Glyph::adminPanel : Glyph::person,
                                 IconSize::accountBadge, IconSize::xxxl, rgb(AppColor::white),
                                 rgb(AppColor::darkNavy), IconSize::accountBadge / 2, body));
    auto* names = new QVBoxLayout;
    names->setSpacing(Space::xxs);
    QLabel* name = makeLabel(user.name, TextToken::accountName, rgb(AppColor::darkNavy), body,
                             {.name = "accountName", .wrap = false});
    QLabel* role = makeLabel(manager ? QStringLiteral("مدير") : QStringLiteral("موظف"),
                             TextToken::fieldCaption, rgb(AppColor::muted), body,
                             {.name = "accountRole", .wrap = false});
    names->addWidget(name);
    names->addWidget(role);
    // The stretch of 1 gives the names the width left beside the badge.
    header->addLayout(names, 1);
    return header;
}

// Puts together what depends on the user: a missing recovery question adds the warning, and the
// manageSettings right decides between the remove button and the note that names who can do it.
void AccountCard::buildPinActions(const AppUser& user, QVBoxLayout* col, QWidget* body) {
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(Space::mNudge);
    auto* change = new QPushButton(QStringLiteral("غيّر رقمي السري"), body);
    change->setObjectName(QStringLiteral("changePinButton"));
    // Chooses the button's label and the warning below. Both labels lead to saveRecoveryQuestion,
    // which serves for the first question and for replacing one.
    const bool hasQuestion = hasRecoveryQuestion(user);
    auto* question = new QPushButton(
        hasQuestion ? QStringLiteral("سؤال الاسترجاع") : QStringLiteral("ضيف سؤال استرجاع"), body);
    question->setObjectName(QStringLiteral("recoveryQuestionButton"));
    connect(change, &QPushButton::clicked, this, [this] { changePinConfirmed(); });
    connect(question, &QPushButton::clicked, this, [this] { saveRecoveryQuestion(); });
    buttons->addWidget(change);
    buttons->addWidget(question);
    col->addLayout(buttons);
    if (!hasQuestion) {
        InfoBox* warn = notice(QStringLiteral("مفيش سؤال استرجاع متسجل — لو نسيت رقمك مش "
                                              "هتقدر ترجّعه بنفسك. ضيف سؤال دلوقتي."),
                               NoticeKind::warning, body);
        warn->setObjectName(QStringLiteral("noQuestionWarning"));
        col->addWidget(warn);
    }
    // The check takes a SignedInUser, so the row is wrapped in one. It decides only what is shown;
    // the removal itself still asks for the PIN.
    if (userHasPermission(SignedInUser{user}, Permission::manageSettings)) {
        QPushButton* remove =
            flatTextButton(QStringLiteral("شيل القفل خالص"), rgb(AppColor::muted), false, body);
        remove->setObjectName(QStringLiteral("removeLockButton"));
        connect(remove, &QPushButton::clicked, this, [this] { removeLockConfirmed(); });
        col->addWidget(remove, 0, Qt::AlignLeading);
    } else {
        // Made without a parent: adding it to col, the layout of body, makes body its owner.
        auto* note = makeLabel(QStringLiteral("شيل القفل بيتعمل من حساب صاحب المحل."),
                               TextToken::settingsLine, rgb(AppColor::muted));
        note->setObjectName(QStringLiteral("removeLockNote"));
        col->addWidget(note);
    }
}

QWidget* AccountCard::buildEnableLockTile(QWidget* body) {
    // The tile keeps this callback as a plain function and not as a Qt connection, so nothing cuts
    // it off when the card goes; the pointer is tested before scope_ is touched.
    QPointer<AccountCard> self(this);
    auto* tile = new TapSurface(
        [self, this] {
            // The result is not needed here. After a committed write the refreshed user reaches
            // the watched provider, and the card then shows the PIN buttons in place of this tile.
            if (self) enableLockConfirmed(scope_, self);
        },
        body);
    tile->setObjectName(QStringLiteral("enableLockTile"));
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(Space::xs, Space::sNudge, Space::xs, Space::sNudge);
    row->addWidget(new IconLabel(Glyph::lock, IconSize::xxl, rgb(AppColor::darkNavy), tile));
    auto* texts = new QVBoxLayout;
    QLabel* t = makeLabel(QStringLiteral("فعّل القفل برقم سري"), TextToken::switchRowTitle,
                          rgb(AppColor::darkNavy), tile, {.wrap = false});
    auto* s = new WrapLabel(
        QStringLiteral("البرنامج بيفتح من غير رقم دلوقتي — القفل بيحمي حساباتك."), tile);
    s->setWordWrap(true);
    styleText(s, TextToken::rowSubtitle, rgb(AppColor::muted));
    texts->addWidget(t);
    texts->addWidget(s);
    row->addLayout(texts, 1);
    row->addWidget(new IconLabel(Heading::forward, IconSize::xl, rgb(AppColor::muted), tile));
    return tile;
}

// Asks twice, for the current PIN and then for the new one, and stops quietly when either sheet is
// cancelled. Nothing is written before both answers are in.
QCoro::Task<void> AccountCard::changePinConfirmed() {
    QPointer<AccountCard> self(this);
    QPointer<AppScope> scope(&scope_);
    // The current PIN first, through the counted check.
    if (!co_await confirmCurrentPin(scope_, self) || !self || !scope) co_return;
    const std::optional<QString> pin = co_await askNewPin(self);
    if (!pin || !scope) co_return;
    // Looked up after the sheets, not before, so the write starts from the user signed in now. The
    // lambda below takes a copy of the row, as the refresh inside the write may replace what the
    // pointer refers to.
    const AppUser* user = currentUserProvider(*scope).user();
    if (!user) co_return;
    WriteAction action = lockWrite(*scope, self);
    action.successText = QStringLiteral("الرقم السري اتغيّر");
    auto writing = runWriteAction(std::move(action), [this, newPin = *pin, user = *user] {
        return storePinAndReload(scope_, newPin, user);
    });
    co_await std::move(writing);
}

QCoro::Task<void> AccountCard::saveRecoveryQuestion() {
    QPointer<AccountCard> self(this);
    QPointer<AppScope> scope(&scope_);
    if (!co_await confirmCurrentPin(scope_, self) || !self || !scope) co_return;
    // The true asks for the question alone, where enableLockConfirmed passes false to get a PIN as
    // well. storeRecoveryAndReload accordingly uses the answer and the question and leaves got.pin
    // aside.
    auto asking = showLockSetupSheet(self, true);
    const std::optional<LockSetupResult> got = co_await std::move(asking);
    if (!got || !scope) co_return;
    const AppUser* user = currentUserProvider(*scope).user();
    if (!user) co_return;
    WriteAction action = lockWrite(*scope, self);
    action.successText = QStringLiteral("سؤال الاسترجاع اتسجل");
    auto writing = runWriteAction(std::move(action), [this, got = *got, user = *user] {
        return storeRecoveryAndReload(scope_, got, user);
    });
    co_await std::move(writing);
}

QCoro::Task<void> AccountCard::removeLockConfirmed() {
    QPointer<AccountCard> self(this);
    QPointer<AppScope> scope(&scope_);
    // Asks for the PIN directly and not through confirmCurrentPin, because removePinLock checks
    // the typed text itself; confirming first would check the same PIN twice.
    const std::optional<QString> pin = co_await askCurrentPin(self);
    if (!pin || !self || !scope) co_return;
    // The same counted check as sign-in: a wrong PIN counts toward the lockout.
    WriteAction action = lockWrite(*scope, self);
    action.successText = QStringLiteral("القفل اتشال — البرنامج هيفتح من غير رقم");
    auto writing = runWriteAction(std::move(action), [this, typed = *pin] {
        return currentUserProvider(scope_).removePinLock(typed);
    });
    co_await std::move(writing);
}

// Stores the opposite of the current flag. Showing the numbers again may need the PIN, while
// hiding them asks for nothing: hidden now goes through the check and stores "false", visible now
// stores "true" at once.
QCoro::Task<void> AccountCard::flipPrivacyMode() {
    QPointer<AccountCard> self(this);
    QPointer<AppScope> scope(&scope_);
    const bool hiddenNow = privacyModeProvider(scope_).get();
    if (hiddenNow) {
        const bool allowed =
            co_await confirmPinIfProfitLocked(QPointer<QWidget>(self.data()), scope_);
        if (!allowed || !scope) {
            if (self) self->rebuild();  // the switch goes back to the flag
            co_return;
        }
    }
    // Every user's own switch: no right asked.
    auto saving =
        saveSettingOrReport(*scope, self, QString::fromLatin1(SettingKey::privacyMode),
                            hiddenNow ? QStringLiteral("false") : QStringLiteral("true"), {}, {});
    const bool saved = co_await std::move(saving);
    // The switch has already moved under the user's finger, so after a failed save the card is
    // drawn again from the flag that is still in force.
    if (!saved && self) self->rebuild();
}
