#pragma once

#include <sqlite3.h>

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

// A raw SQLite statement for the generator and for the bare-SQL side of the benchmarks: the
// statement text prepared as it is, values bound by position, columns read straight from
// SQLite. No row objects, no checks beyond SQLite's own.
class BareStatement {
  public:
    BareStatement(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) fail();
    }
    ~BareStatement() { sqlite3_finalize(stmt_); }
    BareStatement(const BareStatement&) = delete;
    BareStatement& operator=(const BareStatement&) = delete;

    BareStatement& bind(int i, std::int64_t v) {
        check(sqlite3_bind_int64(stmt_, i, v));
        return *this;
    }
    BareStatement& bind(int i, int v) { return bind(i, std::int64_t{v}); }
    BareStatement& bind(int i, double v) {
        check(sqlite3_bind_double(stmt_, i, v));
        return *this;
    }
    BareStatement& bind(int i, const QByteArray& utf8) {
        check(sqlite3_bind_text(stmt_, i, utf8.constData(), static_cast<int>(utf8.size()),
                                SQLITE_TRANSIENT));
        return *this;
    }
    BareStatement& bind(int i, const QString& text) { return bind(i, text.toUtf8()); }
    BareStatement& bindNull(int i) {
        check(sqlite3_bind_null(stmt_, i));
        return *this;
    }

    // true while a row is there.
    bool step() {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        fail();
    }
    // Runs a statement without result and makes it ready for the next values.
    void run() {
        step();
        reset();
    }
    void reset() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    std::int64_t integer(int column) const { return sqlite3_column_int64(stmt_, column); }
    bool isNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
    int columns() const { return sqlite3_column_count(stmt_); }
    // The position of the named column of the result, -1 when it has none.
    int column(const char* name) const {
        for (int c = 0; c < columns(); ++c)
            if (std::string_view(sqlite3_column_name(stmt_, c)) == name) return c;
        return -1;
    }

    // Reads every column of the current row the way a reader must touch it: the integer, the
    // real or the text bytes. Answers a checksum so the compiler keeps the reads.
    std::int64_t touchRow() const {
        std::int64_t sum = 0;
        const int n = sqlite3_column_count(stmt_);
        for (int c = 0; c < n; ++c) {
            switch (sqlite3_column_type(stmt_, c)) {
                case SQLITE_INTEGER:
                    sum += sqlite3_column_int64(stmt_, c);
                    break;
                case SQLITE_FLOAT:
                    sum += static_cast<std::int64_t>(sqlite3_column_double(stmt_, c));
                    break;
                case SQLITE_TEXT:
                    sum += sqlite3_column_bytes(stmt_, c);
                    sum += sqlite3_column_text(stmt_, c)[0];
                    break;
                default:
                    break;
            }
        }
        return sum;
    }
    // Steps through every row touching each; answers the checksum.
    std::int64_t touchAll() {
        std::int64_t sum = 0;
        while (step()) sum += touchRow();
        reset();
        return sum;
    }

  private:
    void check(int rc) {
        if (rc != SQLITE_OK) fail();
    }
    [[noreturn]] void fail() const {
        throw std::runtime_error(std::string("sqlite: ") + sqlite3_errmsg(db_));
    }
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

inline void bareExec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw std::runtime_error("sqlite: " + message);
    }
}
