#pragma once

#include <QStringList>

class QFileDialog;
class QWidget;

// The backup file picker's dialog, not yet shown: one existing file, backups first ("نسخة
// بيلومار": zip and sqlite) or any file, opening in backupPickerStartFolder(), in the parent's
// reading direction; the files of notOffered are not shown.
QFileDialog* newBackupFileDialog(QWidget* parent, const QStringList& notOffered = {});
