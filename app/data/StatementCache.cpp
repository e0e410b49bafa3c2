/*
 * Lends prepared statements by SQL text. take moves a kept one out of list and index, or prepares
 * one; the lease's destructor passes it to giveBack, which resets it and puts it at the front. The
 * cache must outlive its leases.
 */
#include "data/StatementCache.h"

StatementCache::Lease::~Lease() {
    // A moved-from lease keeps cache_ but has no statement_, so it gives nothing back.
    if (cache_ && statement_) cache_->giveBack(sql_, std::move(statement_));
}

StatementCache::Lease StatementCache::take(const SqliteConnection& connection, const QString& sql) {
    if (!connection.isOpen()) throw StateError(QStringLiteral("the database connection is closed"));
    const auto found = bySql_.find(sql);
    if (found != bySql_.end()) {
        const auto kept = found.value();
        std::unique_ptr<SqliteStatement> statement = std::move(kept->statement);
        bySql_.erase(found);
        idle_.erase(kept);
        return Lease(this, sql, std::move(statement));
    }
    auto statement = std::make_unique<SqliteStatement>(connection, sql);
    ++prepared_;
    return Lease(this, sql, std::move(statement));
}

void StatementCache::giveBack(const QString& sql, std::unique_ptr<SqliteStatement> statement) {
    statement->reset();
    // Another one of the same text came back first (this one was the second of a nested use):
    // one of them is enough.
    if (capacity_ == 0 || bySql_.contains(sql)) return;
    idle_.push_front(Kept{sql, std::move(statement)});
    bySql_.insert(sql, idle_.begin());
    if (idle_.size() > capacity_) {
        // The key is read from the last node, so its index entry goes before the node.
        bySql_.remove(idle_.back().sql);
        idle_.pop_back();
    }
}

void StatementCache::clear() {
    bySql_.clear();
    idle_.clear();
}
