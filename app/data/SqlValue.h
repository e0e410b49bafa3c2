#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

// One SQL value as SQLite hands it over or takes it: NULL, INTEGER, REAL or TEXT.
using SqlNull = std::monostate;
using SqlValue = std::variant<SqlNull, std::int64_t, double, QString>;

inline bool isNull(const SqlValue& v) {
    return std::holds_alternative<SqlNull>(v);
}

// One result row: column labels (shared by all rows of one result) and their values.
class ResultRow {
  public:
    ResultRow() = default;
    ResultRow(std::shared_ptr<const std::vector<QString>> labels, std::vector<SqlValue> values)
        : labels_(std::move(labels)), values_(std::move(values)) {}

    // The value under a label, or nullptr when the row has no such label. The hint is the
    // position where the label is expected (a reader walking the columns of SELECT * in
    // order); it is looked at first.
    const SqlValue* find(const QString& label, std::size_t hint = 0) const {
        if (!labels_) return nullptr;
        if (hint < labels_->size() && (*labels_)[hint] == label) return &values_[hint];
        for (std::size_t i = 0; i < labels_->size(); ++i)
            if ((*labels_)[i] == label) return &values_[i];
        return nullptr;
    }
    // The value under a label; NULL when the label is missing.
    SqlValue value(const QString& label, std::size_t hint = 0) const {
        const SqlValue* v = find(label, hint);
        return v ? *v : SqlValue{};
    }
    std::size_t size() const { return values_.size(); }
    const QString& label(std::size_t i) const { return (*labels_)[i]; }
    const SqlValue& at(std::size_t i) const { return values_[i]; }
    // The labels of the result this row belongs to (the same object for all its rows).
    const std::shared_ptr<const std::vector<QString>>& labels() const { return labels_; }

  private:
    friend class SqliteStatement;  // refills one row in place as a statement steps
    std::shared_ptr<const std::vector<QString>> labels_;
    std::vector<SqlValue> values_;
};

// Column name and value pairs in column order, as written by an insert or an update.
using ColumnValues = std::vector<std::pair<QString, SqlValue>>;
