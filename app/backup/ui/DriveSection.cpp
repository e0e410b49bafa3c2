/*
 * Draws the Google Drive card and runs what its controls start: linking or unlinking an account,
 * backing up and uploading, and restoring a copy. The actions pass through runWriteAction; their
 * work stores settings and refreshes the watched providers, so the card is built from stored state
 * and not patched by hand. busy_, committed_ and the shared restore flag together decide whether a
 * new action may begin. The actions suspend, and the section or the scope can be gone when they
 * resume, hence the QPointers tested after waiting.
 */
#include "backup/ui/DriveSection.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "backup/BackupProviders.h"
#include "backup/CreateBackup.h"
#include "backup/DriveAccount.h"
#include "backup/DriveBackups.h"
#include "backup/DriveError.h"
#include "backup/DriveSettings.h"
#include "backup/GoogleServices.h"
#include "backup/GoogleSignIn.h"
#include "backup/HandoverProviders.h"
#include "backup/HandoverState.h"
#include "backup/HandoverTexts.h"
#include "backup/RestoreBackup.h"
#include "backup/ui/BackupWrites.h"
#include "backup/ui/RestartDialog.h"
#include "kit/DarkPage.h"
#include "kit/Dialogs.h"
#include "kit/Icons.h"
#include "kit/ModalRoute.h"
#include "kit/SharedControls.h"
#include "kit/SharedViews.h"
#include "kit/TextLabel.h"
#include "kit/Theme.h"
#include "kit/WidgetLooks.h"
#include "kit/WriteAction.h"
#include "platform/Platform.h"
#include "security/SettingsProvider.h"
#include "security/SettingsStore.h"
#include "shell/AppScope.h"
#include "shell/DateText.h"
#include "shell/FriendlyError.h"
#include "shell/ProtectedSecret.h"

namespace {

// Stores the address only after the sign-in has succeeded: an exception from linkGoogleAccount
// leaves the settings as they were. A fresh link also sets the interval to everyChange, whatever
// was chosen before an earlier unlink.
QCoro::Task<QString> linkAndRemember(QPointer<AppScope> scope) {
    auto linking = linkGoogleAccount();
    const LinkedAccount account = co_await std::move(linking);
    // The sign-in can take long. If the scope has gone meanwhile there is no database to write to,
    // so the address is returned without being stored.
    if (!scope) co_return account.email;
    auto email =
        writeSetting(scope->database(), QString::fromLatin1(SettingKey::driveEmail), account.email);
    co_await std::move(email);
    auto interval = writeSetting(scope->database(), QString::fromLatin1(SettingKey::driveInterval),
                                 enumValueName(DriveInterval::everyChange));
    co_await std::move(interval);
    // Refreshed after both writes, so that the providers read the new address and interval
    // together. The copies and the hand-over card are included because they depend on the account.
    if (scope) {
        driveAccountHereProvider(*scope).refresh();
        settingsProvider(*scope).refresh();
        driveBackupsProvider(*scope).refresh();
        handoverCardProvider(*scope).refresh();
    }
    co_return account.email;
}

// Mirrors linkAndRemember: the account is released first, then the address is emptied and the
// interval set to off. The list of copies is not refreshed here, since the unlinked card does not
// show it and the next link reads it again.
QCoro::Task<void> unlinkAndForget(QPointer<AppScope> scope) {
    auto unlinking = unlinkGoogleAccount();
    co_await std::move(unlinking);
    if (!scope) co_return;
    auto email =
        writeSetting(scope->database(), QString::fromLatin1(SettingKey::driveEmail), QString());
    co_await std::move(email);
    auto interval = writeSetting(scope->database(), QString::fromLatin1(SettingKey::driveInterval),
                                 enumValueName(DriveInterval::off));
    co_await std::move(interval);
    if (scope) {
        driveAccountHereProvider(*scope).refresh();
        settingsProvider(*scope).refresh();
    }
}

// Makes a local backup, uploads that file, then stamps the time. The stamp comes last, so a failed
// upload throws past it and the card keeps the time of the last upload that succeeded.
QCoro::Task<void> backupAndUpload(QPointer<AppScope> scope, TransferProgress progress) {
    auto making = createBackup();
    const BackupFile made = co_await std::move(making);
    // The notice of this upload is not kept: the automatic upload keeps its own.
    auto uploading = uploadBackupToDrive(made.file, progress);
    co_await std::move(uploading);
    if (!scope) co_return;
    auto stamping =
        writeSetting(scope->database(), QString::fromLatin1(SettingKey::driveLastUpload),
                     localIsoText(Platform::clock().now()));
    co_await std::move(stamping);
    if (!scope) co_return;
    settingsProvider(*scope).refresh();
    driveBackupsProvider(*scope).refresh();
    // Raised by hand because the write action built by work has raisesDataRevision off.
    bumpDataRevision(*scope);
}

// Downloads the copy and checks what it holds; a copy of a newer program is refused.
QCoro::Task<BackupFile> downloadForRestore(DriveBackupFile copy, TransferProgress progress) {
    auto downloading = downloadDriveBackup(copy, backupFolder(), progress);
    const QString path = co_await std::move(downloading);
    // A copy without a modification time gets the current time, since a BackupFile needs one. The
    // size is taken from the file on disk, not from what Drive reported.
    const BackupFile backup{path, copy.modifiedTime.value_or(Platform::clock().now()),
                            QFileInfo(path).size()};
    auto previewing = readBackupPreview(backup);
    const BackupPreview preview = co_await std::move(previewing);
    // Throwing here makes the fetch end uncommitted, so restoreCopy stops before any live data is
    // replaced and releases the shared restore flag. The sentence reaches the user through the
    // action's describeError.
    if (preview.isNewerThanThisProgram())
        throw DriveError(
            QStringLiteral("النسخة دي من إصدار أحدث من التطبيق — حدّث بيلومار الأول وبعدين رجّعها."));
    co_return backup;
}

// Asks a yes-or-no question before a destructive step. The strings are taken by value because this
// is a coroutine and they must outlive the caller's temporaries; name is a plain pointer, so pass
// a string literal.
QCoro::Task<bool> askDanger(QWidget* context, QString title, QString text, QString no, QString yes,
                            const char* name) {
    // The caller may pass a QPointer that is already null; then there is nothing to show the
    // dialog on and the answer is no.
    QPointer<QWidget> guard(context);
    if (!guard) co_return false;
    auto* body = new DialogBody(title);
    body->setObjectName(QString::fromLatin1(name));
    body->setHeaderIcon(
        new IconLabel(Glyph::warning, IconSize::dangerMark, rgb(AppColor::errorRed)));
    body->addMessage(text);
    // The button handlers hold the body weakly, so a press that arrives after the dialog has been
    // destroyed does nothing.
    QPointer<DialogBody> self(body);
    body->addTextButton(no,
                        [self] {
                            if (self) popWithFalse(self);
                        })
        ->setObjectName(QStringLiteral("confirmNo"));
    QPushButton* confirm = body->addFilledButton(yes, [self] {
        if (self) popWithTrue(self);
    });
    confirm->setObjectName(QStringLiteral("confirmYes"));
    setButtonLook(confirm, ButtonVariant::danger());
    auto asking = showAppDialog<bool>(guard, body);
    const std::optional<bool> answer = co_await std::move(asking);
    // A dialog closed without a choice gives an empty answer, which counts as no. A yes also
    // counts only while the context still exists, so true means that the caller's widget was alive
    // at this moment.
    co_return answer.value_or(false) && guard;
}

QPushButton* sectionButton(const QString& text, const char* name, bool outlined, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    if (outlined) b->setProperty("variant", QStringLiteral("outlined"));
    b->setMinimumHeight(ControlHeight::large);
    return b;
}

}  // namespace

DriveSection::DriveSection(AppScope& scope, QWidget* parent) : ProviderView(parent), scope_(scope) {
    setObjectName(QStringLiteral("driveSection"));
    watch(&settingsProvider(scope));
    watch(&driveAccountHereProvider(scope));
    watch(&driveBackupsProvider(scope));
    watch(&recencyNoticeProvider(scope));
    // A restore begun elsewhere changes only which controls may be used, not what the card shows,
    // so this provider updates the buttons and does not go through watch like the others.
    connect(&restoreInProgressProvider(scope), &ProviderBase::changed, this,
            [this] { refreshButtons(); });
    // The copies read at an earlier opening may have changed since (another computer's upload
    // pruned them): they are read again for this one.
    if (driveBackupsProvider(scope).state().hasValue()) driveBackupsProvider(scope).refresh();
    rebuild();
}

// True while an action of this section runs, once a restore from here has gone past its download,
// or while the shared flag reports a restore begun anywhere. Nothing here sets committed_ back to
// false, so the controls stay off after that point.
bool DriveSection::isOccupied() const {
    return busy_ || committed_ || restoreInProgressProvider(scope_).get();
}

// Only the settings and the account decide whether the card can be drawn. The copies are left out
// on purpose of their own states: buildCopies shows their loading or failure inside the card, and
// an unreachable Drive does not hide the unlink button or the interval.
ViewState DriveSection::state() {
    return stateKeepingData(settingsProvider(scope_).state(),
                            driveAccountHereProvider(scope_).state());
}

void DriveSection::buildData(QVBoxLayout* column) {
    // Both this and the account value below are dereferenced without a test, so this method may
    // run only when the two providers in state hold a value.
    const AppSettings settings = *settingsProvider(scope_).state().valueOrNull();
    auto* body = new QWidget;
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(Space::m);
    auto* card = new SectionCard(
        SectionCard::Options{.title = QStringLiteral("جوجل درايف"), .icon = Glyph::cloudUpload},
        body, this);
    col->addWidget(
        makeLabel(QStringLiteral("النسخة بترتفع على حسابك إنت على جوجل، فحتى لو الجهاز ضاع أو باظ "
                                 "بياناتك تفضل موجودة."),
                  TextToken::settingsLine, rgb(AppColor::muted), body, {"driveExplanation"}));

    // Linked in the settings but with no account on this computer (the settings came with a
    // restore): as unlinked, since every Drive action would say so.
    if (!isDriveLinkedHere(settings, *driveAccountHereProvider(scope_).state().valueOrNull())) {
        buildLinkOffer(col, body);
    } else {
        buildAccount(col, body, settings);
        buildInterval(col, body, settings);
        buildUploadState(col, body, settings);
        buildActions(col, body);
        buildCopies(col, body);
    }
    column->addWidget(card);
    // Must come after the card is in place: it finds the controls by searching the children.
    // Without it, a rebuild in the middle of an upload would bring back enabled buttons.
    refreshButtons();
}

// Offers the link button only in a build where Drive is set up; otherwise a notice takes its place
// and no button exists, which is why refreshButtons tests for it.
void DriveSection::buildLinkOffer(QVBoxLayout* col, QWidget* body) {
    if (!isDriveSetUpInThisBuild()) {
        InfoBox* notSetUp = notice(driveNotSetUpSentence(), NoticeKind::info, body);
        notSetUp->setObjectName(QStringLiteral("driveNotSetUp"));
        col->addWidget(notSetUp);
        return;
    }
    QPushButton* link =
        sectionButton(QStringLiteral("اربط حساب جوجل"), "driveLinkButton", false, body);
    // A layout on the button itself lets the ring sit at its leading edge while the button still
    // draws its text. refreshButtons shows the ring and takes the icon away while busy.
    auto* linkLayout = new QHBoxLayout(link);
    linkLayout->setContentsMargins(Space::l, 0, Space::l, 0);
    QWidget* spinner = smallProgressRing(IconSize::l, rgb(AppColor::white), link);
    spinner->setObjectName(QStringLiteral("driveLinkSpinner"));
    linkLayout->addWidget(spinner, 0, Qt::AlignLeading | Qt::AlignVCenter);
    linkLayout->addStretch(1);
    connect(link, &QPushButton::clicked, this, [this] { this->link(); });
    col->addWidget(link);
}

void DriveSection::buildAccount(QVBoxLayout* col, QWidget* body, const AppSettings& settings) {
    auto* account = new QWidget(body);
    account->setObjectName(QStringLiteral("driveAccountBox"));
    setBoxLook(account, BoxLook{.fill = rgb(AppColor::paleGreen), .radius = Radius::l},
               LookReach::widgetOnly);
    auto* accountRow = new QHBoxLayout(account);
    accountRow->setContentsMargins(Space::m, Space::m, Space::m, Space::m);
    accountRow->setSpacing(Space::m);
    accountRow->addWidget(
        new IconLabel(Glyph::checkCircle, IconSize::xl, rgb(AppColor::successGreen)));
    auto* accountTexts = new QVBoxLayout;
    accountTexts->setSpacing(0);
    accountTexts->addWidget(makeLabel(QStringLiteral("مربوط بحساب"), TextToken::caption,
                                      rgb(AppColor::muted), account));
    auto* email = new ElidedLabel(settings.driveEmail, account);
    email->setObjectName(QStringLiteral("driveEmail"));
    styleText(email, TextToken::detailStrong, rgb(AppColor::darkNavy));
    accountTexts->addWidget(email);
    accountRow->addLayout(accountTexts, 1);
    col->addWidget(account);
    // Asked anew at each build, so the warning follows the current state of the stored account key
    // and not the state at the time of linking.
    if (driveAccountProtection() == DriveAccountProtection::unprotected) {
        InfoBox* unprotected = notice(unprotectedSecretSentence(QStringLiteral("مفتاح حساب جوجل")),
                                      NoticeKind::warning, body);
        unprotected->setObjectName(QStringLiteral("driveTokenUnprotected"));
        col->addWidget(unprotected);
    }
}

void DriveSection::buildInterval(QVBoxLayout* col, QWidget* body, const AppSettings& settings) {
    col->addWidget(makeLabel(QStringLiteral("يرفع كل قد إيه؟"), TextToken::formSection,
                             rgb(AppColor::darkNavy), body, {"driveIntervalTitle"}));
    auto* interval = new QComboBox(body);
    interval->setObjectName(QStringLiteral("driveIntervalChoice"));
    interval->setMinimumHeight(ControlHeight::large);
    // The label is what the user reads; the enum's name travels as item data, and is both what
    // gets stored and what findData matches below.
    for (DriveInterval value :
         {DriveInterval::off, DriveInterval::everyChange, DriveInterval::daily,
          DriveInterval::weekly, DriveInterval::monthly})
        interval->addItem(driveIntervalLabel(value), enumValueName(value));
    // Set before the signal is connected, and activated fires only for a choice by the user, so
    // building the card never writes the setting. If no item matched, findData would give -1 and
    // the box would show no selection.
    interval->setCurrentIndex(interval->findData(enumValueName(settings.driveInterval)));
    QPointer<DriveSection> self(this);
    AppScope* scope = &scope_;
    connect(interval, &QComboBox::activated, this, [self, scope, interval](int index) {
        if (!self) return;
        const QString name = interval->itemData(index).toString();
        // Picking the value already stored writes nothing. The provider is read at the moment of
        // the press because the settings reference belongs to buildData and is gone by then.
        if (name == enumValueName(settingsProvider(*scope).state().valueOrNull()->driveInterval))
            return;
        // Not awaited: the save goes on by itself. With daily stored and weekly picked, a refused
        // save schedules a rebuild and the box shows daily again.
        saveBackupChoice(*scope, self, QString::fromLatin1(SettingKey::driveInterval), name);
    });
    col->addWidget(interval);
}

// With the interval off, the notice says so and the time of the last upload is left out, even if a
// manual upload has just succeeded. Otherwise it shows that time, or that no upload has happened
// yet.
void DriveSection::buildUploadState(QVBoxLayout* col, QWidget* body, const AppSettings& settings) {
    InfoBox* state = nullptr;
    if (settings.driveInterval == DriveInterval::off) {
        state = notice(QStringLiteral("الرفع مقفول — الحساب مربوط بس مفيش حاجة بتترفع."),
                       NoticeKind::warning, body);
        state->setObjectName(QStringLiteral("driveUploadOff"));
    } else {
        const std::optional<QDateTime> last = driveLastUploadTime(settings);
        state = notice(last ? QStringLiteral("آخر رفع ناجح: ") + formatDateArabic(*last)
                            : QStringLiteral("لسه مترفعتش نسخة — أول رفع هيحصل قريب."),
                       NoticeKind::info, body);
        state->setObjectName(QStringLiteral("driveUploadStatus"));
    }
    col->addWidget(state);
    // A null pointer means the provider has no value yet, and an empty text means there is nothing
    // to warn about; both leave the box out.
    if (const QString* recency = recencyNoticeProvider(scope_).currentValue();
        recency && !recency->isEmpty()) {
        InfoBox* box = notice(*recency, NoticeKind::warning, body);
        box->setObjectName(QStringLiteral("driveRecencyNotice"));
        col->addWidget(box);
    }
}

void DriveSection::buildActions(QVBoxLayout* col, QWidget* body) {
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(Space::s);
    QPushButton* upload =
        sectionButton(QStringLiteral("ارفع دلوقتي"), "driveUploadButton", false, body);
    upload->setIcon(glyphIcon(Glyph::cloudUpload, IconSize::l, rgb(AppColor::white)));
    connect(upload, &QPushButton::clicked, this, [this] { uploadNow(); });
    QPushButton* unlinkButton =
        sectionButton(QStringLiteral("افصل الحساب"), "driveUnlinkButton", true, body);
    connect(unlinkButton, &QPushButton::clicked, this, [this] { unlink(); });
    buttons->addWidget(upload, 1);
    buttons->addWidget(unlinkButton, 1);
    col->addLayout(buttons);

    // How far an upload or a download has come, while one runs.
    auto* transfer = new QProgressBar(body);
    transfer->setObjectName(QStringLiteral("driveTransferProgress"));
    transfer->setTextVisible(false);
    transfer->setFixedHeight(Size::progressBar);
    // A range of 0 to 0 makes Qt draw a moving bar without a percentage, which suits the time
    // before a total size is known.
    transfer->setRange(0, 0);
    col->addWidget(transfer);
}

// The title and refresh button are added before the list's state is looked at, so the user can try
// again after an error.
void DriveSection::buildCopies(QVBoxLayout* col, QWidget* parent) {
    auto* header = new QHBoxLayout;
    header->addWidget(makeLabel(QStringLiteral("النسخ اللي على درايف"), TextToken::formSection,
                                rgb(AppColor::darkNavy), parent, {"driveCopiesTitle"}),
                      1);
    auto* refresh = new QToolButton(parent);
    refresh->setObjectName(QStringLiteral("driveCopiesRefresh"));
    refresh->setToolTip(QStringLiteral("حدّث"));
    refresh->setIcon(glyphIcon(Glyph::refresh, IconSize::l, rgb(AppColor::darkNavy)));
    refresh->setAutoRaise(true);
    AppScope* scope = &scope_;
    connect(refresh, &QToolButton::clicked, this,
            [scope] { driveBackupsProvider(*scope).refresh(); });
    header->addWidget(refresh);
    col->addLayout(header);

    // The states are tested in turn: error, still loading, empty, rows. An earlier one returns, so
    // the later dereferences of valueOrNull always have a list.
    const AsyncValue<std::vector<DriveBackupFile>>& copies = driveBackupsProvider(scope_).state();
    if (copies.hasError()) {
        InfoBox* box = errorInfoBox(friendlyError(copies.error()), parent);
        box->setObjectName(QStringLiteral("driveCopiesError"));
        col->addWidget(box);
        return;
    }
    if (!copies.hasValue()) {
        QWidget* spinner = makeSpinner(parent);
        spinner->setObjectName(QStringLiteral("driveCopiesLoading"));
        col->addWidget(spinner, 0, Qt::AlignCenter);
        return;
    }
    if (copies.valueOrNull()->empty()) {
        InfoBox* empty =
            notice(QStringLiteral("مفيش نسخ على درايف لحد دلوقتي."), NoticeKind::info, parent);
        empty->setObjectName(QStringLiteral("driveCopiesEmpty"));
        col->addWidget(empty);
        return;
    }
    for (const DriveBackupFile& copy : *copies.valueOrNull()) col->addWidget(copyRow(copy, parent));
}

QWidget* DriveSection::copyRow(const DriveBackupFile& copy, QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("driveCopyRow"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, Space::xs, 0, Space::xs);
    line->setSpacing(Space::m);
    line->addWidget(new IconLabel(Glyph::backup, IconSize::l, rgb(AppColor::darkNavy)));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* title = new ElidedLabel(driveCopyTitle(copy.name), row);
    title->setObjectName(QStringLiteral("driveCopyTitle"));
    styleText(title, TextToken::rowTitle, rgb(AppColor::darkNavy));
    texts->addWidget(title);
    texts->addWidget(makeLabel(driveCopySubtitle(copy.modifiedTime, copy.sizeBytes),
                               TextToken::caption, rgb(AppColor::muted), row,
                               {"driveCopySubtitle", true}));
    line->addLayout(texts, 1);
    QPushButton* restore = sectionButton(QStringLiteral("استرجع"), "driveCopyRestore", true, row);
    // Lowers the height sectionButton has set, so that the rows stay compact.
    restore->setMinimumHeight(ControlHeight::chip);
    QPointer<DriveSection> self(this);
    // The copy is captured by value: the parameter refers into the provider's list, which a
    // refresh may replace while the row is still on screen.
    connect(restore, &QPushButton::clicked, this, [self, copy] {
        if (self) self->restoreCopy(copy);
    });
    line->addWidget(restore);
    return row;
}

// Shared start of the section's four actions. The action gets the address of busy_, and the
// callback ignores its argument because refreshButtons reads busy_ itself; the flag must therefore
// be changed before the callback is called.
WriteAction DriveSection::work(const QString& errorPrefix) {
    QPointer<DriveSection> self(this);
    return driveWriteAction(
        scope_, this, &busy_,
        [self](bool) {
            if (self) self->refreshButtons();
        },
        errorPrefix);
}

// Call it just before an action starts: it first puts the bar back to the moving form, so the end
// position of an earlier transfer does not show. The function it returns may outlive the section.
TransferProgress DriveSection::transferReporter() {
    if (auto* bar = findChild<QProgressBar*>(QStringLiteral("driveTransferProgress")))
        bar->setRange(0, 0);
    QPointer<DriveSection> self(this);
    return [self](std::int64_t done, std::int64_t total) {
        // Without a known total there is no fraction to show and a division by zero would
        // threaten, so the bar keeps moving.
        if (!self || total <= 0) return;
        // Looked up at each report and not kept, because a rebuild during the transfer replaces
        // the bar.
        if (auto* bar = self->findChild<QProgressBar*>(QStringLiteral("driveTransferProgress"))) {
            bar->setRange(0, 1000);
            // Scaled to thousandths so that 64-bit byte counts fit the bar's int range: 3,000,000
            // of 12,000,000 bytes gives 3,000,000 * 1000 / 12,000,000 = 250, a quarter of the bar.
            bar->setValue(int(done * 1000 / total));
        }
    };
}

// Brings the controls in line with the flags. It can be called at any time, since a control
// missing from the current form of the card is skipped. Enabling follows isOccupied, while the bar
// and the ring follow busy_ alone: a restore begun elsewhere turns the controls off without
// showing progress here.
void DriveSection::refreshButtons() {
    const bool occupied = isOccupied();
    if (auto* bar = findChild<QProgressBar*>(QStringLiteral("driveTransferProgress")))
        bar->setVisible(busy_);
    // QAbstractButton covers the push buttons and the refresh tool button alike, including the
    // restore button in the rows of copies.
    for (QAbstractButton* b : findChildren<QAbstractButton*>())
        setEnabledKeepingFocus(b, !occupied);
    for (QComboBox* c : findChildren<QComboBox*>()) c->setEnabled(!occupied);
    if (QPushButton* link = findChild<QPushButton*>(QStringLiteral("driveLinkButton"))) {
        if (QWidget* spinner = link->findChild<QWidget*>(QStringLiteral("driveLinkSpinner")))
            spinner->setVisible(busy_);
        link->setIcon(busy_ ? QIcon() : glyphIcon(Glyph::link, IconSize::l, rgb(AppColor::white)));
    }
}

QCoro::Task<void> DriveSection::link() {
    if (isOccupied()) co_return;
    QPointer<DriveSection> self(this);
    // The empty prefix is never shown, because describeError is replaced on the next line with the
    // sentences for a failed link.
    WriteAction action = work(QString());
    action.describeError = linkFailureText;
    QPointer<AppScope> scope(&scope_);
    auto writing = runWriteAction(std::move(action), [scope] { return linkAndRemember(scope); });
    const auto outcome = co_await std::move(writing);
    // The value is the address linkAndRemember returned. The section is tested first, as the snack
    // bar needs a living widget.
    if (self && outcome.committedHere())
        showSuccessSnack(this, QStringLiteral("اتربط بحساب ") + *outcome.value);
}

QCoro::Task<void> DriveSection::unlink() {
    if (isOccupied()) co_return;
    QPointer<DriveSection> self(this);
    WriteAction action = work(QString());
    // The question belongs to the action, so a no ends it without unlinking. The lambda is not a
    // coroutine itself: it hands on askDanger's task, which owns its own copies of the texts.
    action.confirm = [self]() -> QCoro::Task<bool> {
        return askDanger(self, QStringLiteral("تفصل الحساب؟"),
                         QStringLiteral("الرفع هيقف، والنسخ اللي على درايف هتفضل موجودة زي ما هي."),
                         QStringLiteral("لأ"), QStringLiteral("افصل"), "driveUnlinkDialog");
    };
    QPointer<AppScope> scope(&scope_);
    auto writing = runWriteAction(std::move(action), [scope] { return unlinkAndForget(scope); });
    co_await std::move(writing);
}

QCoro::Task<void> DriveSection::uploadNow() {
    if (isOccupied()) co_return;
    WriteAction action = work(QStringLiteral("مقدرناش نرفع: "));
    action.successText = QStringLiteral("النسخة اترفعت على درايف");
    QPointer<AppScope> scope(&scope_);
    // Only the upload reports progress, so the bar keeps moving without a percentage while the
    // local backup is being made.
    const TransferProgress progress = transferReporter();
    auto writing = runWriteAction(std::move(action),
                                  [scope, progress] { return backupAndUpload(scope, progress); });
    co_await std::move(writing);
}

// Runs in three stages: the question, the download with its check, and the restore itself. The
// live data stays untouched through the first two, so a failure there can simply hand the screen
// back.
QCoro::Task<void> DriveSection::restoreCopy(DriveBackupFile copy) {
    if (isOccupied()) co_return;
    QPointer<DriveSection> self(this);
    const QString text = QStringLiteral(
                             "كل البيانات الموجودة دلوقتي هتتشال ومكانها بيانات النسخة اللي على "
                             "درايف.\n\nهناخد نسخة أمان من اللي موجود قبل ما نبدأ، فلو غلطت تقدر "
                             "ترجّعها.\n\n") +
                         copy.name;
    auto asking = askDanger(this, QStringLiteral("ترجّع النسخة دي؟"), text, QStringLiteral("لأ"),
                            QStringLiteral("أيوة رجّعها"), "driveRestoreDialog");
    // While the dialog was open the section may have been destroyed, or another action or restore
    // may have begun, so the test made at the start is repeated.
    if (!co_await std::move(asking) || !self || isOccupied()) co_return;

    // The download and its check, with the section busy and the screen blocked.
    WriteAction fetch = work(QStringLiteral("الاستعادة فشلت: "));
    QPointer<AppScope> scope(&scope_);
    // Set only after the last isOccupied test, which reads this same flag and would otherwise stop
    // this restore. Through the connection in the constructor it turns the controls off at once.
    restoreInProgressProvider(scope_).set(true);
    const TransferProgress progress = transferReporter();
    auto fetching = runWriteAction(std::move(fetch),
                                   [copy, progress] { return downloadForRestore(copy, progress); });
    const auto fetched = co_await std::move(fetching);
    // Covers a refused right, a failed download and a copy from a newer program. The flag is
    // released through the scope pointer because the section may already be gone, and leaving it
    // set would keep restores blocked.
    if (!fetched.committed()) {
        if (scope) restoreInProgressProvider(*scope).set(false);
        co_return;
    }
    // Committed from here: the database closes and the program ends from the restart dialog.
    if (self) {
        // busy_ belongs to the fetch action, which has ended, so committed_ keeps the controls off
        // from here on. The shared flag is likewise left set after a successful fetch.
        committed_ = true;
        refreshButtons();
    }
    // Goes on even if the section was destroyed during the download: the file is complete and the
    // call needs only the scope pointer and the fetched backup.
    auto restoring = restoreAndAskRestart(
        scope, *fetched.value, {},
        QStringLiteral("البيانات نزلت من درايف ورجعت. اضغط عشان يقفل البرنامج، وافتحه تاني."));
    co_await std::move(restoring);
}
