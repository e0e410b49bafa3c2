/*
 * Lets GoogleTest print Qt strings, lists and times readably in failure messages. Strings are
 * quoted, so empty ones and outer spaces stay visible; times keep milliseconds, so close values
 * can be told apart.
 */
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <ostream>

// Readable GoogleTest output for Qt values.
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

inline void PrintTo(const QDateTime& d, std::ostream* os) {
    *os << d.toString(Qt::ISODateWithMs).toStdString();
}
