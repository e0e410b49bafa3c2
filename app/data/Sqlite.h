#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/Errors.h"
#include "data/SqlValue.h"

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_value;

// A failure reported by SQLite. what() is SQLite's own message ("UNIQUE constraint failed:
// contracts.lookup_code", "database is locked"), so callers can recognise it by its text.
class SqliteError : public AppError {
  public:
    SqliteError(int resultCode, int extendedCode, const QString& message)
        : AppError(message), resultCode(resultCode), extendedCode(extendedCode) {}
    int resultCode;    // primary result code (SQLITE_CONSTRAINT, SQLITE_BUSY, ...)
    int extendedCode;  // extended result code (SQLITE_CONSTRAINT_UNIQUE, ...)
};

// One open SQLite connection; closed when the object goes. It is opened without SQLite's
// connection mutex: a connection and its statements are used by one thread at a time (the
// database worker owns the live one; a side connection lives and dies inside one job), so the
// lock SQLite would take at every call, a column read included, guards nothing. A connection
// may pass from one thread to another between uses, never be used by two at once.
class SqliteConnection {
  public:
    SqliteConnection() = default;
    ~SqliteConnection();
    SqliteConnection(SqliteConnection&& other) noexcept;
    SqliteConnection& operator=(SqliteConnection&& other) noexcept;
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    // Opens the file for reading and writing, creating it when missing (":memory:" for a
    // private in-memory database). Throws SqliteError.
    static SqliteConnection open(const QString& path);
    // Opens an existing file for reading only, never creating it; immutable: the file is taken
    // to change under no one (a private copy), so SQLite neither locks it nor reads a journal
    // or write-ahead log beside it. Throws SqliteError.
    static SqliteConnection openReadOnly(const QString& path, bool immutable = false);

    bool isOpen() const { return handle_ != nullptr; }
    sqlite3* handle() const { return handle_; }
    void close();

    // How long a statement waits for a lock that another connection holds before it fails
    // with SQLITE_BUSY; 0 (the default) fails at once.
    void setBusyTimeout(int milliseconds) const;

    // The error SQLite reports for the last failed call on this connection.
    [[noreturn]] void throwLastError(int code) const;
    // The same for a raw handle (none: the code's own text).
    [[noreturn]] static void throwLastError(sqlite3* handle, int code);

  private:
    explicit SqliteConnection(sqlite3* handle) : handle_(handle) {}
    sqlite3* handle_ = nullptr;
};

// The values one row hands to a fold (Db::foldRows), in the order its statement names them.
class SqliteArguments {
  public:
    SqliteArguments(sqlite3_value** values, int count) : values_(values), count_(count) {}
    int count() const { return count_; }
    // As SqliteStatement::integerAt and isNullAt for a column of a row.
    std::int64_t integerAt(int index) const;
    bool isNullAt(int index) const;

  private:
    sqlite3_value** values_;
    int count_;
};

// One prepared statement of a connection; finalised when the object goes, which must be before
// the connection closes. Values are always bound by position, never written into the SQL text.
class SqliteStatement {
  public:
    // Prepares exactly one statement; text after it (other than blanks) is refused.
    SqliteStatement(const SqliteConnection& connection, const QString& sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Position counts from 1, as in SQLite.
    void bind(int position, const SqlValue& value);
    void bindAll(const std::vector<SqlValue>& values);
    // Steps once: true when a row is ready, false when the statement is done.
    bool step();
    // The current row with the result's column labels.
    ResultRow row();
    // The current row into the given one, whose storage is used again (a reader that steps
    // through many rows and keeps none of them).
    void readRow(ResultRow& into);
    int columnCount() const;
    // A column of the current row as an integer (0 for NULL; a real or a text as SQLite turns
    // it), and whether it is NULL: one call into SQLite each, for a reader that knows the types
    // of the columns it asked for and keeps no row.
    std::int64_t integerAt(int column) const;
    bool isNullAt(int column) const;
    // The integer of a column, none for NULL: one call into SQLite for both.
    std::optional<std::int64_t> optionalIntegerAt(int column) const;
    // The SQLite type of a column of the current row (SQLITE_INTEGER, SQLITE_FLOAT,
    // SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL).
    int typeAt(int column) const;
    // A column of the current row as text, made straight from SQLite's UTF-8 bytes and their
    // length (an empty text for NULL; a number as SQLite writes it), with no value in between.
    QString textAt(int column) const;
    // The same for a column whose texts come again down the rows (a user's name, a kind of
    // entry): one of the last few texts read from this column is shared when its bytes come
    // again, instead of being converted and allocated again (as readRow does with every text).
    QString repeatedTextAt(int column) const;
    // textAt, none for NULL.
    std::optional<QString> optionalTextAt(int column) const;
    // A column of the current row as the value a row would hold (texts not shared): for a typed
    // reader that meets a column of another type than it expects.
    SqlValue valueAt(int column) const;
    // Ends the run (releasing what it holds of the file) and clears the bound values, so that
    // the statement can be run again.
    void reset();
    // Whether a step left it inside its run (a row ready, or more to come).
    bool isRunning() const;

  private:
    sqlite3* handle_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    std::shared_ptr<const std::vector<QString>> labels_;
    // Of each column, the last few texts read from it (their bytes and the string made of
    // them), so that a text seen again is shared instead of converted and allocated again.
    struct KnownText {
        std::string bytes;
        QString text;
    };
    struct ColumnTexts {
        std::array<KnownText, 4> known;
        std::size_t used = 0;
        std::size_t next = 0;  // the entry replaced by the next new text
    };
    static const QString& textOf(ColumnTexts& column, const char* data, std::size_t size);
    // Kept across steps by the const readers too (repeatedTextAt): a memo of what was read.
    mutable std::vector<ColumnTexts> columnTexts_;
};
