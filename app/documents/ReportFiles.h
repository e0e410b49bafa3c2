#pragma once

// Where the shop's report files go and how one is written there: the reports folder of
// Documents, a name from data made safe, the text written aside and renamed over the final
// name, so a failed write leaves nothing under that name and an older file untouched.

#include <QString>
#include <functional>

class CsvWriter;

// The Documents subfolder of the reports.
inline QString reportsFolderName() {
    return QStringLiteral("بيلومار-تقارير");
}

// Writes text as UTF-8 into the reports folder (made, parents included, when missing) under
// fileName made safe, replacing a file of that name. Answers the file's path. Fails with an
// Arabic sentence when there is no Documents folder or the folder or the file cannot be
// written. Touches no widget: it may run off the UI thread.
QString writeReportFile(const QString& text, const QString& fileName);

// The same for a CSV written a row at a time: rows gives every row to the writer, whose chunks
// go to the file as they fill, so the document never stands whole in memory. A throw from rows
// leaves nothing behind.
QString writeReportCsv(const QString& fileName, const std::function<void(CsvWriter&)>& rows);

// Writes a report file through write, which is handed the path of a temporary file beside the
// final one in the reports folder; then syncs it to disk (an empty file is a failed write) and
// renames it over fileName made safe (writeWholeFileThrough). When write fails, the temporary
// file is removed and the error goes on; a failure of the disk fails with the Arabic sentence of
// its cause. Either way nothing is left under the final name and an older file of that name
// stays as it was. Answers the file's path.
// Touches no widget: it may run off the UI thread.
QString writeReportFileThrough(const QString& fileName,
                               const std::function<void(const QString& temporaryPath)>& write);

// Shows the file in the system's file manager; true when its folder was opened. A file manager
// that fails is ignored (false).
bool revealReportFile(const QString& path);

// The green message of a saved report, shown for 6 seconds: that its folder was opened, or,
// when no file manager came up, where it is.
QString reportSavedMessage(bool shown);
