#include "data/Db.h"

#include <sqlite3.h>

#include <QStringList>
#include <algorithm>
#include <optional>
#include <thread>

#include "data/AppConnection.h"
#include "data/RowCheck.h"

namespace {

QString quoted(const QString& name) {
    return QLatin1Char('"') + name + QLatin1Char('"');
}

void requireWhere(const QString& whereSql) {
    if (whereSql.trimmed().isEmpty())
        throw InvalidDataError(
            QStringLiteral("a WHERE condition is required (\"1\" for all rows)"));
}

}  // namespace

// The fold running on the connection, if any, and what its row callback threw.
struct Db::Fold {
    void (*call)(void*, const SqliteArguments&) = nullptr;
    void* context = nullptr;
    std::exception_ptr failure;

    static void step(sqlite3_context* sqlite, int count, sqlite3_value** values) {
        Fold& fold = *static_cast<Fold*>(sqlite3_user_data(sqlite));
        if (!fold.call) {
            sqlite3_result_error(sqlite, "fold_rows is read by Db::foldRows only", -1);
            return;
        }
        try {
            fold.call(fold.context, SqliteArguments(values, count));
        } catch (...) {
            fold.failure = std::current_exception();
            fold.call = nullptr;
            sqlite3_result_error(sqlite, "the fold's reader failed", -1);
        }
    }
    static void done(sqlite3_context* sqlite) { sqlite3_result_null(sqlite); }
};

Db::Db(SqliteConnection connection)
    : fold_(std::make_unique<Fold>()), connection_(std::move(connection)) {
    if (!connection_.isOpen()) return;
    // Direct only: a view or a trigger of the file cannot call it.
    const int code = sqlite3_create_function_v2(connection_.handle(), "fold_rows", -1,
                                                SQLITE_UTF8 | SQLITE_DIRECTONLY, fold_.get(),
                                                nullptr, &Fold::step, &Fold::done, nullptr);
    if (code != SQLITE_OK) connection_.throwLastError(code);
}

namespace {

// Rowids first to last, both included; empty when last < first.
struct RowidSpan {
    std::int64_t first = 1;
    std::int64_t last = 0;
};

// low..high cut into at most `parts` spans of about the same width, in unsigned arithmetic so
// that no span of the whole 64-bit range overflows.
std::vector<RowidSpan> cutSpans(std::int64_t low, std::int64_t high, int parts) {
    const std::uint64_t width = static_cast<std::uint64_t>(high) - static_cast<std::uint64_t>(low);
    std::uint64_t n = static_cast<std::uint64_t>(std::max(parts, 1));
    if (width < n - 1) n = width + 1;
    const std::uint64_t per = width / n + 1;
    std::vector<RowidSpan> spans;
    for (std::uint64_t offset = 0; spans.size() < n; offset += per) {
        const std::uint64_t end = width - offset < per ? width : offset + per - 1;
        spans.push_back({static_cast<std::int64_t>(static_cast<std::uint64_t>(low) + offset),
                         static_cast<std::int64_t>(static_cast<std::uint64_t>(low) + end)});
        if (end == width) break;
    }
    return spans;
}

// One part's fold: its place and how far it got, on its own thread.
struct PartRun {
    void (*call)(void*, std::size_t, const SqliteArguments&) = nullptr;
    void* context = nullptr;
    std::size_t part = 0;
    std::size_t rows = 0;
    bool started = false;
    std::exception_ptr failure;

    static void row(void* self, const SqliteArguments& args) {
        auto& run = *static_cast<PartRun*>(self);
        ++run.rows;
        run.call(run.context, run.part, args);
    }
};

}  // namespace

void Db::runFoldInParts(const QString& table, const QString& columns, int parts, PartCall call,
                        void* context, const std::function<void()>& meanwhile) {
    const QString whole =
        QStringLiteral("SELECT fold_rows(") + columns + QStringLiteral(") FROM ") + quoted(table);
    const QString inSpan = whole + QStringLiteral(" WHERE rowid BETWEEN ? AND ?");
    const char* file = sqlite3_db_filename(connection_.handle(), "main");
    const QString path = file ? QString::fromUtf8(file) : QString();
    // The read lock, taken by the first read after BEGIN and held to the end: no one can
    // commit while it is held. Inside a transaction the outer one holds what it holds.
    const bool own = !inTransaction();
    if (own) execute(QStringLiteral("BEGIN"));
    try {
        // Each end by its own subquery: SQLite finds a lone min or max at the end of the
        // table's tree, and scans the whole table for the two in one.
        const ResultRow ends = *queryOne(
            QStringLiteral("SELECT (SELECT min(rowid) FROM ") + quoted(table) +
            QStringLiteral("), (SELECT max(rowid) FROM ") + quoted(table) + QStringLiteral(")"));
        const auto* low = std::get_if<std::int64_t>(&ends.at(0));
        const auto* high = std::get_if<std::int64_t>(&ends.at(1));
        std::vector<RowidSpan> spans;
        if (low && high && own && !path.isEmpty()) spans = cutSpans(*low, *high, parts);
        std::vector<PartRun> runs(spans.size() > 1 ? spans.size() : 0);
        for (std::size_t i = 0; i < runs.size(); ++i) {
            runs[i].call = call;
            runs[i].context = context;
            runs[i].part = i;
        }
        const auto foldSpan = [&](Db& db, std::size_t i) {
            db.runFold(inSpan, {spans[i].first, spans[i].last}, &PartRun::row, &runs[i]);
        };
        std::vector<std::thread> threads;
        try {
            for (std::size_t i = 0; i < runs.size(); ++i)
                threads.emplace_back([&, i] {
                    PartRun& run = runs[i];
                    try {
                        Db side(SqliteConnection::openReadOnly(path));
                        side.connection().setBusyTimeout(appBusyTimeoutMs);
                        // A part reads its span once, front to back: a few pages of cache
                        // serve it, and what this thread allocates stays with its own heap
                        // after it ends.
                        side.execute(QStringLiteral("PRAGMA cache_size = -256"));
                        run.started = true;
                        foldSpan(side, i);
                    } catch (...) {
                        run.failure = std::current_exception();
                    }
                });
        } catch (...) {
            // No thread for the rest: they are folded here below.
        }
        std::exception_ptr failure;
        try {
            meanwhile();
        } catch (...) {
            failure = std::current_exception();
        }
        for (std::thread& t : threads) t.join();
        // A part that met a failure after its first row has counted some rows: its failure
        // stands. One that never started, or failed before any row (its connection would not
        // open, the file was busy), is folded here, under the same lock.
        for (std::size_t i = 0; i < runs.size() && !failure; ++i) {
            PartRun& run = runs[i];
            if (run.failure && run.rows > 0) failure = run.failure;
        }
        for (std::size_t i = 0; i < runs.size() && !failure; ++i) {
            PartRun& run = runs[i];
            if (i < threads.size() && run.started && !run.failure) continue;
            run.rows = 0;
            run.failure = nullptr;
            foldSpan(*this, i);
        }
        if (failure) std::rethrow_exception(failure);
        if (runs.empty()) {
            PartRun here;
            here.call = call;
            here.context = context;
            runFold(whole, {}, &PartRun::row, &here);
        }
    } catch (...) {
        if (own) {
            try {
                execute(QStringLiteral("ROLLBACK"));
            } catch (...) {
                // The failure that brought us here is the one to report.
            }
        }
        throw;
    }
    if (own) execute(QStringLiteral("COMMIT"));
}

Db::Db(Db&&) noexcept = default;
Db::~Db() = default;

void Db::runFold(const QString& sql, const Binds& binds,
                 void (*call)(void*, const SqliteArguments&), void* context) {
    if (fold_->call || fold_->failure)
        throw StateError(QStringLiteral("a fold is already running on this connection"));
    const StatementCache::Lease statement = prepared(sql);
    statement->bindAll(binds);
    fold_->call = call;
    fold_->context = context;
    try {
        while (statement->step()) {
        }
    } catch (...) {
        // The reader's own failure rather than the statement's word for it.
        const std::exception_ptr failure =
            fold_->failure ? fold_->failure : std::current_exception();
        *fold_ = Fold{};
        std::rethrow_exception(failure);
    }
    *fold_ = Fold{};
}

Db Db::open(const QString& path) {
    return Db(SqliteConnection::open(path));
}

void Db::close() {
    if (statements_) statements_->clear();
    connection_.close();
}

StatementCache::Lease Db::prepared(const QString& sql) {
    if (!statements_) throw StateError(QStringLiteral("the database connection is closed"));
    return statements_->take(connection_, sql);
}

std::int64_t Db::execute(const QString& sql, const Binds& binds) {
    const StatementCache::Lease statement = prepared(sql);
    statement->bindAll(binds);
    const sqlite3_int64 before = sqlite3_total_changes64(connection_.handle());
    while (statement->step()) {
    }
    const sqlite3_int64 after = sqlite3_total_changes64(connection_.handle());
    // sqlite3_changes keeps the count of the last INSERT, UPDATE or DELETE, so it is only this
    // statement's count when the total moved.
    return after != before ? sqlite3_changes64(connection_.handle()) : 0;
}

std::vector<ResultRow> Db::query(const QString& sql, const Binds& binds) {
    const StatementCache::Lease statement = prepared(sql);
    statement->bindAll(binds);
    std::vector<ResultRow> rows;
    while (statement->step()) rows.push_back(statement->row());
    return rows;
}

std::optional<ResultRow> Db::queryOne(const QString& sql, const Binds& binds) {
    const StatementCache::Lease statement = prepared(sql);
    statement->bindAll(binds);
    if (!statement->step()) return std::nullopt;
    return statement->row();
}

std::int64_t Db::lastInsertRowid() const {
    if (!connection_.isOpen())
        throw StateError(QStringLiteral("the database connection is closed"));
    return sqlite3_last_insert_rowid(connection_.handle());
}

namespace {

// The statements of the savepoint of a nesting level ("SAVEPOINT s1", "RELEASE s1",
// "ROLLBACK TO s1"), made once for the levels most transactions reach.
struct SavepointTexts {
    QString savepoint;
    QString release;
    QString rollbackTo;

    static SavepointTexts of(int level) {
        const QString name = QStringLiteral(" s%1").arg(level);
        return {QStringLiteral("SAVEPOINT") + name, QStringLiteral("RELEASE") + name,
                QStringLiteral("ROLLBACK TO") + name};
    }
};

const SavepointTexts& savepointTexts(int level) {
    constexpr int keptLevels = 8;
    static const std::vector<SavepointTexts> kept = [] {
        std::vector<SavepointTexts> out;
        for (int i = 0; i < keptLevels; ++i) out.push_back(SavepointTexts::of(i));
        return out;
    }();
    if (level >= 0 && level < keptLevels) return kept[static_cast<std::size_t>(level)];
    thread_local SavepointTexts deeper;
    deeper = SavepointTexts::of(level);
    return deeper;
}

}  // namespace

void Db::begin() {
    if (depth_ == 0)
        execute(QStringLiteral("BEGIN IMMEDIATE"));
    else
        execute(savepointTexts(depth_).savepoint);
    pendingMarks_.push_back(pending_.size());
    ++depth_;
}

void Db::commit() {
    if (depth_ == 1) {
        execute(QStringLiteral("COMMIT"));
        --depth_;
        pendingMarks_.pop_back();
        std::vector<TableUpdate> updates = std::move(pending_);
        pending_.clear();
        if (!updates.empty()) notifyTableUpdates(TableUpdateSet(updates.begin(), updates.end()));
    } else {
        execute(savepointTexts(depth_ - 1).release);
        --depth_;
        pendingMarks_.pop_back();
    }
}

void Db::rollback() noexcept {
    // Nothing is open when the failure came after the outermost commit (from a listener).
    if (depth_ == 0) return;
    const int level = depth_ - 1;
    --depth_;
    pending_.resize(pendingMarks_.back());
    pendingMarks_.pop_back();
    sqlite3* handle = connection_.handle();
    if (!handle) return;
    // Some failures (a full disk, an I/O error) make SQLite roll the whole transaction back on
    // its own; then there is nothing left to undo here.
    if (sqlite3_get_autocommit(handle)) return;
    try {
        if (level == 0) {
            execute(QStringLiteral("ROLLBACK"));
        } else {
            execute(savepointTexts(level).rollbackTo);
            execute(savepointTexts(level).release);
        }
    } catch (...) {
        // The caller's exception is the one that matters; it propagates unchanged.
    }
}

std::int64_t Db::batch(const std::vector<BatchStatement>& statements) {
    return transaction([&] {
        std::int64_t total = 0;
        for (const BatchStatement& s : statements) total += execute(s.sql, s.binds);
        return total;
    });
}

namespace {

// INSERT INTO "t" ("a", "b") VALUES (?, ?) of the columns given, in their order.
QString insertTextOf(const TableDef& table, const ColumnValues& values) {
    QString sql = QStringLiteral("INSERT INTO ") + quoted(table.name);
    if (values.empty()) return sql + QStringLiteral(" DEFAULT VALUES");
    QStringList names, marks;
    for (const auto& [name, value] : values) {
        names << quoted(name);
        marks << QStringLiteral("?");
    }
    return sql + QStringLiteral(" (") + names.join(QStringLiteral(", ")) +
           QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// The columns given as bits of their places in the table, when they come in the table's order
// (as a companion gives them) among its first 64; none otherwise.
std::optional<std::uint64_t> columnBitsOf(const TableDef& table, const ColumnValues& values) {
    constexpr std::size_t bits = 64;
    std::uint64_t out = 0;
    std::size_t k = 0;
    const std::size_t end = std::min(table.columns.size(), bits);
    for (const auto& [name, value] : values) {
        while (k < end && table.columns[k].name != name) ++k;
        if (k == end) return std::nullopt;
        out |= std::uint64_t{1} << k;
        ++k;
    }
    return out;
}

}  // namespace

const QString& Db::insertText(const TableDef& table, const ColumnValues& values) {
    const std::optional<std::uint64_t> columns = columnBitsOf(table, values);
    if (!columns) {
        uncachedText_ = insertTextOf(table, values);
        return uncachedText_;
    }
    const InsertShape shape{table.name, *columns};
    const auto found = insertTexts_.constFind(shape);
    if (found != insertTexts_.constEnd()) return *found;
    // The program writes a few dozen shapes; a bound keeps a caller of ever new ones in check.
    if (insertTexts_.size() >= maxInsertShapes) insertTexts_.clear();
    return *insertTexts_.insert(shape, insertTextOf(table, values));
}

std::int64_t Db::insert(const TableDef& table, const ColumnValues& values) {
    checkRow(table, values, true);
    {
        const StatementCache::Lease statement = prepared(insertText(table, values));
        int position = 1;
        for (const auto& [name, value] : values) statement->bind(position++, value);
        while (statement->step()) {
        }
    }
    const std::int64_t rowid = lastInsertRowid();
    notifyTableUpdates({{table.name, UpdateKind::insert}});
    return rowid;
}

std::int64_t Db::update(const TableDef& table, const ColumnValues& set, const QString& whereSql,
                        const Binds& whereBinds) {
    checkRow(table, set, false);
    if (set.empty()) throw InvalidDataError(table.name + QStringLiteral(": nothing to update"));
    requireWhere(whereSql);
    QStringList parts;
    Binds binds;
    for (const auto& [name, value] : set) {
        parts << quoted(name) + QStringLiteral(" = ?");
        binds.push_back(value);
    }
    binds.insert(binds.end(), whereBinds.begin(), whereBinds.end());
    const std::int64_t changes =
        execute(QStringLiteral("UPDATE ") + quoted(table.name) + QStringLiteral(" SET ") +
                    parts.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") + whereSql,
                binds);
    if (changes > 0) notifyTableUpdates({{table.name, UpdateKind::update}});
    return changes;
}

std::int64_t Db::deleteWhere(const TableDef& table, const QString& whereSql,
                             const Binds& whereBinds) {
    requireWhere(whereSql);
    const std::int64_t changes = execute(
        QStringLiteral("DELETE FROM ") + quoted(table.name) + QStringLiteral(" WHERE ") + whereSql,
        whereBinds);
    if (changes > 0) notifyTableUpdates({{table.name, UpdateKind::remove}});
    return changes;
}

void Db::insertOrUpdateOnConflict(const TableDef& table, const ColumnValues& values) {
    checkRow(table, values, true);
    if (values.empty()) throw InvalidDataError(table.name + QStringLiteral(": nothing to insert"));
    QStringList names, marks, sets, keys;
    Binds binds;
    for (const auto& [name, value] : values) {
        names << quoted(name);
        marks << QStringLiteral("?");
        binds.push_back(value);
    }
    for (const auto& [name, value] : values) {
        sets << quoted(name) + QStringLiteral(" = ?");
        binds.push_back(value);
    }
    for (const QString& key : table.primaryKey) keys << quoted(key);
    execute(QStringLiteral("INSERT INTO ") + quoted(table.name) + QStringLiteral(" (") +
                names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                marks.join(QStringLiteral(", ")) + QStringLiteral(") ON CONFLICT (") +
                keys.join(QStringLiteral(", ")) + QStringLiteral(") DO UPDATE SET ") +
                sets.join(QStringLiteral(", ")),
            binds);
    notifyTableUpdates({{table.name, UpdateKind::insert}});
}

void Db::notifyTableUpdates(const TableUpdateSet& updates) {
    if (depth_ > 0) {
        pending_.insert(pending_.end(), updates.begin(), updates.end());
        return;
    }
    if (listener_) listener_(widenTableUpdates(updates));
}
