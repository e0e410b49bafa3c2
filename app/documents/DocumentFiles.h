#pragma once

#include <QString>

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
