#pragma once

#include <QString>
#include <optional>

class Db;

// Whether SQLite's quick check ("PRAGMA quick_check") finds the open file damaged: any answer
// but the single "ok", or a read that fails because the file is damaged (a malformed image, a
// page that is no database page, a read error of the medium). Other failures, such as a lock
// held too long, propagate: they say nothing about the file.
bool quickCheckFindsDamage(Db& db);
// The same check's account of the damage (its lines, or the failed read's message), none for a
// sound file. The same damage gives the same account.
std::optional<QString> quickCheckDamageReport(Db& db);
