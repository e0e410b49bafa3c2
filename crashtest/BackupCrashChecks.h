#pragma once

#include <QString>
#include <QStringList>
#include <set>

// The checks of the backup phase after a kill and the next start's completion of a restore cut
// short: the live database is sound and is one of the two states (one of `possible`) with
// exactly that state's photos, nothing staged is left beside the live files, and every backup in
// the backup folder is a whole zip of one state (its database sound, its photos that state's).
QStringList checkBackupHome(const QString& home, const std::set<char>& possible);
