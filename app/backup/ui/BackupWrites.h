#pragma once

#include <QString>
#include <functional>

#include "kit/WriteAction.h"

class AppScope;
class QWidget;

// The write action of the screens' backup work (taking, importing, restoring a backup): no
// hand-over or damaged-file question, since none of it writes into the live file and a restore
// is the way out of a damaged one; the busy counter held; no data-changed step, since the work
// raises the data revision itself (an automatic backup after a manual one would prune it away,
// and after a restore the database is closed); the error's sentence from backupErrorText.
WriteAction backupWriteAction(AppScope& scope, QWidget* view, bool* busy,
                              std::function<void(bool)> showBusy);

// The write action of a Drive or hand-over action: the backup write action with the backup
// right asked, and the sentence of a failure from driveFailureText with the prefix.
WriteAction driveWriteAction(AppScope& scope, QWidget* view, bool* busy,
                             std::function<void(bool)> showBusy, QString errorPrefix);
