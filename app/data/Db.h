#pragma once

#include <QHash>
#include <QString>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "data/Schema.h"
#include "data/SqlValue.h"
#include "data/Sqlite.h"
#include "data/StatementCache.h"
#include "data/TableUpdates.h"

// One statement of a batch with its values.
struct BatchStatement {
    QString sql;
    std::vector<SqlValue> binds;
};

// The synchronous executor over one SQLite connection. The database worker owns one; tests use
// one directly on a temporary file. Values are always bound, never written into SQL text.
// Each SQL text is prepared once and its statement kept for the next call (StatementCache).
// Not thread-safe: one thread uses it at a time.
class Db {
  public:
    using Binds = std::vector<SqlValue>;
    using UpdateListener = std::function<void(const TableUpdateSet&)>;

    explicit Db(SqliteConnection connection);
    // Opens (and creates when missing) the file at path.
    static Db open(const QString& path);

    Db(Db&&) noexcept;
    ~Db();
    Db& operator=(Db&&) = delete;
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    // Runs one statement; yields the number of rows it inserted, changed or deleted (0 for a
    // statement that changes no rows).
    std::int64_t execute(const QString& sql, const Binds& binds = {});
    std::vector<ResultRow> query(const QString& sql, const Binds& binds = {});
    // The first row, or none when the result is empty.
    std::optional<ResultRow> queryOne(const QString& sql, const Binds& binds = {});
    // Hands each result row to fn as it is stepped, without keeping the rows.
    template <class F>
    void queryEach(const QString& sql, const Binds& binds, F&& fn) {
        const StatementCache::Lease statement = prepared(sql);
        statement->bindAll(binds);
        // One row object serves every step: its storage is filled again in place.
        ResultRow row;
        while (statement->step()) {
            statement->readRow(row);
            fn(std::as_const(row));
        }
    }
    // Hands the stepped statement to fn at each row, for a reader that takes each column by
    // its type (SqliteStatement::integerAt) rather than as a value of a row.
    template <class F>
    void stepEach(const QString& sql, const Binds& binds, F&& fn) {
        const StatementCache::Lease statement = prepared(sql);
        statement->bindAll(binds);
        while (statement->step()) fn(std::as_const(*statement));
    }
    // Hands each row of a statement of the form "SELECT fold_rows(a, b, ...) FROM ..." to fn
    // as the arguments of fold_rows, an aggregate of this connection that calls fn, inside
    // SQLite's own run of the statement: no row comes out of it, which saves a read of
    // hundreds of thousands of rows the step and the column calls of each. The rows come in
    // the order SQLite reads them: an ORDER BY of the statement orders its one result row, not
    // them. What fn throws stops the statement and goes on to the caller. fn may not use this
    // Db.
    template <class F>
    void foldRows(const QString& sql, const Binds& binds, F&& fn) {
        using Fn = std::remove_reference_t<F>;
        runFold(
            sql, binds, [](void* f, const SqliteArguments& row) { (*static_cast<Fn*>(f))(row); },
            const_cast<void*>(static_cast<const void*>(&fn)));
    }
    // The same fold over a table's rows read in parts side by side: its rowids cut into about
    // `parts` spans, each folded on a read-only connection of its own to this file in a thread
    // of its own, fn(part, row) called on that thread (part counts from 0; the caller keeps one
    // state per part). Meanwhile `meanwhile` runs here, reading on this connection. This
    // connection holds the file's read lock from before the spans are cut until every part is
    // done, so no write can come between what the parts and `meanwhile` read. Without a file
    // (in memory), inside a transaction or for one part, and for a part whose connection cannot
    // start, the rows are folded here instead. columns and table are the program's own names.
    template <class F>
    void foldInParts(const QString& table, const QString& columns, int parts, F&& fn,
                     const std::function<void()>& meanwhile) {
        using Fn = std::remove_reference_t<F>;
        runFoldInParts(
            table, columns, parts,
            [](void* f, std::size_t part, const SqliteArguments& row) {
                (*static_cast<Fn*>(f))(part, row);
            },
            const_cast<void*>(static_cast<const void*>(&fn)), meanwhile);
    }
    std::int64_t lastInsertRowid() const;

    // Runs fn in a transaction: the outermost one is BEGIN IMMEDIATE ... COMMIT, nested ones
    // are savepoints. When fn throws, everything since this transaction began is rolled back
    // and the exception goes on unchanged.
    template <class F>
    std::invoke_result_t<F> transaction(F&& fn);
    bool inTransaction() const { return depth_ > 0; }

    // Runs the statements one after the other in one transaction; yields their total changes.
    std::int64_t batch(const std::vector<BatchStatement>& statements);

    // Inserts one row after the insert test; yields the new row's rowid.
    std::int64_t insert(const TableDef& table, const ColumnValues& values);
    // Updates the rows matching whereSql (with its own ? values after the set values) after
    // the update test; yields the number of changed rows. whereSql must not be empty: pass
    // "1" to address every row.
    std::int64_t update(const TableDef& table, const ColumnValues& set, const QString& whereSql,
                        const Binds& whereBinds = {});
    std::int64_t deleteWhere(const TableDef& table, const QString& whereSql,
                             const Binds& whereBinds = {});
    // Inserts the row, or, when its primary key is taken, updates that row with the same
    // values (the form the settings writer uses: the update part writes key and value).
    void insertOrUpdateOnConflict(const TableDef& table, const ColumnValues& values);

    // Widens the updates by the cascade rules and hands them to the listener. Inside a
    // transaction they are held back until the outermost commit and dropped on rollback.
    void notifyTableUpdates(const TableUpdateSet& updates);
    void setUpdateListener(UpdateListener listener) { listener_ = std::move(listener); }

    const SqliteConnection& connection() const { return connection_; }
    // The statement of this text, prepared at its first use and kept; handed back (reset, its
    // values cleared) when the lease goes.
    StatementCache::Lease prepared(const QString& sql);
    const StatementCache& statements() const { return *statements_; }
    void close();

  private:
    // The shape of an INSERT: its table and the columns it gives (Db::insert's columnBitsOf).
    struct InsertShape {
        QString table;
        std::uint64_t columns = 0;
        bool operator==(const InsertShape&) const = default;
        friend std::size_t qHash(const InsertShape& shape, std::size_t seed = 0) {
            return qHashMulti(seed, shape.table, shape.columns);
        }
    };
    static constexpr qsizetype maxInsertShapes = 256;
    // The INSERT text of these columns, made at the first insert of their shape and kept.
    const QString& insertText(const TableDef& table, const ColumnValues& values);
    struct Fold;
    void runFold(const QString& sql, const Binds& binds,
                 void (*call)(void*, const SqliteArguments&), void* context);
    using PartCall = void (*)(void*, std::size_t, const SqliteArguments&);
    void runFoldInParts(const QString& table, const QString& columns, int parts, PartCall call,
                        void* context, const std::function<void()>& meanwhile);
    void begin();
    void commit();
    void rollback() noexcept;

    // Before the connection, whose fold_rows points at it.
    std::unique_ptr<Fold> fold_;
    SqliteConnection connection_;
    // After the connection, so that its statements are finalised before the connection goes.
    std::unique_ptr<StatementCache> statements_ = std::make_unique<StatementCache>();
    int depth_ = 0;
    std::vector<std::size_t> pendingMarks_;  // pending_ size at each open level
    std::vector<TableUpdate> pending_;
    UpdateListener listener_;
    QHash<InsertShape, QString> insertTexts_;
    QString uncachedText_;  // an INSERT text of a shape that is not kept
};

template <class F>
std::invoke_result_t<F> Db::transaction(F&& fn) {
    begin();
    try {
        if constexpr (std::is_void_v<std::invoke_result_t<F>>) {
            std::forward<F>(fn)();
            commit();
        } else {
            auto result = std::forward<F>(fn)();
            commit();
            return result;
        }
    } catch (...) {
        rollback();
        throw;
    }
}
