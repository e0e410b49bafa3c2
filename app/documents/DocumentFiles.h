#pragma once

#include <QString>
#include <functional>
#include <optional>

// Names and places of the files the program writes for the user. Every file name made from
// data (a customer's name, say) goes through safeFileName, and every such file is placed with
// fileInFolder under a fixed folder, so that no data can name a file anywhere else.

// The Documents subfolders of the papers.
inline QString receiptsFolderName() {
    return QStringLiteral("بيلومار-وصلات");
}
inline QString statementsFolderName() {
    return QStringLiteral("بيلومار-كشوف-حسابات");
}

// A name that is one plain file name on Windows and Linux alike: without \ / : * ? " < > |,
// control characters, direction marks and lone halves of two-unit characters, runs of white
// space made one space, without dots and spaces at either end (so never "." or ".."), a Windows
// device name (CON, NUL, COM1, LPT³, CONIN$, ...) given a leading "_", and at most 120 UTF-16
// units, "_" included, cut between characters. A name left empty becomes `fallback` (a safe
// name of the program's own). A safe name is its own safe name.
QString safeFileName(const QString& name, const QString& fallback = QStringLiteral("بدون-اسم"));

// The path of the file named `fileName` (made safe) directly inside `folder`.
QString fileInFolder(const QString& folder, const QString& fileName);

// "وصل-سداد-" and the customer's safe name, without extension: the receipt image and the shared
// receipt PDF of one customer.
QString receiptFileStem(const QString& customerName);

// The name a paper that carries `key` is saved under in folder, so that it never replaces
// another paper: stem + extension unless a file of that name holds another paper; else
// stem + "-" + tag + extension, then with "-2", "-3" ... after the tag, the first name that is
// free or holds this paper (which it may replace). keyOf reads the key a file holds: none
// when it holds none or cannot be read, and such a file counts as another paper's.
QString paperFileName(const QString& folder, const QString& stem, const QString& tag,
                      const QString& extension, const QString& key,
                      const std::function<std::optional<QString>(const QString& path)>& keyOf);
