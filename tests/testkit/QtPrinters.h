#pragma once

#include <QString>
#include <QStringList>
#include <ostream>

// Readable test failure messages for Qt texts.
inline std::ostream& operator<<(std::ostream& os, const QString& s) {
    return os << '"' << s.toStdString() << '"';
}

inline void PrintTo(const QString& s, std::ostream* os) {
    *os << s;
}

inline void PrintTo(const QStringList& list, std::ostream* os) {
    *os << '[';
    for (qsizetype i = 0; i < list.size(); ++i) *os << (i ? ", " : "") << list[i];
    *os << ']';
}
