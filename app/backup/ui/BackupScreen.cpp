/*
 * Puts the backup screen together and runs its work: taking, sharing, importing and restoring a
 * backup. The buttons start coroutines that wait on one another: importBackupFile() and
 * restoreFromList() both lead through previewThenRestore() to restoreNow(), while
 * takeBackupAndShare() goes from takeBackup() to shareBackup(). Two marks decide which controls
 * can be used, busy_ for this screen's work and the scope's restore mark, and refreshBusy()
 * applies both. The screen may be gone after a wait, so a coroutine tests its QPointer before
 * touching a member again. Raising the data revision makes the lists read the folder again.
 */
#include "backup/ui/BackupScreen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "backup/BackupProviders.h"
#include "backup/BackupScreenTexts.h"
#include "backup/CreateBackup.h"
#include "backup/HandoverTexts.h"
#include "backup/ui/BackupCards.h"
#include "backup/ui/BackupWrites.h"
#include "backup/ui/DriveSection.h"
#include "backup/ui/HandoverCard.h"
#include "backup/ui/RestartDialog.h"
#include "kit/DarkPage.h"
#include "kit/GradientAppBar.h"
#include "kit/Icons.h"
#include "kit/LongList.h"
#include "kit/OutputAction.h"
#include "kit/SharedControls.h"
#include "kit/SharedViews.h"
#include "kit/SnackBar.h"
#include "kit/TextLabel.h"
#include "kit/Theme.h"
#include "kit/WidgetLooks.h"
#include "kit/WriteAction.h"
#include "platform/Platform.h"
#include "security/CurrentUser.h"
#include "shell/AppScope.h"
#include "shell/BusyCounter.h"

namespace {

// The WhatsApp mark in its green, as a button's icon.
QIcon whatsAppIcon(int side) {
    // Drawn at twice the size to stay sharp on dense displays: a side of 24 makes a 48 pixel
    // pixmap. With the ratio set before the painter opens, the drawing below still counts in 24
    // units.
    QPixmap pixmap(2 * side, 2 * side);
    pixmap.setDevicePixelRatio(2.0);
    // A new pixmap starts with undefined pixels, so it is cleared before the mark is drawn.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    BrandLogoPainter{rgb(AppColor::whatsAppGreen)}.paint(painter, QRectF(0, 0, side, side));
    return QIcon(pixmap);
}

QPushButton* actionButton(const QString& text, const char* name, const char* variant,
                          QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    // A null variant leaves the property unset, as for the main button.
    if (variant) b->setProperty("variant", QString::fromLatin1(variant));
    b->setMinimumHeight(ControlHeight::large);
    return b;
}

// The backup, and then the data revision raised so that the lists read the folder again.
QCoro::Task<BackupFile> createAndAnnounce(QPointer<AppScope> scope,
                                          BackupProgressCallback progress) {
    auto making = createBackup(BackupOptions{}, progress);
    BackupFile made = co_await std::move(making);
    // Raised here and not by the screen, so the lists are refreshed even when the user left the
    // screen while the backup was made. An exception from createBackup() skips it.
    if (scope) bumpDataRevision(*scope);
    co_return made;
}

}  // namespace

BackupScreen::BackupScreen(AppScope& scope, QWidget* parent) : QWidget(parent), scope_(scope) {
    setObjectName(QStringLiteral("backupScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    appBar_ = buildGradientAppBar(QStringLiteral("النسخة الاحتياطية"));
    outer->addWidget(appBar_);
    // The panel stands between the app bar and the scroll area, so it stays in view however far
    // the page is scrolled.
    outer->addWidget(buildProgressPanel());

    const ScrollingColumn page = buildScrollingColumn(Space::m, Size::columnMaxWidth, this);
    page.scroll->setObjectName(QStringLiteral("backupScroll"));
    outer->addWidget(page.scroll, 1);
    QVBoxLayout* c = page.column;
    c->addWidget(new BackupStatusBanner(scope));
    c->addWidget(buildCards());
    buildButtons(c);
    c->addSpacing(Space::s);
    QPointer<BackupScreen> self(this);
    saved_ = new SavedBackupsView(
        scope,
        [self](const BackupFile& b) {
            if (self) self->shareBackup(b);
        },
        [self](const BackupFile& b) {
            if (self) self->restoreFromList(b);
        });
    c->addWidget(saved_);
    c->addStretch(1);

    // The restore mark belongs to the scope and not to this screen, so the controls have to follow
    // its changes as well as those of busy_.
    connect(&restoreInProgressProvider(scope), &ProviderBase::changed, this,
            [this] { refreshBusy(); });
    // Has to come after the building above: it touches the buttons, the spinner, the cards, the
    // saved list and the app bar, and none of them is tested for null.
    refreshBusy();
}

QWidget* BackupScreen::buildProgressPanel() {
    progressPanel_ = new QWidget(this);
    progressPanel_->setObjectName(QStringLiteral("backupProgress"));
    setBoxLook(progressPanel_, BoxLook{.fill = rgb(AppColor::white)}, LookReach::widgetOnly);
    auto* progressColumn = new QVBoxLayout(progressPanel_);
    progressColumn->setContentsMargins(Space::l, Space::m, Space::l, Space::m);
    progressColumn->setSpacing(Space::s);
    progressText_ = makeLabel(QString(), TextToken::detailStrong, rgb(AppColor::darkNavy),
                              progressPanel_, {"backupProgressText"});
    progressColumn->addWidget(progressText_);
    progressBar_ = new QProgressBar(progressPanel_);
    progressBar_->setObjectName(QStringLiteral("backupProgressBar"));
    progressBar_->setTextVisible(false);
    progressBar_->setFixedHeight(Size::progressBar);
    progressColumn->addWidget(progressBar_);
    progressPanel_->hide();
    return progressPanel_;
}

QWidget* BackupScreen::buildCards() {
    // The cards share one parent widget, so refreshBusy() can switch them all off with a single
    // call.
    cards_ = new QWidget;
    auto* cards = new QVBoxLayout(cards_);
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(Space::m);
    cards->addWidget(new AutoBackupCard(scope_));
    cards->addWidget(new DriveSection(scope_));
    cards->addWidget(new HandoverCard(scope_));
    QPointer<BackupScreen> self(this);
    cards->addWidget(new BackupLocationCard(scope_, [self] {
        if (self) self->copyBackupFolderPath();
    }));
    return cards_;
}

void BackupScreen::buildButtons(QVBoxLayout* column) {
    takeButton_ = actionButton(QStringLiteral("خد نسخة دلوقتي"), "takeBackupButton", nullptr, this);
    takeButton_->setIcon(glyphIcon(Glyph::backup, IconSize::l, rgb(AppColor::white)));
    // A layout inside the button places the ring at its start edge. The button goes on drawing its
    // own text and icon, which is why refreshBusy() takes the icon away while the ring shows.
    auto* takeLayout = new QHBoxLayout(takeButton_);
    takeLayout->setContentsMargins(Space::l, 0, Space::l, 0);
    takeSpinner_ = smallProgressRing(IconSize::xl, rgb(AppColor::white), takeButton_);
    takeSpinner_->setObjectName(QStringLiteral("takeBackupSpinner"));
    takeLayout->addWidget(takeSpinner_, 0, Qt::AlignLeading | Qt::AlignVCenter);
    takeLayout->addStretch(1);
    takeSpinner_->hide();
    // The returned task is dropped: a QCoro coroutine starts running when it is called and carries
    // on to its end without an owner.
    connect(takeButton_, &QPushButton::clicked, this, [this] { takeBackupNow(); });
    column->addWidget(takeButton_);

    shareButton_ = actionButton(QStringLiteral("خد نسخة وابعتها على واتساب"), "takeAndShareButton",
                                "outlined", this);
    shareButton_->setIcon(whatsAppIcon(IconSize::l));
    connect(shareButton_, &QPushButton::clicked, this, [this] { takeBackupAndShare(); });
    column->addWidget(shareButton_);

    importButton_ =
        actionButton(QStringLiteral("استورد نسخة من ملف"), "importBackupButton", "outlined", this);
    importButton_->setIcon(glyphIcon(Glyph::folderOpen, IconSize::l, rgb(AppColor::nearBlackNavy)));
    connect(importButton_, &QPushButton::clicked, this, [this] { importBackupFile(); });
    column->addWidget(importButton_);
}

// Busy means work of this screen or a restore marked in the scope, whoever began it. The methods
// that start work test this and not busy_ alone.
bool BackupScreen::isBusy() const {
    return busy_ || restoreInProgressProvider(scope_).get();
}

// Serves the reading of a preview, which is not a write action; the write actions get busy_ by
// address from work().
void BackupScreen::setBusy(bool busy) {
    busy_ = busy;
    refreshBusy();
}

void BackupScreen::refreshBusy() {
    const bool busy = isBusy();
    for (QPushButton* b : {takeButton_, shareButton_, importButton_})
        setEnabledKeepingFocus(b, !busy);
    // The ring follows busy_ alone. During a restore marked only in the scope the buttons are off,
    // but the take button keeps its icon and shows no ring.
    takeSpinner_->setVisible(busy_);
    takeButton_->setIcon(busy_ ? QIcon()
                               : glyphIcon(Glyph::backup, IconSize::l, rgb(AppColor::white)));
    saved_->setActionsEnabled(!busy);
    // Once a restore has begun the cards' controls are off too, and there is no way back out
    // of the screen.
    const bool restoring = restoreInProgressProvider(scope_).get();
    // This depends on the restore mark and not on busy, so the cards stay usable while a backup is
    // merely being made.
    cards_->setEnabled(!restoring);
    if (QToolButton* back = appBar_->backButton()) back->setEnabled(!restoring);
}

void BackupScreen::showProgress(const BackupProgress& progress) {
    // A step reported after the work ended (the reports come through the event loop) is late.
    if (!progressWanted_ || progress.stage == BackupProgress::Stage::done) return;
    progressText_->setText(backupProgressText(progress.stage));
    // With a known total the bar runs in thousandths, cut down to a whole number: a fraction of
    // 0.25 gives 250. Without a total both ends of the range are 0, which Qt shows as a moving
    // busy bar.
    if (progress.total > 0) {
        progressBar_->setRange(0, 1000);
        progressBar_->setValue(int(progress.fraction() * 1000));
    } else {
        progressBar_->setRange(0, 0);
    }
    progressPanel_->show();
}

void BackupScreen::hideProgress() {
    progressWanted_ = false;
    progressPanel_->hide();
}

BackupProgressCallback BackupScreen::progressReporter() {
    // Has to be set before the work starts, since showProgress() drops reports while it is false;
    // hideProgress() clears it again.
    progressWanted_ = true;
    QPointer<BackupScreen> self(this);
    return [self](const BackupProgress& progress) {
        if (self) self->showProgress(progress);
    };
}

// The common base of this screen's write actions, to which each caller adds its own error prefix,
// confirmation or commit mark. The callback ignores its argument because refreshBusy() reads busy_
// and the restore mark itself.
WriteAction BackupScreen::work() {
    QPointer<BackupScreen> self(this);
    return backupScreenWriteAction(scope_, this, &busy_, [self](bool) {
        if (self) self->refreshBusy();
    });
}

// Makes a backup with progress on show and gives back its file. No value means that the screen is
// gone or that the write did not commit here, so callers must not announce or share anything then.
QCoro::Task<std::optional<BackupFile>> BackupScreen::takeBackup() {
    QPointer<BackupScreen> self(this);
    WriteAction action = work();
    action.errorPrefix = QStringLiteral("مقدرناش ناخد نسخة: ");
    // The work gets its own guarded pointer to the scope, because the scope_ member cannot be
    // reached once the screen is destroyed.
    QPointer<AppScope> scope(&scope_);
    BackupProgressCallback progress = progressReporter();
    auto writing = runWriteAction(std::move(action),
                                  [scope, progress] { return createAndAnnounce(scope, progress); });
    const auto outcome = co_await std::move(writing);
    if (!self) co_return std::nullopt;
    hideProgress();
    // The value is dereferenced below only after this test.
    if (!outcome.committedHere()) co_return std::nullopt;
    co_return *outcome.value;
}

QCoro::Task<void> BackupScreen::takeBackupNow() {
    if (isBusy()) co_return;
    QPointer<BackupScreen> self(this);
    auto taking = takeBackup();
    const std::optional<BackupFile> made = co_await std::move(taking);
    if (self && made) showSuccessSnack(this, backupTakenText(*made));
}

QCoro::Task<void> BackupScreen::takeBackupAndShare() {
    if (isBusy()) co_return;
    QPointer<BackupScreen> self(this);
    auto taking = takeBackup();
    const std::optional<BackupFile> made = co_await std::move(taking);
    // Sharing needs a finished file, so a backup that was not made ends the action here.
    if (!self || !made) co_return;
    auto sharing = shareBackup(*made);
    co_await std::move(sharing);
}

// Hands an existing backup to the platform's share sheet. It runs as an output action and not as a
// write, bound to the right to manage backups, and raises no data revision since the folder does
// not change. The parameter is a copy because the row it came from may be replaced during the
// wait.
QCoro::Task<void> BackupScreen::shareBackup(BackupFile backup) {
    OutputAction action;
    action.scope = &scope_;
    action.view = this;
    action.rights = {{Permission::manageBackup, backupRightRefusal()}};
    action.holdBusyCounter = true;
    action.errorPrefix = QStringLiteral("مقدرناش نشارك النسخة: ");
    action.describeError = backupErrorText;
    // The closing co_return is what makes this lambda a coroutine with a task to return; the share
    // call itself is not waited for.
    auto sharing = runOutputAction(std::move(action), [backup]() -> QCoro::Task<void> {
        Platform::shareSheet().shareFile(backup.file, shareBackupText(backup),
                                         shareBackupSubject());
        co_return;
    });
    co_await std::move(sharing);
}

void BackupScreen::copyBackupFolderPath() {
    const QString* path = backupFolderPathProvider(scope_).currentValue();
    // Without a path read so far there is nothing to copy, and no success message may appear.
    if (!path) return;
    Platform::clipboard().setText(*path);
    showSuccessSnack(this, QStringLiteral("المسار اتنسخ"));
}

QCoro::Task<void> BackupScreen::importBackupFile() {
    if (isBusy()) co_return;
    QPointer<BackupScreen> self(this);
    auto picking = pickBackupFileToOpen();
    const PickedBackupFile picked = co_await std::move(picking);
    if (!self) co_return;
    if (picked.refusal) {
        showErrorSnack(this, *picked.refusal);
        co_return;
    }
    const std::optional<QString>& chosen = picked.path;
    // A closed picker gives neither a path nor a refusal and ends quietly here. Busy is tested a
    // second time because other work or a restore may have begun while the picker was open.
    if (!chosen || isBusy()) co_return;
    WriteAction action = work();
    action.errorPrefix = QStringLiteral("مقدرناش نقرا الملف: ");
    QPointer<AppScope> scope(&scope_);
    const QString path = *chosen;
    auto writing = runWriteAction(
        std::move(action), [path] { return importChosenBackup(path, ImportNaming::keepExisting); });
    const auto outcome = co_await std::move(writing);
    if (!self || !outcome.committedHere()) {
        // A copy made while the screen went is listed as it is, unchecked as any other file.
        if (outcome.committed() && scope) bumpDataRevision(*scope);
        co_return;
    }
    // The data revision has not been raised on this way yet; previewThenRestore() does it once the
    // copy has been looked at. That method returns at once when the screen is busy, so the mark of
    // the import must be off by now.
    auto restoring = previewThenRestore(*outcome.value, CopyOrigin::imported);
    co_await std::move(restoring);
}

QCoro::Task<void> BackupScreen::restoreFromList(BackupFile backup) {
    return previewThenRestore(std::move(backup), CopyOrigin::listed);
}

QCoro::Task<void> BackupScreen::previewThenRestore(BackupFile backup, CopyOrigin origin) {
    if (isBusy()) co_return;
    QPointer<BackupScreen> self(this);
    QPointer<AppScope> scope(&scope_);
    // Set before the first wait, so that a second click cannot start another preview or a backup
    // during the reading.
    setBusy(true);
    std::optional<BackupPreview> preview;
    // The error is kept and shown later, because the steps right after the catch must run for a
    // failed preview as well as for a good one.
    std::exception_ptr failure;
    try {
        // A copy just imported is listed only once its preview was read; a refused one is gone.
        auto reading = origin == CopyOrigin::imported ? previewImportedCopy(backup)
                                                      : readBackupPreview(backup);
        preview = co_await std::move(reading);
    } catch (...) {
        failure = std::current_exception();
    }
    // Done before the test of self, and on failure too: the folder has changed even if the user
    // left the screen or the copy was refused and removed.
    if (origin == CopyOrigin::imported && scope) bumpDataRevision(*scope);
    if (!self) co_return;
    setBusy(false);
    if (failure) {
        showErrorSnack(this, backupErrorText(failure));
        co_return;
    }
    // The preview may be dereferenced only after the failure test above, as it is empty when the
    // reading threw. An imported copy that is too new is refused here, but this branch does not
    // delete it.
    if (preview->isNewerThanThisProgram()) {
        showErrorSnack(this, newerBackupRefusal());
        co_return;
    }
    auto restoring = restoreNow(backup, *preview);
    co_await std::move(restoring);
}

QCoro::Task<void> BackupScreen::restoreNow(BackupFile backup, BackupPreview preview) {
    QPointer<BackupScreen> self(this);
    WriteAction action = work();
    // The question is asked from within the write action. If the screen is gone by then, self is
    // null and confirmRestore() answers no without opening a dialog.
    action.confirm = [self, backup, preview]() -> QCoro::Task<bool> {
        return confirmRestore(self, backup, preview);
    };
    // The busy mark stays once the restore has begun: the program ends from its dialog.
    action.committed = &restoreCommitted_;
    // The restore can outlast the screen, so it holds the scope and the progress callback, both
    // guarded, and not the screen itself.
    QPointer<AppScope> scope(&scope_);
    BackupProgressCallback progress = progressReporter();
    auto writing = runWriteAction(std::move(action), [scope, backup, progress] {
        return restoreAndAskRestart(scope, backup, progress, std::nullopt);
    });
    // The outcome is not read: unlike takeBackupNow(), nothing is announced here after the
    // restore.
    co_await std::move(writing);
}
