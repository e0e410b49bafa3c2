#pragma once

#include <QCoroTask>
#include <QString>
#include <functional>

#include "kit/WriteAction.h"

class AppScope;
class ProviderView;
class QWidget;

// The write action of the screens' backup work (taking, importing, restoring a backup): no
// hand-over or damaged-file question, since none of it writes into the live file and a restore
// is the way out of a damaged one; the busy counter held; no data-changed step, since the work
// raises the data revision itself (an automatic backup after a manual one would prune it away,
// and after a restore the database is closed); the error's sentence from backupErrorText.
WriteAction backupWriteAction(AppScope& scope, QWidget* view, bool* busy,
                              std::function<void(bool)> showBusy);

// The backup write action of the backup screen itself, where every write asks the backup right
// at the press (the screen opens for anyone from the home's warnings).
WriteAction backupScreenWriteAction(AppScope& scope, QWidget* view, bool* busy,
                                    std::function<void(bool)> showBusy);

// A setting of the backup screens (the automatic backup's interval, the Drive interval) saved
// through the kit's write action with the backup right asked at the press; on a refusal or a
// failure the red snack bar. True when the setting was written.
QCoro::Task<bool> saveBackupSetting(AppScope& scope, QWidget* view, QString key, QString value);
// saveBackupSetting from a chooser of the view; a value not written leaves the chooser showing
// the stored one again (the view is rebuilt in a later turn).
QCoro::Task<void> saveBackupChoice(AppScope& scope, ProviderView* view, QString key, QString value);

// The write action of a Drive or hand-over action: the backup write action with the backup
// right asked, and the sentence of a failure from driveFailureText with the prefix.
WriteAction driveWriteAction(AppScope& scope, QWidget* view, bool* busy,
                             std::function<void(bool)> showBusy, QString errorPrefix);
