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
#include "kit/Theme.h"
#include "kit/WidgetLooks.h"
#include "security/PrivacyMode.h"
#include "security/SettingsStore.h"
#include "security/ui/PinSheets.h"
#include "shell/AppScope.h"

QCoro::Task<std::optional<QString>> askCurrentPin(QWidget* context) {
    auto answer = co_await showCurrentPinSheet(context);
    co_return answer;
}

QCoro::Task<bool> confirmPinIfProfitLocked(QPointer<QWidget> context, AppScope& scope) {
    QPointer<AppScope> guarded(&scope);
    const bool active = co_await profitLockActive(scope);
    if (!active) co_return true;
    if (!context || !guarded) co_return false;
    const std::optional<QString> pin = co_await askCurrentPin(context);
    if (!pin || !context || !guarded) co_return false;
    const std::optional<QString> refusal = co_await confirmProfitLockPin(*guarded, *pin);
    if (!refusal) co_return true;
    if (context) showErrorSnack(context, *refusal);
    co_return false;
}

QCoro::Task<> showNumbersGuarded(QPointer<QWidget> context, AppScope& scope) {
    QPointer<AppScope> guarded(&scope);
    if (!privacyModeProvider(scope).get()) {
        co_await saveSetting(scope, QStringLiteral("privacy_mode"), QStringLiteral("true"));
        co_return;
    }
    const bool confirmed = co_await confirmPinIfProfitLocked(context, scope);
    if (!confirmed || !guarded) co_return;
    co_await saveSetting(*guarded, QStringLiteral("privacy_mode"), QStringLiteral("false"));
}

PrivacyEyeButton::PrivacyEyeButton(AppScope& scope, QWidget* parent)
    : QToolButton(parent), scope_(&scope) {
    setObjectName(QStringLiteral("privacyEyeButton"));
    setAutoRaise(true);
    setIconSize(QSize(IconSize::xxl, IconSize::xxl));
    setButtonLook(this, ButtonVariant::bareIcon());
    connect(&privacyModeProvider(scope), &ProviderBase::changed, this, [this] { refresh(); });
    connect(this, &QToolButton::clicked, this, [this] {
        if (!scope_) return;
        [](QPointer<QWidget> self, QPointer<AppScope> scope) -> QCoro::Task<> {
            try {
                co_await showNumbersGuarded(self, *scope);
            } catch (...) {
                // A failed write leaves the figures as they were.
            }
        }(this, scope_);
    });
    refresh();
}

void PrivacyEyeButton::refresh() {
    if (!scope_) return;
    const bool hidden = privacyModeProvider(*scope_).get();
    setIcon(glyphIcon(hidden ? Glyph::visibilityOff : Glyph::visibility, IconSize::xxl,
                      QColor::fromRgb(hidden ? AppColor::tourAccent : AppColor::white)));
    setToolTip(hidden ? QStringLiteral("ورّي الأرقام") : QStringLiteral("اخفي الأرقام"));
}

ProfitLockGate::ProfitLockGate(AppScope& scope, QWidget* child, QWidget* parent)
    : QWidget(parent), scope_(&scope), child_(child) {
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
    auto* title = new QLabel(QStringLiteral("الشاشة دي مقفولة برقمك السري"), locked_);
    title->setAlignment(Qt::AlignCenter);
    styleText(title, TextToken::lockedTitle, QColor::fromRgb(AppColor::darkNavy));
    column->addWidget(title);
    auto* again = new QPushButton(QStringLiteral("اكتب الرقم"), locked_);
    again->setObjectName(QStringLiteral("profitUnlockButton"));
    connect(again, &QPushButton::clicked, this, [this] { openProfitGuarded(); });
    column->addWidget(again, 0, Qt::AlignCenter);
    column->addStretch(2);
    stack_->addWidget(locked_);
    child_->setParent(this);
    stack_->addWidget(child_);
    stack_->setCurrentWidget(locked_);
}

void ProfitLockGate::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (started_) return;
    started_ = true;
    QTimer::singleShot(0, this, [this] { openProfitGuarded(); });
}

QCoro::Task<> ProfitLockGate::openProfitGuarded() {
    QPointer<ProfitLockGate> self(this);
    if (checking_ || unlocked_ || !scope_) co_return;
    checking_ = true;
    const bool active = co_await profitLockActive(*scope_);
    if (!self) co_return;
    if (!active) {
        checking_ = false;
        unlocked_ = true;
        stack_->setCurrentWidget(child_);
        co_return;
    }
    const bool ok = co_await confirmPinIfProfitLocked(QPointer<QWidget>(this), *scope_);
    if (!self) co_return;
    checking_ = false;
    if (ok) {
        unlocked_ = true;
        stack_->setCurrentWidget(child_);
        co_return;
    }
    Navigator* navigator = Navigator::of(this);
    if (navigator && navigator->topPage() == this && navigator->canPop()) navigator->pop();
}
