/*
 * Keeps profit figures out of sight until the user has passed the checks for them.
 * confirmPinIfProfitLocked is the shared step: showNumbersGuarded hands it to the write action as
 * its confirmation, while ProfitLockGate awaits it before building the child it protects. The eye
 * button's icon follows the provider's changed signal, not the click itself. A widget can be
 * destroyed while a coroutine waits for the PIN, which is why QPointers are tested after the
 * waits.
 */
#include "security/ui/ProfitLockGate.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "kit/BottomSheet.h"
#include "kit/GradientAppBar.h"
#include "kit/Icons.h"
#include "kit/ModalRoute.h"
#include "kit/Navigator.h"
#include "kit/SnackBar.h"
#include "kit/TextLabel.h"
#include "kit/Theme.h"
#include "kit/WidgetLooks.h"
#include "kit/WriteAction.h"
#include "security/CurrentUser.h"
#include "security/PrivacyMode.h"
#include "security/SettingsStore.h"
#include "security/ui/PinSheets.h"
#include "security/ui/ProfitAccess.h"
#include "shell/AppScope.h"

QCoro::Task<std::optional<QString>> askCurrentPin(QWidget* context) {
    auto answer = co_await showCurrentPinSheet(context);
    co_return answer;
}

QCoro::Task<bool> confirmPinIfProfitLocked(QPointer<QWidget> context, AppScope& scope) {
    // A reference can't tell that its object is gone; the QPointer can, and it is tested after
    // each wait that comes before another use of the scope.
    QPointer<AppScope> guarded(&scope);
    const bool active = co_await profitLockActive(scope);
    if (!active) co_return true;
    if (!context || !guarded) co_return false;
    const std::optional<QString> pin = co_await askCurrentPin(context);
    // A dismissed sheet gives no PIN and counts as a quiet no: no snack bar appears.
    if (!pin || !context || !guarded) co_return false;
    const std::optional<QString> refusal = co_await confirmProfitLockPin(*guarded, *pin);
    // The sense is inverted here: an empty optional means the PIN was accepted, a filled one
    // carries the text of the refusal.
    if (!refusal) co_return true;
    if (context) showErrorSnack(context, *refusal);
    co_return false;
}

QCoro::Task<> showNumbersGuarded(QPointer<QWidget> context, AppScope& scope) {
    // A settings write: no rights and no hand-over question; saveSetting raises the data revision
    // itself. Hiding the figures asks nothing; showing them again asks the PIN first when the
    // profit lock is on (a wrong PIN is refused there, with its own red sentence).
    const bool hide = !privacyModeProvider(scope).get();
    WriteAction action;
    action.scope = &scope;
    action.view = context;
    action.askHandOver = false;
    action.raisesDataRevision = false;
    if (!hide)
        action.confirm = [context, &scope] { return confirmPinIfProfitLocked(context, scope); };
    auto writing = runWriteAction(std::move(action), [&scope, hide] {
        return saveSetting(scope, QStringLiteral("privacy_mode"),
                           hide ? QStringLiteral("true") : QStringLiteral("false"));
    });
    co_await std::move(writing);
}

PrivacyEyeButton::PrivacyEyeButton(AppScope& scope, QWidget* parent)
    : QToolButton(parent), scope_(&scope) {
    setObjectName(QStringLiteral("privacyEyeButton"));
    setIconSize(QSize(IconSize::xxl, IconSize::xxl));
    connect(&privacyModeProvider(scope), &ProviderBase::changed, this, [this] { refresh(); });
    connect(this, &QToolButton::clicked, this, [this] {
        if (!scope_) return;
        // The pointers are passed as parameters, not captured: a coroutine keeps its parameters in
        // its own frame, while the captures would die with this temporary lambda at the first
        // suspension.
        [](QPointer<QWidget> self, QPointer<AppScope> scope) -> QCoro::Task<> {
            try {
                co_await showNumbersGuarded(self, *scope);
            } catch (...) {
                // A failed write leaves the figures as they were.
            }
        }(this, scope_);
    });
    // The signal reports only later changes, so the first icon and tooltip are set here.
    refresh();
}

void PrivacyEyeButton::refresh() {
    if (!scope_) return;
    const bool hidden = privacyModeProvider(*scope_).get();
    setIcon(glyphIcon(hidden ? Glyph::visibilityOff : Glyph::visibility, IconSize::xxl,
                      QColor::fromRgb(hidden ? AppColor::tourAccent : AppColor::white)));
    // The tooltip names what a click will do, while the icon shows the present state.
    setToolTip(hidden ? QStringLiteral("ورّي الأرقام") : QStringLiteral("اخفي الأرقام"));
}

ProfitLockGate::ProfitLockGate(AppScope& scope, std::function<QWidget*()> makeChild,
                               QWidget* parent)
    : QWidget(parent), scope_(&scope), makeChild_(std::move(makeChild)) {
    setObjectName(QStringLiteral("profitLockGate"));
    stack_ = new QStackedLayout(this);
    locked_ = new QWidget(this);
    locked_->setObjectName(QStringLiteral("profitLockedPage"));
    auto* column = new QVBoxLayout(locked_);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(buildGradientAppBar(QStringLiteral("مقفول"), {}, false, locked_));
    column->addStretch(1);
    auto* icon =
        new IconLabel(Glyph::lock, IconSize::lockedMark, QColor::fromRgb(AppColor::hint), locked_);
    column->addWidget(icon, 0, Qt::AlignCenter);
    column->addWidget(makeLabel(QStringLiteral("الشاشة دي مقفولة برقمك السري"),
                                TextToken::lockedTitle, QColor::fromRgb(AppColor::darkNavy),
                                locked_, {.wrap = false, .alignment = Qt::AlignCenter}));
    auto* again = new QPushButton(QStringLiteral("اكتب الرقم"), locked_);
    again->setObjectName(QStringLiteral("profitUnlockButton"));
    connect(again, &QPushButton::clicked, this, [this] { openProfitGuarded(); });
    column->addWidget(again, 0, Qt::AlignCenter);
    // With the stretch of 1 above, spare height is split 1 to 2: of 300 spare pixels, 100 go above
    // the lock and 200 below the button.
    column->addStretch(2);
    stack_->addWidget(locked_);
    stack_->setCurrentWidget(locked_);
}

void ProfitLockGate::open() {
    // Nothing sets this back to false, so a gate once opened stays open for its lifetime.
    unlocked_ = true;
    if (!child_ && makeChild_) {
        child_ = makeChild_();
        // The factory runs once; clearing it also releases whatever it captured.
        makeChild_ = nullptr;
        child_->setParent(this);
        stack_->addWidget(child_);
    }
    if (child_) stack_->setCurrentWidget(child_);
}

void ProfitLockGate::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Show events come again whenever the page reappears; only the first starts the check by
    // itself, and later tries come from the button.
    if (started_) return;
    started_ = true;
    // Waits for the event loop, so the check starts after the show event has been handled; the
    // timer is dropped if the gate is destroyed first.
    QTimer::singleShot(0, this, [this] { openProfitGuarded(); });
}

QCoro::Task<> ProfitLockGate::openProfitGuarded() {
    QPointer<ProfitLockGate> self(this);
    // Presses during a running check or after opening end here, so two PIN sheets are not stacked.
    if (checking_ || unlocked_ || !scope_) co_return;
    // What stands behind the gate holds costs and profits: it needs the right before the PIN.
    if (!hasPermission(*scope_, Permission::viewProfit)) {
        Navigator* navigator = Navigator::of(this);
        // Said over the page under the gate's, which stays.
        showErrorSnack(navigator ? static_cast<QWidget*>(navigator) : this, profitRightRefusal());
        if (navigator && navigator->topPage() == this && navigator->canPop()) navigator->pop();
        co_return;
    }
    // Set before the first wait, since another press can arrive while this coroutine is suspended.
    checking_ = true;
    const bool active = co_await profitLockActive(*scope_);
    // Members must not be touched after a wait until self is known to be alive.
    if (!self) co_return;
    if (!active) {
        checking_ = false;
        open();
        co_return;
    }
    const bool ok = co_await confirmPinIfProfitLocked(QPointer<QWidget>(this), *scope_);
    if (!self) co_return;
    checking_ = false;
    if (ok) {
        open();
        co_return;
    }
    Navigator* navigator = Navigator::of(this);
    // Another page may have come on top during the wait, and popping then would close the wrong
    // one. If the gate can't be popped, the locked page stays with its button for another try.
    if (navigator && navigator->topPage() == this && navigator->canPop()) navigator->pop();
}
