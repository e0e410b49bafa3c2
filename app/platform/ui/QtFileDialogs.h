#pragma once

#include <QString>
#include <functional>

class QDateTime;
class QFontMetrics;
class QFileDialog;

// Qt's own file dialog (where the system has none), as the program shows it: the files' sizes,
// kinds and dates in the program's Arabic with Latin digits, the "look in" box with room for the
// folder's whole path, drawn left to right (on a screen too narrow for it, the path cut at folder
// boundaries, and whole in the box's tool tip), the places list and the name column given room when
// the dialog first shows, and the dialog as wide as that needs within the screen. The files hidden
// says yes to (by their full path) are not offered.
void dressQtFileDialog(QFileDialog* dialog, std::function<bool(const QString&)> hidden = {});

// The texts of the dialog's size and date columns.
QString fileSizeText(qint64 bytes);
QString fileDateText(const QDateTime& at);

// The folder's path as it fits the width: whole, else its root and first folder, "…" and as many
// of its last folders as fit ("/tmp/…/Pictures"), else the root, "…" and the last folder, cut at
// its end when even that is too wide.
QString folderPathFitting(const QString& path, const QFontMetrics& metrics, int width);
