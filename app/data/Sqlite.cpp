#include "data/Sqlite.h"

#include <sqlite3.h>

#include <QUrl>

#include <algorithm>
#include <utility>

SqliteConnection::~SqliteConnection() {
    close();
}

SqliteConnection::SqliteConnection(SqliteConnection&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)) {}

SqliteConnection& SqliteConnection::operator=(SqliteConnection&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

SqliteConnection SqliteConnection::open(const QString& path) {
    sqlite3* handle = nullptr;
    const QByteArray file = path.toUtf8();
    const int code =
        sqlite3_open_v2(file.constData(), &handle,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (code != SQLITE_OK) {
        const QString message = handle ? QString::fromUtf8(sqlite3_errmsg(handle))
                                       : QString::fromUtf8(sqlite3_errstr(code));
        const int extended = handle ? sqlite3_extended_errcode(handle) : code;
        sqlite3_close_v2(handle);
        throw SqliteError(code & 0xff, extended, message);
    }
    sqlite3_extended_result_codes(handle, 1);
    return SqliteConnection(handle);
}

SqliteConnection SqliteConnection::openReadOnly(const QString& path, bool immutable) {
    sqlite3* handle = nullptr;
    QByteArray file = path.toUtf8();
    int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX;
    if (immutable) {
        file = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded).toUtf8() +
               QByteArrayLiteral("?immutable=1");
        flags |= SQLITE_OPEN_URI;
    }
    const int code = sqlite3_open_v2(file.constData(), &handle, flags, nullptr);
    if (code != SQLITE_OK) {
        const QString message = handle ? QString::fromUtf8(sqlite3_errmsg(handle))
                                       : QString::fromUtf8(sqlite3_errstr(code));
        const int extended = handle ? sqlite3_extended_errcode(handle) : code;
        sqlite3_close_v2(handle);
        throw SqliteError(code & 0xff, extended, message);
    }
    sqlite3_extended_result_codes(handle, 1);
    return SqliteConnection(handle);
}

void SqliteConnection::close() {
    if (handle_) {
        // Every statement of ours is finalised by its owner; _v2 keeps a stray one harmless.
        sqlite3_close_v2(handle_);
        handle_ = nullptr;
    }
}

void SqliteConnection::setBusyTimeout(int milliseconds) const {
    if (!handle_) throw StateError(QStringLiteral("the database connection is closed"));
    sqlite3_busy_timeout(handle_, milliseconds);
}

void SqliteConnection::throwLastError(int code) const {
    throwLastError(handle_, code);
}

void SqliteConnection::throwLastError(sqlite3* handle, int code) {
    if (!handle) throw SqliteError(code & 0xff, code, QString::fromUtf8(sqlite3_errstr(code)));
    throw SqliteError(code & 0xff, sqlite3_extended_errcode(handle),
                      QString::fromUtf8(sqlite3_errmsg(handle)));
}

SqliteStatement::SqliteStatement(const SqliteConnection& connection, const QString& sql)
    : handle_(connection.handle()) {
    if (!connection.isOpen()) throw StateError(QStringLiteral("the database connection is closed"));
    const QByteArray text = sql.toUtf8();
    const char* tail = nullptr;
    const int code = sqlite3_prepare_v2(connection.handle(), text.constData(),
                                        static_cast<int>(text.size()), &stmt_, &tail);
    if (code != SQLITE_OK) connection.throwLastError(code);
    if (!stmt_) throw StateError(QStringLiteral("no SQL statement given"));
    if (tail && !QByteArray(tail).trimmed().isEmpty()) {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        throw StateError(QStringLiteral("only one SQL statement can be run at a time"));
    }
}

SqliteStatement::~SqliteStatement() {
    if (stmt_) sqlite3_finalize(stmt_);
}

void SqliteStatement::bind(int position, const SqlValue& value) {
    int code = SQLITE_OK;
    if (std::holds_alternative<SqlNull>(value)) {
        code = sqlite3_bind_null(stmt_, position);
    } else if (const auto* i = std::get_if<std::int64_t>(&value)) {
        code = sqlite3_bind_int64(stmt_, position, *i);
    } else if (const auto* d = std::get_if<double>(&value)) {
        code = sqlite3_bind_double(stmt_, position, *d);
    } else {
        const QByteArray utf8 = std::get<QString>(value).toUtf8();
        code = sqlite3_bind_text64(stmt_, position, utf8.constData(),
                                   static_cast<sqlite3_uint64>(utf8.size()), SQLITE_TRANSIENT,
                                   SQLITE_UTF8);
    }
    if (code != SQLITE_OK) SqliteConnection::throwLastError(handle_, code);
}

void SqliteStatement::bindAll(const std::vector<SqlValue>& values) {
    const int expected = sqlite3_bind_parameter_count(stmt_);
    if (static_cast<int>(values.size()) != expected)
        throw StateError(
            QStringLiteral("statement takes %1 values, %2 given").arg(expected).arg(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i) bind(static_cast<int>(i) + 1, values[i]);
}

bool SqliteStatement::step() {
    const int code = sqlite3_step(stmt_);
    if (code == SQLITE_ROW) return true;
    if (code == SQLITE_DONE) return false;
    SqliteConnection::throwLastError(handle_, code);
}

int SqliteStatement::columnCount() const {
    return sqlite3_column_count(stmt_);
}

std::int64_t SqliteStatement::integerAt(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

bool SqliteStatement::isNullAt(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

std::int64_t SqliteArguments::integerAt(int index) const {
    return sqlite3_value_int64(values_[index]);
}

bool SqliteArguments::isNullAt(int index) const {
    return sqlite3_value_type(values_[index]) == SQLITE_NULL;
}

int SqliteStatement::typeAt(int column) const {
    return sqlite3_column_type(stmt_, column);
}

namespace {

// QString::fromUtf8 of the bytes. The short texts the program stores (names, kinds, details:
// ASCII, Arabic and the punctuation of the first planes) are decoded here, with none of Qt's
// set-up for long texts; a longer text, and one with any other sequence (four bytes, a
// surrogate, the private and special ranges, a malformed one), is left to Qt whole.
QString textOfUtf8(const char* data, int size) {
    constexpr int shortText = 64;
    if (size == 0 || size > shortText) return QString::fromUtf8(data, size);
    QString out(size, Qt::Uninitialized);
    auto* to = reinterpret_cast<char16_t*>(out.data());
    char16_t* const first = to;
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    const unsigned char* const end = p + size;
    while (p < end) {
        const unsigned c = *p;
        if (c < 0x80) {
            *to++ = static_cast<char16_t>(c);
            p += 1;
            continue;
        }
        // A continuation byte, with its top bits taken off, is below 0x40.
        if (c - 0xC2 < 0x1E && end - p >= 2) {
            const unsigned d = p[1] ^ 0x80u;
            if (d < 0x40) {
                *to++ = static_cast<char16_t>(((c & 0x1F) << 6) | d);
                p += 2;
                continue;
            }
        } else if (c - 0xE0 < 0x0D && end - p >= 3) {
            const unsigned d1 = p[1] ^ 0x80u;
            const unsigned d2 = p[2] ^ 0x80u;
            if (d1 < 0x40 && d2 < 0x40 && (c != 0xE0 || d1 >= 0x20)) {
                *to++ = static_cast<char16_t>(((c & 0x0F) << 12) | (d1 << 6) | d2);
                p += 3;
                continue;
            }
        }
        return QString::fromUtf8(data, size);
    }
    out.truncate(to - first);
    return out;
}

// The text bytes of a column's value and their count (the text first: asking for it may
// convert the value, and the count is that of the converted bytes). The value's own readers
// take no lock: one call into the statement in all.
std::pair<const char*, int> textBytesOf(sqlite3_value* value) {
    const auto* data = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return {data ? data : "", sqlite3_value_bytes(value)};
}

}  // namespace

QString SqliteStatement::textAt(int column) const {
    const auto [data, size] = textBytesOf(sqlite3_column_value(stmt_, column));
    return textOfUtf8(data, size);
}

std::optional<QString> SqliteStatement::optionalTextAt(int column) const {
    sqlite3_value* value = sqlite3_column_value(stmt_, column);
    if (sqlite3_value_type(value) == SQLITE_NULL) return std::nullopt;
    const auto [data, size] = textBytesOf(value);
    return textOfUtf8(data, size);
}

std::optional<std::int64_t> SqliteStatement::optionalIntegerAt(int column) const {
    sqlite3_value* value = sqlite3_column_value(stmt_, column);
    if (sqlite3_value_type(value) == SQLITE_NULL) return std::nullopt;
    return sqlite3_value_int64(value);
}

QString SqliteStatement::repeatedTextAt(int column) const {
    const auto [data, size] = textBytesOf(sqlite3_column_value(stmt_, column));
    const auto place = static_cast<std::size_t>(column);
    if (columnTexts_.size() <= place) columnTexts_.resize(place + 1);
    return textOf(columnTexts_[place], data, static_cast<std::size_t>(size));
}

namespace {

// A value of a type other than TEXT or BLOB as a row holds it.
SqlValue numberOrNull(sqlite3_value* value, int type) {
    if (type == SQLITE_INTEGER) return static_cast<std::int64_t>(sqlite3_value_int64(value));
    if (type == SQLITE_FLOAT) return sqlite3_value_double(value);
    return SqlNull{};
}

bool isTextOrBytes(int type) {
    return type == SQLITE_TEXT || type == SQLITE_BLOB;
}

}  // namespace

SqlValue SqliteStatement::valueAt(int column) const {
    sqlite3_value* value = sqlite3_column_value(stmt_, column);
    const int type = sqlite3_value_type(value);
    if (!isTextOrBytes(type)) return numberOrNull(value, type);
    const auto* data = static_cast<const char*>(sqlite3_value_blob(value));
    return QString::fromUtf8(data ? data : "", sqlite3_value_bytes(value));
}

ResultRow SqliteStatement::row() {
    ResultRow out;
    readRow(out);
    return out;
}

void SqliteStatement::readRow(ResultRow& into) {
    const int count = columnCount();
    // A statement run again after the schema changed was prepared anew by SQLite and may
    // answer other columns: its labels are read again then.
    const bool preparedAnew = sqlite3_stmt_status(stmt_, SQLITE_STMTSTATUS_REPREPARE, 1) > 0;
    if (labels_ && preparedAnew) {
        labels_.reset();
        columnTexts_.clear();
    }
    if (!labels_) {
        auto labels = std::make_shared<std::vector<QString>>();
        labels->reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            labels->push_back(QString::fromUtf8(sqlite3_column_name(stmt_, i)));
        labels_ = std::move(labels);
    }
    if (into.labels_ != labels_) into.labels_ = labels_;
    std::vector<SqlValue>& values = into.values_;
    values.clear();
    values.reserve(static_cast<std::size_t>(count));
    columnTexts_.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        // One call into the statement per column; the value's own readers take no lock. The
        // value is read here, on the thread that steps the statement, before the next step.
        sqlite3_value* value = sqlite3_column_value(stmt_, i);
        const int type = sqlite3_value_type(value);
        if (!isTextOrBytes(type)) {
            values.push_back(numberOrNull(value, type));
            continue;
        }
        // TEXT (and, should one ever appear, a BLOB read as its bytes).
        const auto* data = static_cast<const char*>(sqlite3_value_blob(value));
        const auto size = static_cast<std::size_t>(sqlite3_value_bytes(value));
        values.emplace_back(
            textOf(columnTexts_[static_cast<std::size_t>(i)], data ? data : "", size));
    }
}

// The texts that repeat down a column (a user's name, a kind of entry, a device) come again
// and again within a few rows: each of the last few is kept and shared when it comes again.
const QString& SqliteStatement::textOf(ColumnTexts& column, const char* data, std::size_t size) {
    const std::string_view bytes(data, size);
    for (std::size_t k = 0; k < column.used; ++k)
        if (column.known[k].bytes == bytes) return column.known[k].text;
    KnownText& slot = column.known[column.next];
    column.next = (column.next + 1) % column.known.size();
    column.used = std::min(column.used + 1, column.known.size());
    slot.bytes.assign(bytes);
    slot.text = textOfUtf8(data, static_cast<int>(size));
    return slot.text;
}

void SqliteStatement::reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

bool SqliteStatement::isRunning() const {
    return sqlite3_stmt_busy(stmt_) != 0;
}
