#pragma once

#include <QString>
#include <functional>

class QDateTime;
class QFileDialog;

// Qt's own file dialog (where the system has none), as the program shows it: the files' sizes,
// kinds and dates in the program's Arabic with Latin digits, the "look in" box with room for the
// folder's whole path (on a screen too narrow for it, the path cut, and whole in the box's tool
// tip), the places list and the name column given room when the dialog first shows, and the
// dialog as wide as that needs within the screen. The files hidden says yes to (by their full
// path) are not offered.
void dressQtFileDialog(QFileDialog* dialog, std::function<bool(const QString&)> hidden = {});

// The texts of the dialog's size and date columns.
QString fileSizeText(qint64 bytes);
QString fileDateText(const QDateTime& at);
