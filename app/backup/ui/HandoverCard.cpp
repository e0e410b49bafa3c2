/*
 * Builds the handover card from watched providers and runs its give and take actions as
 * coroutines. A press goes through giveWork or takeWork to runWriteAction, and from there to a
 * free coroutine that holds the scope weakly, because the scope can go during a wait. Both
 * coroutines raise restoreInProgressProvider, which isOccupied combines with busy_ and committed_
 * to switch the buttons off. Progress comes back through transferReporter into transferShare_,
 * from which refreshButtons fills the circle again after a rebuild.
 */
#include "backup/ui/HandoverCard.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "backup/BackupProviders.h"
#include "backup/DriveError.h"
#include "backup/DriveSettings.h"
#include "backup/Handover.h"
#include "backup/HandoverProviders.h"
#include "backup/HandoverTexts.h"
#include "backup/RestoreBackup.h"
#include "backup/ui/BackupWrites.h"
#include "backup/ui/RestartDialog.h"
#include "kit/Dialogs.h"
#include "kit/Icons.h"
#include "kit/ModalRoute.h"
#include "kit/ProgressCircle.h"
#include "kit/SharedViews.h"
#include "kit/TextLabel.h"
#include "kit/Theme.h"
#include "kit/WidgetLooks.h"
#include "kit/WriteAction.h"
#include "security/SettingsProvider.h"
#include "shell/AppScope.h"
#include "shell/FriendlyError.h"

namespace {

// Any failure is held until the shared flag is lowered and the card refreshed, then rethrown for
// the write action to report. Without the catch, a failed upload would leave
// restoreInProgressProvider raised and the buttons off.
QCoro::Task<void> giveAndRefresh(QPointer<AppScope> scope, TransferProgress transfer) {
    if (scope) restoreInProgressProvider(*scope).set(true);
    std::exception_ptr failure;
    try {
        auto giving = giveHandover(handoverDrive(), thisComputer(), std::move(transfer));
        co_await std::move(giving);
    } catch (...) {
        failure = std::current_exception();
    }
    // The scope is tested again because it may have gone during the upload. The refresh runs after
    // a failure too, so the card reads afresh who holds the work.
    if (scope) {
        restoreInProgressProvider(*scope).set(false);
        handoverCardProvider(*scope).refresh();
    }
    if (failure) std::rethrow_exception(failure);
}

// Everything of a take after the confirmation; ends in the restart dialog once the database
// was closed, else raises the failure for the card to show.
QCoro::Task<void> takeAndRestart(QPointer<AppScope> scope, TransferProgress transfer) {
    // Without a scope there is no database to close, so nothing is started.
    if (!scope) co_return;
    restoreInProgressProvider(*scope).set(true);
    bool committed = false;
    std::optional<HandoffClaim> claim;
    std::exception_ptr failure;
    try {
        // The committed flag lives in this coroutine's frame, which outlasts the awaited take, so
        // the pointer handed over stays valid. The callback tests the scope at the moment it is
        // called, not when it is made.
        auto taking = takeHandover(
            handoverDrive(), thisComputer(),
            [scope] {
                if (scope) closeDatabaseForRestore(*scope);
            },
            &committed, {}, std::move(transfer));
        claim = co_await std::move(taking);
    } catch (...) {
        failure = std::current_exception();
    }
    // A failure before the commit leaves the program usable: the flag is lowered and the error
    // goes to the card. Past the commit, and after a success, the flag stays raised, so the
    // buttons remain off behind the restart dialog.
    if (failure && !committed) {
        if (scope) restoreInProgressProvider(*scope).set(false);
        std::rethrow_exception(failure);
    }
    RestartDialogOptions options;
    if (claim) {
        options.successText = handoverTakenText(*claim);
    } else {
        // A take that threw after the commit left claim empty, so the dialog gets the failure's
        // own text instead of the success one.
        options.success = false;
        options.message = driveFailureText(failure, QStringLiteral("مقدرناش نجيب الشغل: "));
        // Rethrowing is how the type held in an exception_ptr is found out. RestorePartialError
        // marks the data as already replaced; any other type leaves partial false.
        try {
            std::rethrow_exception(failure);
        } catch (const RestorePartialError&) {
            options.partial = true;
        } catch (...) {
        }
    }
    // The dialog is awaited here, outside the handlers above, because C++ does not allow co_await
    // inside a catch block.
    auto ending = showRestartDialog(options);
    co_await std::move(ending);
}

// Asks before this computer's data is replaced. A missing context answers no without showing a
// dialog.
QCoro::Task<bool> confirmTake(QWidget* context) {
    QPointer<QWidget> guard(context);
    if (!guard) co_return false;
    auto* body = new DialogBody(QStringLiteral("تاخد الشغل هنا؟"));
    body->setObjectName(QStringLiteral("takeWorkDialog"));
    body->setHeaderIcon(
        new IconLabel(Glyph::devices, IconSize::dangerMark, rgb(AppColor::darkNavy)));
    body->addMessage(
        QStringLiteral("بيانات الجهاز ده هتتبدل بنسخة الشغل اللي على درايف.\n\n"
                       "هناخد نسخة أمان من اللي موجود الأول، والبرنامج هيقفل بعدها "
                       "عشان يفتح على الشغل الجديد."));
    // The buttons hold the dialog weakly, so a press that comes after it has gone does nothing.
    QPointer<DialogBody> self(body);
    body->addTextButton(QStringLiteral("لأ"),
                        [self] {
                            if (self) popWithFalse(self);
                        })
        ->setObjectName(QStringLiteral("takeWorkNo"));
    body->addFilledButton(QStringLiteral("أيوة هاته"),
                          [self] {
                              if (self) popWithTrue(self);
                          })
        ->setObjectName(QStringLiteral("takeWorkYes"));
    auto asking = showAppDialog<bool>(guard, body);
    const std::optional<bool> answer = co_await std::move(asking);
    // A dialog closed without an answer gives nullopt, which counts as no. A yes also counts as no
    // when the context widget went while the question was open.
    co_return answer.value_or(false) && guard;
}

}  // namespace

HandoverCard::HandoverCard(AppScope& scope, QWidget* parent) : ProviderView(parent), scope_(scope) {
    setObjectName(QStringLiteral("handoverCard"));
    watch(&settingsProvider(scope));
    watch(&driveAccountHereProvider(scope));
    watch(&handoverCardProvider(scope));
    // A change of this flag affects which buttons may be pressed, not what the card holds, so it
    // updates the buttons in place instead of rebuilding.
    connect(&restoreInProgressProvider(scope), &ProviderBase::changed, this,
            [this] { refreshButtons(); });
    // The first build happens here because during the base constructor the overrides of this class
    // cannot be reached yet.
    rebuild();
}

// Three separate reasons to refuse an action: one of this card's own is running, a take has passed
// its point of no return, or a restore is under way anywhere in the scope.
bool HandoverCard::isOccupied() const {
    return busy_ || committed_ || restoreInProgressProvider(scope_).get();
}

// The card reports data whatever its providers say, as buildData handles missing settings, the
// loading circle and the error itself and keeps the card's frame around them.
ViewState HandoverCard::state() {
    return ViewState::data();
}

void HandoverCard::buildData(QVBoxLayout* column) {
    // Cleared before any early return, since refreshButtons and the progress callback can run at
    // any time and must not reach widgets of an earlier build. They stay null when the card shows
    // nothing, an error or the loading circle.
    give_ = take_ = nullptr;
    giveSpinner_ = nullptr;
    const AppSettings* settings = settingsProvider(scope_).currentValue();
    const bool* accountHere = driveAccountHereProvider(scope_).currentValue();
    // Nothing is added while the settings or the account are still unknown, just as when no
    // account is linked here.
    if (!settings || !accountHere || !isDriveLinkedHere(*settings, *accountHere)) return;

    auto* body = new QWidget;
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(Space::m);
    auto* card =
        new SectionCard(SectionCard::Options{.title = QStringLiteral("الشغل على أكتر من جهاز"),
                                             .icon = Glyph::devices,
                                             .trailing = buildRefreshButton()},
                        body, this);
    col->addWidget(makeLabel(QStringLiteral("زي الدفتر بالظبط: الشغل بيبقى مع جهاز واحد، ولما تخلص "
                                            "بتسلّمه فالجهاز التاني ياخده ويكمّل من نفس النقطة."),
                             TextToken::settingsLine, rgb(AppColor::muted), body,
                             {"handoverExplanation"}));

    const AsyncValue<HandoverCardInfo>& info = handoverCardProvider(scope_).state();
    // The error is tested before the value, so it is shown even if a value is held as well. The
    // title's refresh button is there in all three cases and serves as the retry.
    if (info.hasError()) {
        InfoBox* box = notice(friendlyError(info.error()), NoticeKind::error, body);
        box->setObjectName(QStringLiteral("handoverError"));
        col->addWidget(box);
    } else if (!info.hasValue()) {
        QWidget* spinner = makeSpinner(body);
        spinner->setObjectName(QStringLiteral("handoverLoading"));
        col->addWidget(spinner, 0, Qt::AlignCenter);
    } else {
        buildStatus(col, body, *info.valueOrNull());
        buildButtons(col, body);
    }
    column->addWidget(card);
    // New buttons start enabled, so an action already running has to be applied to them again
    // after each build.
    refreshButtons();
}

QToolButton* HandoverCard::buildRefreshButton() {
    auto* refresh = new QToolButton;
    refresh->setObjectName(QStringLiteral("handoverRefresh"));
    refresh->setToolTip(QStringLiteral("حدّث"));
    refresh->setIcon(glyphIcon(Glyph::refresh, IconSize::l, rgb(AppColor::darkNavy)));
    refresh->setAutoRaise(true);
    AppScope* scope = &scope_;
    connect(refresh, &QToolButton::clicked, this,
            [scope] { handoverCardProvider(*scope).refresh(); });
    return refresh;
}

void HandoverCard::buildStatus(QVBoxLayout* col, QWidget* body, const HandoverCardInfo& info) {
    const HandoverStatus status = handoverStatus(info.state, info.heldHere);
    // The starting kind also covers a tone outside the cases below.
    NoticeKind kind = NoticeKind::info;
    switch (status.tone) {
        case HandoverStatusTone::noData:
            kind = NoticeKind::info;
            break;
        case HandoverStatusTone::free:
        case HandoverStatusTone::here:
            kind = NoticeKind::success;
            break;
        case HandoverStatusTone::elsewhere:
        case HandoverStatusTone::unreadable:
            kind = NoticeKind::warning;
            break;
    }
    InfoBox* box = notice(status.text, kind, body);
    box->setObjectName(QStringLiteral("handoverStatus"));
    // Several tones share one kind, for example free and here both become success, so the exact
    // tone is kept on the box as a number.
    box->setProperty("tone", int(status.tone));
    col->addWidget(box);
}

void HandoverCard::buildButtons(QVBoxLayout* col, QWidget* body) {
    auto* row = new QHBoxLayout;
    row->setSpacing(Space::s);
    give_ = new QPushButton(QStringLiteral("سلّم الشغل"), body);
    give_->setObjectName(QStringLiteral("giveWorkButton"));
    give_->setMinimumHeight(ControlHeight::large);
    // The layout places the circle inside the button at its leading edge, with the stretch taking
    // the rest, while the button goes on drawing its own label.
    auto* giveLayout = new QHBoxLayout(give_);
    giveLayout->setContentsMargins(Space::l, 0, Space::l, 0);
    // The circle shows only while the card is busy, on the greyed button: in its label's
    // ink, so that the share sent can be read.
    giveSpinner_ = new ProgressCircle(rgb(AppColor::disabledText), IconSize::l, give_);
    giveSpinner_->setObjectName(QStringLiteral("giveWorkSpinner"));
    giveLayout->addWidget(giveSpinner_, 0, Qt::AlignLeading | Qt::AlignVCenter);
    giveLayout->addStretch(1);
    connect(give_, &QPushButton::clicked, this, [this] { giveWork(); });
    take_ = new QPushButton(QStringLiteral("هات الشغل هنا"), body);
    take_->setObjectName(QStringLiteral("takeWorkButton"));
    take_->setProperty("variant", QStringLiteral("outlined"));
    take_->setMinimumHeight(ControlHeight::large);
    take_->setIcon(glyphIcon(Glyph::cloudDownload, IconSize::l, rgb(AppColor::nearBlackNavy)));
    connect(take_, &QPushButton::clicked, this, [this] { takeWork(); });
    row->addWidget(give_, 1);
    row->addWidget(take_, 1);
    col->addLayout(row);
}

// The shared start of both actions: busy_ is handed over by address, and the callback updates the
// buttons when the busy state changes, unless the card has gone.
WriteAction HandoverCard::work(const QString& errorPrefix) {
    QPointer<HandoverCard> self(this);
    return driveWriteAction(
        scope_, this, &busy_,
        [self](bool) {
            if (self) self->refreshButtons();
        },
        errorPrefix);
}

TransferProgress HandoverCard::transferReporter() {
    // Forgets the share of an earlier transfer, so the new one does not start with the old fill.
    // The callers check isOccupied first, so a running transfer is not reset.
    transferShare_.reset();
    QPointer<HandoverCard> self(this);
    return [self](std::int64_t done, std::int64_t total) {
        if (!self) return;
        // Dividing as doubles keeps the fraction: 3 of 12 gives 0.25, where whole numbers would
        // give 0. A total of zero or less means the size is unknown and leaves the share empty.
        self->transferShare_ =
            total > 0 ? std::optional<double>(double(done) / double(total)) : std::nullopt;
        // The share is stored above even when there is no circle at the moment, so the next build
        // can show it.
        if (self->giveSpinner_) self->giveSpinner_->setFraction(self->transferShare_);
    };
}

void HandoverCard::refreshButtons() {
    const bool occupied = isOccupied();
    // One test serves both pointers, as buildButtons sets give_ and giveSpinner_ together and
    // buildData clears them together.
    if (give_) {
        setEnabledKeepingFocus(give_, !occupied);
        giveSpinner_->setFraction(transferShare_);
        // The circle follows busy_ alone: during a restore started elsewhere the buttons are off
        // but no circle turns. The icon gives way to it while it shows.
        giveSpinner_->setVisible(busy_);
        give_->setIcon(busy_ ? QIcon()
                             : glyphIcon(Glyph::cloudUpload, IconSize::l, rgb(AppColor::white)));
    }
    if (take_) setEnabledKeepingFocus(take_, !occupied);
}

QCoro::Task<void> HandoverCard::giveWork() {
    if (isOccupied()) co_return;
    WriteAction action = work(QStringLiteral("التسليم فشل: "));
    action.successText = QStringLiteral("الشغل اتسلّم — الجهاز التاني يقدر ياخده دلوقتي");
    QPointer<AppScope> scope(&scope_);
    const TransferProgress transfer = transferReporter();
    // The lambda is not a coroutine itself. It calls one that takes its arguments by value, so
    // they live in that coroutine's frame and do not depend on the lambda or the card.
    auto writing = runWriteAction(std::move(action),
                                  [scope, transfer] { return giveAndRefresh(scope, transfer); });
    co_await std::move(writing);
}

QCoro::Task<void> HandoverCard::takeWork() {
    if (isOccupied()) co_return;
    QPointer<HandoverCard> self(this);
    WriteAction action = work(QStringLiteral("مقدرناش نجيب الشغل: "));
    // If the card has gone, the weak pointer passes null and confirmTake answers no.
    action.confirm = [self]() -> QCoro::Task<bool> { return confirmTake(self); };
    // Once the database is closed the program ends from the restart dialog.
    action.committed = &committed_;
    QPointer<AppScope> scope(&scope_);
    // A take reports to the same circle as a give, the one on the give button.
    const TransferProgress transfer = transferReporter();
    auto writing = runWriteAction(std::move(action),
                                  [scope, transfer] { return takeAndRestart(scope, transfer); });
    co_await std::move(writing);
}
