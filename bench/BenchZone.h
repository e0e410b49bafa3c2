#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <ctime>

// The generated shop is a shop in Cairo: the generator writes its business dates, and the
// benchmarks read them, as the program does there (a calendar day is its local midnight), so
// both run in Cairo's zone whatever the zone of the machine. Call before any date is made.
// A zone given by TZ also spares glibc a look at /etc/localtime on every local conversion.
inline void useShopZone() {
#ifndef Q_OS_WIN
    qputenv("TZ", QByteArrayLiteral("Africa/Cairo"));
    tzset();
#endif
}
