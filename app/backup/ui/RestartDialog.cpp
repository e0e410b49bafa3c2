/*
 * Ends a restore by showing a dialog from which the program can only be closed.
 * restoreAndAskRestart closes the database, awaits the restore, turns the result into
 * RestartDialogOptions and hands them to showRestartDialog. The database is closed before the
 * files are touched, so a failure also ends in the dialog and not back on the screen.
 */
#include "backup/ui/RestartDialog.h"

#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "backup/BackupProviders.h"
#include "backup/RestoreBackup.h"
#include "kit/Dialogs.h"
#include "kit/Icons.h"
#include "kit/ModalRoute.h"
#include "kit/Navigator.h"
#include "kit/TextLabel.h"
#include "kit/Theme.h"
#include "platform/Platform.h"
#include "shell/BusyCounter.h"

QCoro::Task<void> showRestartDialog(RestartDialogOptions options) {
    // Read once, before anything waits.
    const RestartDialogOptions o = std::move(options);
    Navigator* navigator = appNavigatorKey().navigator();
    // With no place to show the dialog the program still has to end, as the caller may already
    // have closed the database. The return covers an exit call that comes back.
    if (!navigator) {
        Platform::processExit().exit(0);
        co_return;
    }
    // Raised after the navigator check, so it happens just when a dialog will really be shown.
    raiseBusyCounter();
    const QString title =
        o.success ? QStringLiteral("بياناتك رجعت") : QStringLiteral("الاستعادة متمتش");
    auto* body = new DialogBody(title);
    body->setObjectName(QStringLiteral("restartDialog"));
    body->setHeaderIcon(
        new IconLabel(o.success ? Glyph::checkCircle : Glyph::errorOutline, IconSize::doneMark,
                      rgb(o.success ? AppColor::successGreen : AppColor::errorRed)));
    const QString text = restartDialogBody(o.success, o.message, o.partial,
                                           o.successText.value_or(defaultRestartSuccessText()));
    body->content()->addWidget(makeLabel(text, TextToken::dialogText, rgb(AppColor::darkNavy), body,
                                         {"restartDialogText", true, Qt::AlignCenter}));
    body->addFilledButton(QStringLiteral("اقفل البرنامج"), [] { Platform::processExit().exit(0); })
        ->setObjectName(QStringLiteral("restartDialogClose"));
    auto* route = new ModalRoute(navigator, ModalRoute::Kind::dialog, body);
    route->setDismissible(false);
    // The dialog never answers: the program ends from its button.
    co_await route->answer();
}

namespace {

// Finds the type by rethrowing. The pointer must not be null, so call it with a real failure.
bool isPartialRestore(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const RestorePartialError&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

QCoro::Task<void> restoreAndAskRestart(QPointer<AppScope> scope, BackupFile backup,
                                       BackupProgressCallback progress,
                                       std::optional<QString> successText) {
    RestartDialogOptions options;
    options.successText = std::move(successText);
    std::exception_ptr failure;
    try {
        // Thrown inside the try so that a missing scope takes the same path as a failed restore
        // and reaches the user in the dialog.
        if (!scope) throw StateError(QStringLiteral("the scope went before the restore"));
        closeDatabaseForRestore(*scope);
        auto restoring = restoreBackup(backup, progress);
        co_await std::move(restoring);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        options.success = false;
        options.message = backupErrorText(failure);
        options.partial = isPartialRestore(failure);
    }
    // Runs after success and failure alike, and outside the handler, where co_await is allowed.
    auto asking = showRestartDialog(std::move(options));
    co_await std::move(asking);
}
