/*
 * Leads the user from choosing a backup to previewing it and then restoring it. Three members
 * decide what buildData shows: working_ the progress view, else candidate_ the preview, else the
 * chooser. The local, Drive and file choices all end in previewCandidate, which sets candidate_,
 * and restoreFromPreview acts on that alone. The coroutines refuse to start while working_ is set,
 * and after a wait they test a weak pointer to the screen before touching its members.
 */
#include "backup/ui/RestoreSourceScreen.h"

#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "backup/BackupProviders.h"
#include "backup/BackupScreenTexts.h"
#include "backup/DriveBackups.h"
#include "backup/DriveError.h"
#include "backup/GoogleSignIn.h"
#include "backup/ui/BackupWrites.h"
#include "backup/ui/RestartDialog.h"
#include "kit/DarkPage.h"
#include "kit/Icons.h"
#include "kit/Navigator.h"
#include "kit/SharedControls.h"
#include "kit/SharedViews.h"
#include "kit/SnackBar.h"
#include "kit/TextLabel.h"
#include "kit/Theme.h"
#include "kit/WidgetLooks.h"
#include "kit/WriteAction.h"
#include "platform/Platform.h"
#include "shell/AppScope.h"

namespace {

// Made without a parent; the layout it is added to gives it one.
QPushButton* darkBackButton(const QString& text, const char* name) {
    auto* back = new QPushButton(text);
    back->setObjectName(QString::fromLatin1(name));
    back->setProperty("variant", QStringLiteral("text"));
    back->setIcon(glyphIcon(Heading::backArrow, IconSize::l, withOpacity(AppColor::white, 0.7)));
    setButtonLook(back, ButtonVariant::inkOnly(withOpacity(AppColor::white, 0.7)));
    return back;
}

}  // namespace

RestoreSourceScreen::RestoreSourceScreen(AppScope& scope, QWidget* parent)
    : ProviderView(parent), scope_(scope) {
    setObjectName(QStringLiteral("restoreScreen"));
    watch(&newestLocalBackupProvider(scope));
    // Called from this constructor because the overrides of this class cannot be reached while the
    // base is being constructed.
    rebuild();
}

void RestoreSourceScreen::buildData(QVBoxLayout* column) {
    auto* page = new DarkPage(Size::darkColumn, this);
    // Work comes first even with a candidate set. The candidate is kept during a restore, so if
    // the work ends without committing, the preview comes back instead of the chooser.
    if (working_)
        buildWorking(page->column());
    else if (candidate_)
        buildPreview(page->column(), *candidate_);
    else
        buildChooser(page->column());
    column->addWidget(page);
}

void RestoreSourceScreen::buildWorking(QVBoxLayout* c) {
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("restoreWorking"));
    auto* v = new QVBoxLayout(holder);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(Space::l);
    v->addWidget(smallProgressRing(IconSize::promptMark, rgb(AppColor::white), holder), 0,
                 Qt::AlignHCenter);
    v->addWidget(
        darkPageText(message_, TextToken::darkLead, rgb(AppColor::white), "restoreWorkingMessage"));
    // An empty line gets no label, which is the case before any progress has arrived and for a
    // transfer of unknown size.
    if (!progressLine_.isEmpty())
        v->addWidget(darkPageText(progressLine_, TextToken::darkNote,
                                  withOpacity(AppColor::white, 0.6), "restoreProgressText"));
    c->addWidget(holder);
}

void RestoreSourceScreen::buildChooser(QVBoxLayout* c) {
    QPushButton* back = darkBackButton(QStringLiteral("رجوع"), "restoreBackButton");
    connect(back, &QPushButton::clicked, this, [this] {
        // The screen may stand outside a navigator, and then the button does nothing.
        if (Navigator* nav = Navigator::of(this)) nav->pop();
    });
    c->addWidget(back, 0, Qt::AlignLeading);
    c->addSpacing(Space::m);
    c->addWidget(new IconLabel(Glyph::settingsBackupRestore, IconSize::noticeMark,
                               rgb(AppColor::tourAccent)),
                 0, Qt::AlignHCenter);
    c->addSpacing(Space::l);
    c->addWidget(darkPageText(QStringLiteral("نجيب نسختك منين؟"), TextToken::darkTitle,
                              rgb(AppColor::white), "restoreChooserTitle"));
    c->addSpacing(Space::mNudge);
    c->addWidget(darkPageText(
        QStringLiteral("هنعرضلك اللي جوه النسخة الأول — مفيش حاجة بتتغير غير لما تتأكد إنها نسختك "
                       "وتدوس بإيدك."),
        TextToken::darkBody, withOpacity(AppColor::white, 0.72)));
    c->addSpacing(Space::xxl);
    QPointer<RestoreSourceScreen> self(this);
    // Two levels are tested: the pointer is null while the provider has no value, and the optional
    // is empty when this computer has no backup. The card is left out in both cases.
    if (const std::optional<BackupFile>* newest = newestLocalBackupProvider(scope_).currentValue();
        newest && *newest) {
        // Copied into the card's action, so a later change of the provider cannot alter which
        // backup the press opens.
        const BackupFile b = **newest;
        auto* local = new DarkOptionCard(
            Glyph::backup, QStringLiteral("آخر نسخة على الجهاز ده"),
            newestLocalOptionSubtitle(b, Platform::clock().now()),
            [self, b] {
                if (self) self->showBackupPreview(b);
            },
            DarkOptionCard::Variant::restoreSource);
        local->setObjectName(QStringLiteral("newestLocalOption"));
        c->addWidget(local);
        c->addSpacing(Space::m);
    }
    auto* drive = new DarkOptionCard(
        Glyph::cloudDownload, QStringLiteral("من جوجل درايف"),
        QStringLiteral("سجّل دخولك بحساب جوجل بتاعك وهنجيب أحدث نسخة"),
        [self] {
            if (self) self->restoreNewestFromDrive();
        },
        DarkOptionCard::Variant::restoreSource);
    drive->setObjectName(QStringLiteral("driveOption"));
    c->addWidget(drive);
    c->addSpacing(Space::m);
    auto* file = new DarkOptionCard(
        Glyph::folderOpen, QStringLiteral("عندي ملف نسخة"),
        QStringLiteral("جالك على واتساب أو ناقله بكابل؟ اختاره من هنا"),
        [self] {
            if (self) self->pickFileForRestore();
        },
        DarkOptionCard::Variant::restoreSource);
    file->setObjectName(QStringLiteral("fileOption"));
    c->addWidget(file);
}

void RestoreSourceScreen::buildPreview(QVBoxLayout* c, const Candidate& candidate) {
    QPushButton* back =
        darkBackButton(QStringLiteral("دي مش نسختي — اختار غيرها"), "notMyBackupButton");
    // Going back from the preview stays on this screen: it drops the candidate and shows the
    // chooser again.
    connect(back, &QPushButton::clicked, this, [this] { chooseAgain(); });
    c->addWidget(back, 0, Qt::AlignLeading);
    c->addSpacing(Space::l);

    const BackupPreview& p = candidate.preview;
    auto* body = new QWidget;
    auto* lines = new QVBoxLayout(body);
    lines->setContentsMargins(Space::xl, Space::xl, Space::xl, Space::xl);
    lines->setSpacing(Space::s);
    lines->addWidget(makeLabel(previewTitle(p), TextToken::sheetHeading, rgb(AppColor::darkNavy),
                               body, {"previewTitle"}));
    for (const QString& line : previewLines(p, Platform::clock().now()))
        lines->addWidget(makeLabel(line, TextToken::settingsLine, rgb(AppColor::darkNavy), body,
                                   {"previewLine"}));
    auto* card = new AppCard(body);
    card->setObjectName(QStringLiteral("previewCard"));
    c->addWidget(card);
    c->addSpacing(Space::l);

    // A backup from a newer program gets the notice and an early return, so no restore button is
    // built. restoreFromPreview makes the same check for calls that do not come from the button.
    if (p.isNewerThanThisProgram()) {
        InfoBox* tooNew = notice(
            QStringLiteral("النسخة دي متسجلة بإصدار أحدث من التطبيق المسطّب هنا. حدّث بيلومار من "
                           "المتجر الأول وبعدين ارجع رجّعها."),
            NoticeKind::error);
        tooNew->setObjectName(QStringLiteral("previewTooNew"));
        c->addWidget(tooNew);
        return;
    }
    // The note about old PINs appears only when the backup has accounts that use them; with a
    // count of 0 it is skipped along with its spacing.
    if (p.pinAccountCount > 0) {
        InfoBox* pinNote =
            notice(QStringLiteral("الحسابات دي عليها أرقام سرية — هتدخل بنفس أرقامك القديمة بعد "
                                  "الاستعادة."),
                   NoticeKind::warning, nullptr, Glyph::lock);
        pinNote->setObjectName(QStringLiteral("previewPinNote"));
        c->addWidget(pinNote);
        c->addSpacing(Space::m);
    }
    InfoBox* oldDevice =
        notice(QStringLiteral("لو الموبايل القديم لسه شغال، بطّل تسجّل عليه من دلوقتي — الشغل من هنا "
                              "ورايح يبقى على الجهاز ده بس."),
               NoticeKind::warning);
    oldDevice->setObjectName(QStringLiteral("previewOldDeviceNote"));
    c->addWidget(oldDevice);
    c->addSpacing(Space::xl);
    auto* restore = new QPushButton(QStringLiteral("رجّع بياناتي"));
    restore->setObjectName(QStringLiteral("restoreMyDataButton"));
    restore->setMinimumHeight(ControlHeight::darkSubmit);
    restore->setIcon(glyphIcon(Glyph::settingsBackupRestore, IconSize::xl, rgb(AppColor::white)));
    restore->setFont(appFont(TextToken::darkButton));
    setButtonLook(restore, ButtonVariant::darkSubmit());
    connect(restore, &QPushButton::clicked, this, [this] { restoreFromPreview(); });
    c->addWidget(restore);
}

// The one place that switches the working view on or off and rebuilds. The message is ignored when
// work ends, so callbacks may pass it both times. The progress line is cleared at the end of work,
// so the next job does not begin with the last one's text.
void RestoreSourceScreen::setWorking(bool working, const QString& message) {
    working_ = working;
    if (working) message_ = message;
    if (!working) progressLine_.clear();
    rebuild();
}

void RestoreSourceScreen::showRestoreError(const QString& text) {
    // Work is ended first, so the user is back at the chooser or preview when the error appears.
    setWorking(false);
    showErrorSnack(this, text);
}

void RestoreSourceScreen::showProgress(const BackupProgress& progress) {
    // The line is stored in any case, but the page is rebuilt only while the working view, the one
    // that shows it, is up.
    progressLine_ = backupProgressText(progress.stage);
    if (working_) rebuild();
}

void RestoreSourceScreen::chooseAgain() {
    // The candidate must not be dropped under a running check or restore.
    if (working_) return;
    candidate_.reset();
    rebuild();
}

QCoro::Task<void> RestoreSourceScreen::showBackupPreview(BackupFile backup) {
    // Passes false because this backup was not just imported, so the handling for a refused copy
    // does not apply to it.
    return previewCandidate(std::move(backup), false);
}

// Reads what the backup holds and shows it without restoring anything. It returns at once while
// working_ is set, so callers must have ended their own work first.
QCoro::Task<void> RestoreSourceScreen::previewCandidate(BackupFile backup, bool importedCopy) {
    if (working_) co_return;
    QPointer<RestoreSourceScreen> self(this);
    setWorking(true, QStringLiteral("بنفحص النسخة..."));
    std::optional<BackupPreview> preview;
    std::exception_ptr failure;
    try {
        // A chosen file's copy that is refused does not stay as the newest backup here.
        auto reading = importedCopy ? previewImportedCopy(backup) : readBackupPreview(backup);
        preview = co_await std::move(reading);
    } catch (...) {
        failure = std::current_exception();
    }
    // The screen may have gone while the backup was being read, and from here on its members are
    // used.
    if (!self) co_return;
    if (failure) {
        showRestoreError(backupErrorText(failure));
        co_return;
    }
    // Set before the work ends, as setWorking rebuilds at once: in the other order the page would
    // be built as the chooser, with no rebuild to follow.
    candidate_ = Candidate{backup, *preview};
    setWorking(false);
}

QCoro::Task<void> RestoreSourceScreen::pickFileForRestore() {
    if (working_) co_return;
    QPointer<RestoreSourceScreen> self(this);
    auto picking = pickBackupFileToOpen();
    const PickedBackupFile picked = co_await std::move(picking);
    if (!self) co_return;
    // A refusal carries its own sentence for the user, so it is shown as it is, with no prefix.
    if (picked.refusal) {
        showRestoreError(*picked.refusal);
        co_return;
    }
    const std::optional<QString>& chosen = picked.path;
    // No path and no refusal means nothing was chosen, which ends quietly. working_ is tested
    // again because it is not raised while the picker is open, so other work could have begun
    // meanwhile.
    if (!chosen || working_) co_return;
    // The action gets the address of working_ as its busy flag, while the callback goes through
    // setWorking to set the message and rebuild the page.
    WriteAction action = backupWriteAction(scope_, this, &working_, [self](bool working) {
        if (self) self->setWorking(working, QStringLiteral("بنقرا الملف..."));
    });
    action.errorPrefix = QStringLiteral("مقدرناش نقرا الملف: ");
    const QString path = *chosen;
    // The path is captured by value, so the import does not depend on the picker's result.
    auto writing = runWriteAction(std::move(action), [path] {
        return importChosenBackup(path, ImportNaming::replaceExisting);
    });
    const auto outcome = co_await std::move(writing);
    // The outcome's value is read only past this check, so an import that did not complete here
    // stops without a preview.
    if (!self || !outcome.committedHere()) co_return;
    // Passing true marks the file as a copy made by the import, which previewImportedCopy treats
    // differently from a backup that was already here.
    auto previewing = previewCandidate(*outcome.value, true);
    co_await std::move(previewing);
}

QCoro::Task<void> RestoreSourceScreen::restoreFromPreview() {
    // Repeats the conditions under which the button exists: no running work, a candidate, and a
    // backup this program can read.
    if (working_ || !candidate_ || candidate_->preview.isNewerThanThisProgram()) co_return;
    QPointer<RestoreSourceScreen> self(this);
    WriteAction action = backupWriteAction(scope_, this, &working_, [self](bool working) {
        if (self) self->setWorking(working, QStringLiteral("بنرجّع بياناتك..."));
    });
    // The working view stays once the restore has begun: the program ends from its dialog.
    action.committed = &restoreCommitted_;
    // The scope is held weakly and the backup copied, so the restore does not lean on this screen
    // or on candidate_ once it is running.
    QPointer<AppScope> scope(&scope_);
    const BackupFile backup = candidate_->backup;
    const BackupProgressCallback progress = [self](const BackupProgress& step) {
        if (self) self->showProgress(step);
    };
    // The lambda only starts a coroutine that takes its arguments by value, so nothing it captured
    // has to outlive it.
    auto writing = runWriteAction(std::move(action), [scope, backup, progress] {
        return restoreAndAskRestart(
            scope, backup, progress,
            QStringLiteral("اضغط عشان يقفل البرنامج، وافتحه تاني تلاقي محلك زي ما سبته."));
    });
    co_await std::move(writing);
}

// Signs in, lists the copies, downloads one and hands it to the preview. One try block covers
// these steps, so a failure in any of them ends in the same handler.
QCoro::Task<void> RestoreSourceScreen::restoreNewestFromDrive() {
    if (working_) co_return;
    QPointer<RestoreSourceScreen> self(this);
    std::optional<BackupFile> fetched;
    try {
        // The account file is written; no setting is, as the database is about to be replaced.
        setWorking(true, QStringLiteral("بنفتح تسجيل دخول جوجل..."));
        auto linking = linkGoogleAccount();
        co_await std::move(linking);
        // Tested after each wait, as the user may leave while the sign-in or the network is
        // pending.
        if (!self) co_return;
        setWorking(true, QStringLiteral("بندوّر على نسخك..."));
        auto listing = listDriveBackups();
        std::vector<DriveBackupFile> copies = co_await std::move(listing);
        if (!self) co_return;
        // Keeps names that end in .zip or .sqlite. Lower-casing first lets "Shop.ZIP" through,
        // while "notes.txt" is dropped.
        std::erase_if(copies, [](const DriveBackupFile& copy) {
            const QString name = copy.name.toLower();
            return !name.endsWith(QStringLiteral(".zip")) &&
                   !name.endsWith(QStringLiteral(".sqlite"));
        });
        // Finding nothing is raised as a DriveError so that it reaches the handler below and is
        // shown in its own words.
        if (copies.empty())
            throw DriveError(
                QStringLiteral("مفيش نسخ بيلومار على الحساب ده. لو نسختك على جي ميل "
                               "تاني، ادوس تاني واختار الحساب الصح."));
        setWorking(true, QStringLiteral("بننزّل أحدث نسخة..."));
        // The first copy left is taken as the newest, so this choice rests on the order in which
        // listDriveBackups returns them. Filtering keeps that order.
        const DriveBackupFile newest = copies.front();
        auto downloading = downloadDriveBackup(newest, backupFolder(),
                                               [self](std::int64_t done, std::int64_t total) {
                                                   if (self) self->showTransfer(done, total);
                                               });
        const QString path = co_await std::move(downloading);
        if (!self) co_return;
        // A copy without a modified time is dated now. The size is read from the downloaded file,
        // not from the listing.
        fetched = BackupFile{path, newest.modifiedTime.value_or(Platform::clock().now()),
                             QFileInfo(path).size()};
    } catch (...) {
        // An exception can arrive after the screen has gone, and then there is nobody to tell.
        if (!self) co_return;
        const std::exception_ptr failure = std::current_exception();
        QString message;
        // A DriveError already holds a full sentence for the user. Other failures get a prefix
        // that says which step failed, followed by the general backup text.
        try {
            std::rethrow_exception(failure);
        } catch (const DriveError& e) {
            message = e.message();
        } catch (...) {
            message = QStringLiteral("مقدرناش نجيب النسخة من درايف: ") + backupErrorText(failure);
        }
        showRestoreError(message);
        co_return;
    }
    // Lowered directly, without a rebuild: previewCandidate would return at once with the flag up,
    // and going through setWorking would build the chooser for a moment. fetched holds a value
    // here, as the failure paths above have returned.
    working_ = false;
    auto previewing = showBackupPreview(*fetched);
    co_await std::move(previewing);
}

void RestoreSourceScreen::showTransfer(std::int64_t done, std::int64_t total) {
    // A report that arrives once the work has ended is dropped, so it cannot leave a stale
    // percentage for the next job.
    if (!working_) return;
    // Multiplying before the whole-number division keeps the percentage: 1 of 3 gives 100 / 3 =
    // 33, while dividing first would give 0. It rounds down, so 999 of 1000 still reads 99. An
    // unknown total gives an empty line, which buildWorking leaves out.
    progressLine_ =
        total > 0 ? QString::number(done * 100 / total) + QStringLiteral("٪") : QString();
    rebuild();
}
