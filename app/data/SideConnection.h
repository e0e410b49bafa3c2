#pragma once

#include <QString>
#include <vector>

#include "data/SqlValue.h"
#include "data/Sqlite.h"

// A short-lived connection of its own to a database file, beside the program's connection:
// for a backup's snapshot, the check of a snapshot or a restore candidate and the preview of a
// backup. It opens the file read-only (never creating it), with SQLite's defensive mode on,
// trusted_schema off and the file's own triggers and views disabled (a hostile file runs nothing
// of its own), no extension loading, and the busy wait of the program's own connection; it
// closes the file when it goes.
class SideConnection {
  public:
    // privateCopy: the file is a copy only this task uses (a staged candidate, an extracted
    // preview), opened immutable. Throws SqliteError when the file cannot be opened (a file that
    // is no database is found only by the first read).
    explicit SideConnection(const QString& path, bool privateCopy = false);

    // Prepares one statement, binds the values, steps every row and answers them; the
    // statement is disposed of in every case. Throws SqliteError.
    std::vector<ResultRow> query(const QString& sql, const std::vector<SqlValue>& binds = {});
    // VACUUM INTO with the target path bound as a value: a compact, consistent copy of the
    // database into a new file.
    void vacuumInto(const QString& targetPath);

    const SqliteConnection& connection() const { return connection_; }

  private:
    SqliteConnection connection_;
};
