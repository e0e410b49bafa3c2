#pragma once

#include <QString>
#include <QStringList>

#include "CrashLines.h"

// The checks of a copy of the shop file (with its journal beside it, rolled back when the copy
// is first read): SQLite's integrity and foreign keys, every acknowledged operation in place,
// and no operation half written (a payment without its log entry or its months' change, a sale
// without its schedule). Answers the problems found, none when the copy is sound.
QStringList checkShopFile(const QString& file, const crashlines::Acks& acks);
