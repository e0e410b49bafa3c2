#pragma once

#include <QString>

// Damages a database file as a failing disk might: the header bytes of the root page of one
// table are flipped (through a copy put in the file's place), so that the file opens but its
// quick check reports the damage. Call it while no connection has the file open.
void damageTablePage(const QString& file, const QString& table, const QString& scratchFolder);
