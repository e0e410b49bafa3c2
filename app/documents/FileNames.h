#pragma once

#include <QString>

// The one cleaner of texts from data (a customer's name) that become part of a file name.
// Drops the characters Windows refuses in names (\ / : * ? " < > |) and every control
// character, then blank space and dots at both ends (Windows drops trailing dots, and a piece
// that is only dots would name a folder above). The result never leaves the folder it is
// joined to, and may be empty.
QString sanitizeFileName(const QString& text);
