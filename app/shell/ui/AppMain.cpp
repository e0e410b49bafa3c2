#include "shell/ui/AppMain.h"

#include <QMainWindow>

#include "backup/AutomaticBackups.h"
#include "backup/CreateBackup.h"
#include "backup/HandoverRole.h"
#include "backup/RestoreBackup.h"
#include "customers/CustomerPhotos.h"
#include "home/ui/RootGate.h"
#include "kit/ModalRoute.h"
#include "kit/Navigator.h"
#include "kit/Theme.h"
#include "security/IdleLock.h"
#include "shell/AppScope.h"
#include "shell/ui/AppRoot.h"

void closeRoutesAboveFirst(QWidget* window) {
    if (!window) return;
    // Dialogs and sheets first (each closes without an answer), then the pages.
    const QList<ModalRoute*> routes = window->findChildren<ModalRoute*>();
    for (auto it = routes.rbegin(); it != routes.rend(); ++it)
        if (!(*it)->isClosed()) (*it)->close(std::nullopt);
    if (Navigator* navigator = appNavigatorKey().navigator()) navigator->popToFirst();
}

void appMain(QMainWindow& window, const QStringList& /*arguments*/) {
    // A restore that a crash cut short is completed (or its staged files removed) before the
    // database is opened.
    finishInterruptedRestore();
    // What a crash left in the backup folder (snapshots, parts), from before this run began.
    sweepBackupLeftovers(QDateTime::currentDateTime());
    auto* scope = new AppScope(&window);
    scope->setObjectName(QStringLiteral("appScope"));
    installAutomaticBackup(*scope);
    // Below this the dialogs lost their titles and buttons.
    window.setMinimumSize(Size::windowMinWidth, Size::windowMinHeight);
    auto* root = new AppRoot(&window);
    window.setCentralWidget(root);
    loadHandoverRoleQuietly();
    customerPhotosDirectoryQuietly();
    // The gate is the first page; it reads the settings, which opens the database file, so the
    // file is created or upgraded right away.
    root->navigator()->push(new RootGate(*scope));
    auto* guard = new IdleLockGuard(*scope, &window);
    guard->setObjectName(QStringLiteral("idleLockGuard"));
    QObject::connect(guard, &IdleLockGuard::signedOut, &window,
                     [w = &window] { closeRoutesAboveFirst(w); });
}
