/*
 * Picks a chooser's starting folder: Downloads if it exists on disk, else Documents, or an empty
 * path without either.
 */
#include "platform/BackupFilePicker.h"

#include <QDir>

#include "platform/KnownFolders.h"
#include "platform/Platform.h"

QString backupPickerStartFolder() {
    const KnownFolders& folders = Platform::knownFolders();
    if (const auto downloads = folders.downloads(); downloads && QDir(*downloads).exists())
        return *downloads;
    return folders.documents().value_or(QString());
}
