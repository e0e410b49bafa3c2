#include "home/ui/RootGate.h"

#include <QCoroTask>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include "backup/DamagedFile.h"
#include "data/AppConnection.h"
#include "home/FileDamageCheck.h"
#include "home/StartupProviders.h"
#include "kit/DarkPage.h"
#include "kit/HandoverGate.h"
#include "kit/Icons.h"
#include "kit/RouteOpeners.h"
#include "kit/SharedControls.h"
#include "kit/SharedViews.h"
#include "kit/Theme.h"
#include "lookup/ui/AppModeChooserScreen.h"
#include "security/CurrentUser.h"
#include "security/PinHash.h"
#include "security/SettingsProvider.h"
#include "security/Users.h"
#include "security/ui/SignInScreen.h"
#include "shell/AppScope.h"
#include "shell/FriendlyError.h"
#include "shell/LiveFileCondition.h"
#include "shell/ui/MerchantShell.h"
#include "shell/ui/OwnerSetupScreen.h"

QWidget* createCustomerModeHome(AppScope& scope) {
    return createLookupHome(scope);
}

StartupLoadingPage::StartupLoadingPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("startupLoadingPage"));
    auto* layout = new QVBoxLayout(this);
    layout->addStretch(1);
    auto* logo = new AppLogo(IconSize::logoSplash, this);
    layout->addWidget(logo, 0, Qt::AlignHCenter);
    layout->addSpacing(Space::xxl + Space::xxs);
    layout->addWidget(smallProgressRing(IconSize::xxl, QColor::fromRgb(AppColor::border), this), 0,
                      Qt::AlignHCenter);
    layout->addStretch(1);
}

void StartupLoadingPage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgb(AppColor::darkNavy));
}

RootGate::RootGate(AppScope& scope, QWidget* parent) : QWidget(parent), scope_(&scope) {
    setObjectName(QStringLiteral("rootGate"));
    // The damage check goes to the database worker before anything else of the run, so it sees
    // the file as found and every later write sees its answer.
    fileDamageProvider(scope).state();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The damage check's answer too: a file that cannot be read asks the question once it is in.
    for (ProviderBase* p : std::initializer_list<ProviderBase*>{
             &fileDamageProvider(scope), &settingsProvider(scope),
             &driveStartupCheckProvider(scope), &needsOwnerSetupProvider(scope),
             &currentUserProvider(scope), &usersListProvider(scope)})
        connect(p, &ProviderBase::changed, this, &RootGate::scheduleRebuild);
    lockRetry_ = new QTimer(this);
    lockRetry_->setSingleShot(true);
    lockRetry_->setInterval(lockRetryIntervalMs);
    connect(lockRetry_, &QTimer::timeout, this, [this] {
        quietRetry_ = true;
        retryFailedStart();
    });
    shown_.screen = RootScreen::loading;
    view_ = new StartupLoadingPage(this);
    layout->addWidget(view_);
    rebuild();
}

void RootGate::scheduleRebuild() {
    if (rebuildPending_) return;
    rebuildPending_ = true;
    QTimer::singleShot(0, this, [this] {
        rebuildPending_ = false;
        rebuild();
    });
}

GateInputs RootGate::readInputs() {
    GateInputs in;
    AppScope& scope = *scope_;
    lookupCodeBackfillProvider(scope);  // in every mode, once per run
    in.mode = gateValueOf<AppSettings, AppMode>(
        settingsProvider(scope).state(), [](const AppSettings& s) { return s.appMode; },
        &settingsErrorText);
    // A check that could not read the file holds every mode's screens (each may write), and so
    // does its next run, until it has answered.
    const auto& check = fileDamageProvider(scope).state();
    if (check.hasValue()) fileCheckAgain_ = false;
    if (check.hasError()) {
        in.fileCheckHold = GateValue<bool>::failed(startupErrorText(check.error()), true,
                                                   isLockFailure(check.error()));
    } else if (check.isLoading() && fileCheckAgain_) {
        in.fileCheckHold = GateValue<bool>::loading();
    }
    if (in.mode.value != AppMode::merchant) return in;

    lookupPublishTriggerProvider(scope);
    strayPhotoSweepProvider(scope);  // in merchant mode, once per run
    const auto& drive = driveStartupCheckProvider(scope).state();
    in.driveCheckSettled = drive.hasValue() || drive.hasError();
    if (!in.driveCheckSettled) return in;
    in.needsOwner = gateValueOf<bool, bool>(
        needsOwnerSetupProvider(scope).state(), [](bool b) { return b; }, &startupErrorText);
    if (in.needsOwner.value != false) return in;

    CurrentUserController& current = currentUserProvider(scope);
    in.signedIn = current.signedIn();
    if (in.signedIn) {
        autoSignInUser_.reset();
        autoSignInFailed_ = false;
        autoSignInError_.reset();
        return in;
    }
    const auto& users = usersListProvider(scope).state();
    in.users = gateValueOf<std::vector<AppUser>, SignInUsers>(
        users,
        [](const std::vector<AppUser>& list) {
            return SignInUsers{static_cast<int>(list.size()),
                               list.size() == 1 && hasPin(list.front())};
        },
        &startupErrorText);
    in.autoSignInFailed = autoSignInFailed_;
    in.autoSignInError = autoSignInError_;
    in.autoSignInErrorIsLock = autoSignInErrorIsLock_;
    return in;
}

void RootGate::rebuild() {
    if (!scope_) return;
    // A damaged file that cannot be read on (its opening waits for the user's choice before it
    // writes, as the upgrade of an older version would, or fails): the question now, over the
    // page that says so, with the first run's restore as the way out.
    if (const auto& settings = settingsProvider(*scope_).state();
        settings.hasError() && damagedFileQuestionPending() && !heldFileAsked_) {
        // Once per try of the start: after a restore was chosen, the restore screen stays.
        heldFileAsked_ = true;
        QTimer::singleShot(0, this, [this] { askAboutHeldFile(); });
    }
    const GateDecision decision = decideRootScreen(readInputs());
    if (decision.screen == RootScreen::autoSignIn && !autoSignInUser_) {
        const auto* users = usersListProvider(*scope_).currentValue();
        if (!users && usersListProvider(*scope_).state().hasValue())
            users = usersListProvider(*scope_).state().valueOrNull();
        if (users && users->size() == 1) {
            autoSignInUser_ = users->front().id;
            // On a later turn, not inside this build.
            QTimer::singleShot(0, this, [this, user = users->front()] { signInLoneUser(user); });
        }
    }
    // The loading page is the same page for waiting and for the automatic sign-in.
    const auto isLoading = [](RootScreen s) {
        return s == RootScreen::loading || s == RootScreen::autoSignIn;
    };
    // A try of its own while a lock's error page is shown keeps that page until it has an answer.
    if (quietRetry_ && isLoading(decision.screen) && shown_.screen == RootScreen::error) return;
    quietRetry_ = false;
    if (decision.screen == RootScreen::error && decision.retryByItself) {
        if (!lockRetry_->isActive()) lockRetry_->start();
    } else {
        lockRetry_->stop();
    }
    if (view_ && decision == shown_) return;
    const bool sameView = view_ && isLoading(decision.screen) && isLoading(shown_.screen);
    shown_ = decision;
    if (sameView) return;
    QWidget* old = view_;
    view_ = makeView(decision);
    layout()->addWidget(view_);
    if (old) {
        old->hide();
        layout()->removeWidget(old);
        old->deleteLater();
    }
    view_->show();
}

QCoro::Task<void> RootGate::signInLoneUser(AppUser user) {
    QPointer<RootGate> self(this);
    std::optional<QString> refusal;
    std::exception_ptr error;
    try {
        if (!scope_) co_return;
        auto attempt = currentUserProvider(*scope_).trySignInWithoutPin(std::move(user));
        refusal = co_await std::move(attempt);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self) co_return;
    if (error) {
        // A file that cannot be written, say: its sentence and "جرّب تاني" instead of a
        // sign-in screen whose every tap fails the same way.
        self->autoSignInError_ = friendlyError(error);
        self->autoSignInErrorIsLock_ = isLockFailure(error);
        self->scheduleRebuild();
    } else if (refusal) {
        // The sign-in screen shows instead of waiting for ever.
        self->autoSignInFailed_ = true;
        self->scheduleRebuild();
    }
}

QCoro::Task<void> RootGate::askAboutHeldFile() {
    if (!scope_) co_return;
    QPointer<RootGate> self(this);
    auto asking = passDamagedFileGate(this, scope_, true);
    const bool goOn = co_await std::move(asking);
    if (self && goOn) self->retryFailedStart();
}

void RootGate::retryFailedStart() {
    if (!scope_) return;
    heldFileAsked_ = false;
    AppScope& scope = *scope_;
    const auto refreshFailed = [](auto& provider) {
        if (!provider.started() || !provider.state().hasError()) return false;
        provider.refresh();
        return true;
    };
    // The check first: the opening of the file and every write wait for its answer.
    if (refreshFailed(fileDamageProvider(scope))) fileCheckAgain_ = true;
    refreshFailed(settingsProvider(scope));
    refreshFailed(needsOwnerSetupProvider(scope));
    refreshFailed(usersListProvider(scope));
    if (autoSignInError_) {
        autoSignInError_.reset();
        autoSignInErrorIsLock_ = false;
        autoSignInUser_.reset();
    }
    scheduleRebuild();
}

QWidget* RootGate::makeView(const GateDecision& decision) {
    AppScope& scope = *scope_;
    QWidget* view = nullptr;
    switch (decision.screen) {
        case RootScreen::loading:
        case RootScreen::autoSignIn:
            view = new StartupLoadingPage(this);
            break;
        case RootScreen::error: {
            if (decision.offerRetry) {
                view = new StartupErrorPage(decision.errorText, [this] { retryFailedStart(); });
            } else if (decision.offerRestore) {
                // Nothing this run tries passes it: the way on is the restore its text asks
                // for, the first run's, which needs nothing of the file.
                QPointer<RootGate> self(this);
                view = new StartupErrorPage(
                    decision.errorText,
                    {damagedFileRestoreButton(), QStringLiteral("startupRestoreButton"), [self] {
                         if (self && self->scope_) openRestore(*self->scope_, self);
                     }});
            } else {
                view = new StartupErrorPage(decision.errorText);
            }
            // The message answers to the page's name too, for code that reads the text.
            if (auto* text = view->findChild<QLabel*>(QStringLiteral("infoBoxText")))
                text->setObjectName(QStringLiteral("startupErrorPage"));
            break;
        }
        case RootScreen::modeChooser:
            view = new AppModeChooserScreen(scope, this);
            break;
        case RootScreen::lookup:
            view = createCustomerModeHome(scope);
            break;
        case RootScreen::ownerSetup:
            view = new OwnerSetupScreen(scope, this);
            break;
        case RootScreen::signIn:
            view = new SignInScreen(scope, this);
            break;
        case RootScreen::merchantShell:
            view = new MerchantShell(scope, this);
            break;
    }
    // The screens are made inside the gate: a built screen moved under it would have its whole
    // tree restyled.
    if (view->parentWidget() != this) view->setParent(this);
    return view;
}
