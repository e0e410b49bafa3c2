#pragma once

#include <QHash>
#include <QString>
#include <cstddef>
#include <list>
#include <memory>

#include "data/Sqlite.h"

// The prepared statements of one connection, kept for the next call with the same SQL text so
// that a statement is prepared once and run many times. A statement is lent out whole: while
// it is lent (a reader still stepping through it), a second request for the same text gets a
// fresh one. A statement handed back is reset and its bound values cleared. At most capacity
// statements are kept; the one unused longest goes first. Not thread-safe, like its connection.
class StatementCache {
  public:
    static constexpr std::size_t defaultCapacity = 64;

    explicit StatementCache(std::size_t capacity = defaultCapacity) : capacity_(capacity) {}
    ~StatementCache() = default;
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    // A statement lent out; handed back to its cache when it goes.
    class Lease {
      public:
        Lease(StatementCache* cache, QString sql, std::unique_ptr<SqliteStatement> statement)
            : cache_(cache), sql_(std::move(sql)), statement_(std::move(statement)) {}
        ~Lease();
        Lease(Lease&& other) noexcept = default;
        Lease& operator=(Lease&&) = delete;
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;

        SqliteStatement& operator*() const { return *statement_; }
        SqliteStatement* operator->() const { return statement_.get(); }

      private:
        StatementCache* cache_;
        QString sql_;
        std::unique_ptr<SqliteStatement> statement_;
    };

    // The kept statement of this text, else one prepared now on the connection. Throws what
    // preparing throws; nothing is kept then.
    Lease take(const SqliteConnection& connection, const QString& sql);

    // Finalises every kept statement (before the connection closes).
    void clear();
    std::size_t size() const { return idle_.size(); }
    std::size_t capacity() const { return capacity_; }
    // How many statements were prepared through the cache so far.
    std::size_t prepared() const { return prepared_; }

  private:
    void giveBack(const QString& sql, std::unique_ptr<SqliteStatement> statement);

    struct Kept {
        QString sql;
        std::unique_ptr<SqliteStatement> statement;
    };
    std::size_t capacity_;
    std::size_t prepared_ = 0;
    std::list<Kept> idle_;  // the most recently handed back first
    QHash<QString, std::list<Kept>::iterator> bySql_;
};
