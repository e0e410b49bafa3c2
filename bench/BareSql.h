#pragma once

#include <sqlite3.h>

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>

// The bare side's own kept statements of one connection, as the program keeps its own: each
// text is prepared at its first use and handed out again, reset and its values cleared, at the
// next. Found by the text (hashed as the program hashes its statement texts); one statement of
// a text is out at a time. Goes before its connection closes.
class BareStatements {
  public:
    explicit BareStatements(sqlite3* db) : db_(db) {}
    ~BareStatements() {
        for (auto& [sql, place] : kept_) sqlite3_finalize(place.stmt);
    }
    BareStatements(const BareStatements&) = delete;
    BareStatements& operator=(const BareStatements&) = delete;

    sqlite3* db() const { return db_; }
    // The place of sql's statement: the one kept there (taken out, the place left empty), or
    // none when there is none to hand out yet (the caller prepares one and gives it back to
    // the place). The place stays while this does.
    struct Place {
        sqlite3_stmt* stmt = nullptr;
    };
    std::pair<Place*, sqlite3_stmt*> take(std::string_view sql) {
        auto found = kept_.find(sql);
        if (found == kept_.end()) found = kept_.emplace(std::string(sql), Place{}).first;
        return {&found->second, std::exchange(found->second.stmt, nullptr)};
    }
    void giveBack(Place& place, sqlite3_stmt* stmt) {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        // A second statement of the same text (prepared while the first was out): one is kept.
        if (place.stmt)
            sqlite3_finalize(stmt);
        else
            place.stmt = stmt;
    }

  private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const {
            return std::hash<std::string_view>{}(s);
        }
    };
    sqlite3* db_;
    std::unordered_map<std::string, Place, Hash, std::equal_to<>> kept_;
};

// A raw SQLite statement for the generator and for the bare-SQL side of the benchmarks: the
// statement text prepared as it is (or taken from the kept ones), values bound by position,
// columns read straight from SQLite. No row objects, no checks beyond SQLite's own.
class BareStatement {
  public:
    BareStatement(sqlite3* db, const char* sql) : db_(db) { prepare(sql); }
    // The kept statement of sql, prepared only at its first use; handed back when this goes.
    BareStatement(BareStatements& kept, const char* sql) : db_(kept.db()), kept_(&kept) {
        std::tie(place_, stmt_) = kept.take(sql);
        if (!stmt_) prepare(sql);
    }
    ~BareStatement() {
        if (kept_ && stmt_)
            kept_->giveBack(*place_, stmt_);
        else
            sqlite3_finalize(stmt_);
    }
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
    void prepare(const char* sql) {
        if (sqlite3_prepare_v2(db_, sql, -1, &stmt_, nullptr) != SQLITE_OK) fail();
    }
    void check(int rc) {
        if (rc != SQLITE_OK) fail();
    }
    [[noreturn]] void fail() const {
        throw std::runtime_error(std::string("sqlite: ") + sqlite3_errmsg(db_));
    }
    sqlite3* db_;
    BareStatements* kept_ = nullptr;
    BareStatements::Place* place_ = nullptr;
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
