#include "documents/ExcelExport.h"

#include <xlsxwriter.h>

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <algorithm>
#include <atomic>
#include <limits>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <variant>

#include "data/AppDatabase.h"
#include "data/Db.h"
#include "data/Enums.h"
#include "data/LocalDayNumbers.h"
#include "documents/Delivery.h"
#include "documents/ReportFiles.h"
#include "engine/EnumLabels.h"
#include "shell/MoneyText.h"
#include "shell/OffUiThread.h"

namespace {

[[noreturn]] void failWorkbook(const char* sentence) {
    throw std::runtime_error(sentence);
}

QString statusText(std::int64_t status) {
    switch (status) {
        case 0:
            return QStringLiteral("شغال");
        case 1:
            return QStringLiteral("خلص");
        case 2:
            return QStringLiteral("متعثر");
        case 3:
            return QStringLiteral("ملغي");
    }
    return QString::number(status);
}

QString paymentKindText(std::int64_t kind) {
    if (kind < 0 || kind >= enumCount<PaymentKind>()) return QString::number(kind);
    return paymentKindLabel(static_cast<PaymentKind>(kind));
}

QString paymentMethodText(std::int64_t method) {
    if (method < 0 || method >= enumCount<PaymentMethod>()) return QString::number(method);
    return paymentMethodLabel(static_cast<PaymentMethod>(method));
}

QString dayText(const QDate& day) {
    return QStringLiteral("%1-%2-%3")
        .arg(day.year())
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.day(), 2, 10, QLatin1Char('0'));
}

// The day texts of stored instants met in one pass: each local day is asked of the zone and
// written out once. Not thread-safe; each sheet keeps its own.
class DayTexts {
  public:
    const QByteArray& of(std::int64_t unixSeconds) {
        const std::int64_t day = days_.dayOf(unixSeconds);
        auto it = texts_.find(day);
        if (it == texts_.end())
            it = texts_.emplace(day, dayText(QDate::fromJulianDay(day)).toUtf8()).first;
        return it->second;
    }

  private:
    LocalDayNumbers days_;
    std::unordered_map<std::int64_t, QByteArray> texts_;
};

// A column's text, "" for NULL.
QString textAt(const ResultRow& row, std::size_t i) {
    const SqlValue& v = row.at(i);
    if (const auto* s = std::get_if<QString>(&v)) return *s;
    if (const auto* n = std::get_if<std::int64_t>(&v)) return QString::number(*n);
    if (const auto* d = std::get_if<double>(&v)) return QString::number(*d, 'g', 17);
    return QString();
}

std::optional<QString> optionalTextAt(const ResultRow& row, std::size_t i) {
    if (isNull(row.at(i))) return std::nullopt;
    return textAt(row, i);
}

std::int64_t wholeAt(const ResultRow& row, std::size_t i) {
    const SqlValue& v = row.at(i);
    if (const auto* n = std::get_if<std::int64_t>(&v)) return *n;
    if (const auto* d = std::get_if<double>(&v)) return static_cast<std::int64_t>(*d);
    return 0;
}

std::optional<std::int64_t> optionalWholeAt(const ResultRow& row, std::size_t i) {
    if (isNull(row.at(i))) return std::nullopt;
    return wholeAt(row, i);
}

bool forbiddenInXml(char16_t c) {
    return (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c == 0xFFFE || c == 0xFFFF;
}

void check(lxw_error error) {
    if (error == LXW_NO_ERROR) return;
    if (error == LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE)
        failWorkbook("البيانات أكبر من اللي صفحة Excel تشيله.");
    failWorkbook("مقدرناش نكتب ملف Excel — اتأكد إن فيه مساحة فاضية.");
}

// Closes the workbook when an error leaves the writer early (its temporary files go with it).
struct WorkbookCloser {
    lxw_workbook* workbook;
    ~WorkbookCloser() {
        if (workbook) workbook_close(workbook);
    }
};

}  // namespace

QString xmlSafeText(const QString& text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    // Most texts hold nothing to take out: they are handed back as they are.
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (forbiddenInXml(c.unicode()) || c.isSurrogate()) break;
    }
    if (i == n) return text;
    QString kept;
    kept.reserve(n);
    kept.append(text.constData(), i);
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
            kept.append(c);
            kept.append(text[++i]);
            continue;
        }
        if (c.isSurrogate() || forbiddenInXml(c.unicode())) continue;
        kept.append(c);
    }
    return kept;
}

namespace {

// Whether text[i] opens a run "_xHHHH_" (four hex digits), which a spreadsheet reader takes for
// the character of that code.
bool opensCodeRun(const QString& text, qsizetype i) {
    if (i + 7 > text.size() || text[i] != u'_' || text[i + 1] != u'x' || text[i + 6] != u'_')
        return false;
    for (qsizetype k = i + 2; k < i + 6; ++k) {
        const char16_t c = text[k].unicode();
        const bool hex =
            (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (!hex) return false;
    }
    return true;
}

}  // namespace

QByteArray workbookText(const QString& text, bool* cut) {
    const QString safe = xmlSafeText(text);
    // The "_" that opens a code run is written as its own code, "_x005F_", as spreadsheet
    // writers do, so the run reads back as it was typed. The cell's limit counts characters as
    // the file holds them, the escapes included: the text ends before the first character that
    // would pass it, never inside a surrogate pair.
    if (safe.size() <= mostCellCharacters && !safe.contains(QLatin1String("_x"))) {
        if (cut) *cut = false;
        return safe.toUtf8();
    }
    static const QString escapedUnderscore = QStringLiteral("_x005F_");
    QString out;
    qsizetype written = 0;
    bool wasCut = false;
    for (qsizetype i = 0; i < safe.size();) {
        const bool escape = opensCodeRun(safe, i);
        const bool pair = safe[i].isHighSurrogate() && i + 1 < safe.size();
        const qsizetype width = escape ? escapedUnderscore.size() : 1;
        if (written + width > mostCellCharacters) {
            wasCut = true;
            break;
        }
        if (escape)
            out.append(escapedUnderscore);
        else
            out.append(safe.constData() + i, pair ? 2 : 1);
        written += width;
        i += pair ? 2 : 1;
    }
    if (cut) *cut = wasCut;
    return out.toUtf8();
}

void WorkbookRow::text(const QString& text) {
    if (text.isEmpty()) {
        utf8Text(QByteArray());
        return;
    }
    bool cut = false;
    utf8Text(workbookText(text, &cut));
    if (cut) ++cutTexts_;
}

QString isoDateOrEmpty(const std::optional<QDateTime>& moment) {
    if (!moment || !moment->isValid()) return QString();
    return dayText(moment->toLocalTime().date());
}

void ExportTablesFeed::publishSizes(const std::array<std::size_t, tableCount>& sizes) {
    sizes_ = sizes;
    sized_.store(1);
    sized_.notify_all();
}

void ExportTablesFeed::publishRows(Table table, std::size_t ready) {
    ready_[table].store(ready);
    ready_[table].notify_all();
}

void ExportTablesFeed::fail() {
    failed_.store(true);
    sized_.store(2);
    sized_.notify_all();
    for (auto& ready : ready_) {
        ready.store(std::numeric_limits<std::size_t>::max());
        ready.notify_all();
    }
    monthRows.close(true);
    paymentRows.close(true);
    expenseRows.close(true);
}

void ExportTablesFeed::abandon() {
    abandoned_.store(true);
    monthRows.abandon();
    paymentRows.abandon();
    expenseRows.abandon();
}

void ExportTablesFeed::throwIfFailed() const {
    if (failed_.load()) failWorkbook("مقدرناش نقرا البيانات.");
}

void ExportTablesFeed::waitForSizes() {
    for (int seen = sized_.load(); seen == 0; seen = sized_.load()) sized_.wait(seen);
    throwIfFailed();
}

void ExportTablesFeed::waitForRows(Table table, std::size_t count) {
    for (std::size_t have = ready_[table].load(); have < count; have = ready_[table].load())
        ready_[table].wait(have);
    throwIfFailed();
}

std::size_t ExportTablesFeed::size(Table table) const {
    return table < tableCount ? sizes_[table] : 0;
}

namespace {

// What a stored column holds, as the field of a line takes it.
template <class T>
T storedValueAt(const ResultRow& row, std::size_t i) {
    if constexpr (std::is_same_v<T, bool>) {
        return wholeAt(row, i) != 0;
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
        return wholeAt(row, i);
    } else if constexpr (std::is_same_v<T, QString>) {
        return textAt(row, i);
    } else if constexpr (std::is_same_v<T, std::optional<std::int64_t>>) {
        return optionalWholeAt(row, i);
    } else {
        static_assert(std::is_same_v<T, std::optional<QString>>, "a field of no stored kind");
        return optionalTextAt(row, i);
    }
}

// One stored column and the field of the line it is read into.
template <class Line>
struct StoredColumn {
    const char* name;
    std::variant<bool Line::*, std::int64_t Line::*, QString Line::*,
                 std::optional<std::int64_t> Line::*, std::optional<QString> Line::*>
        field;
};

// A table as the workbook reads it: its stored columns, each into its field, every row in id
// order.
template <class Line>
struct StoredTable {
    const char* name;
    std::vector<StoredColumn<Line>> columns;

    QString selectSql() const {
        QStringList names;
        for (const StoredColumn<Line>& column : columns) names << QLatin1String(column.name);
        return QStringLiteral("SELECT ") + names.join(QStringLiteral(", ")) +
               QStringLiteral(" FROM ") + QLatin1String(name) + QStringLiteral(" ORDER BY id");
    }
    Line lineOf(const ResultRow& row) const {
        Line line;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            std::visit(
                [&](auto field) {
                    using Value = std::remove_reference_t<decltype(line.*field)>;
                    line.*field = storedValueAt<Value>(row, i);
                },
                columns[i].field);
        }
        return line;
    }
};

using CustomerLine = ExportTables::CustomerLine;
using ContractLine = ExportTables::ContractLine;
using MonthLine = ExportTables::MonthLine;
using PaymentLine = ExportTables::PaymentLine;
using ExpenseLine = ExportTables::ExpenseLine;

const StoredTable<CustomerLine>& storedCustomers() {
    static const StoredTable<CustomerLine> table{
        "customers",
        {{"id", &CustomerLine::id},
         {"name", &CustomerLine::name},
         {"phone1", &CustomerLine::phone1},
         {"phone2", &CustomerLine::phone2},
         {"national_id", &CustomerLine::nationalId},
         {"address", &CustomerLine::address},
         {"guarantor_name", &CustomerLine::guarantorName},
         {"guarantor_phone", &CustomerLine::guarantorPhone},
         {"archived", &CustomerLine::archived}}};
    return table;
}

const StoredTable<ContractLine>& storedContracts() {
    static const StoredTable<ContractLine> table{
        "contracts",
        {{"id", &ContractLine::id},
         {"customer_id", &ContractLine::customerId},
         {"device_name", &ContractLine::deviceName},
         {"device_serial", &ContractLine::deviceSerial},
         {"sale_date", &ContractLine::saleDate},
         {"cost", &ContractLine::cost},
         {"cash_price", &ContractLine::cashPrice},
         {"down_payment", &ContractLine::downPayment},
         {"total_deferred", &ContractLine::totalDeferred},
         {"months", &ContractLine::months},
         {"installment_amount", &ContractLine::installmentAmount},
         {"status", &ContractLine::status},
         {"write_off", &ContractLine::writeOff}}};
    return table;
}

const StoredTable<MonthLine>& storedMonths() {
    static const StoredTable<MonthLine> table{"installment_rows",
                                              {{"contract_id", &MonthLine::contractId},
                                               {"number", &MonthLine::number},
                                               {"due_date", &MonthLine::dueDate},
                                               {"original_amount", &MonthLine::originalAmount},
                                               {"amount_due", &MonthLine::amountDue},
                                               {"amount_paid", &MonthLine::amountPaid},
                                               {"written_off", &MonthLine::writtenOff},
                                               {"paid_at", &MonthLine::paidAt},
                                               {"note", &MonthLine::note},
                                               {"settled", &MonthLine::settled},
                                               {"note_done", &MonthLine::noteDone},
                                               {"missed", &MonthLine::missed}}};
    return table;
}

const StoredTable<PaymentLine>& storedPayments() {
    static const StoredTable<PaymentLine> table{"payments",
                                                {{"id", &PaymentLine::id},
                                                 {"contract_id", &PaymentLine::contractId},
                                                 {"amount", &PaymentLine::amount},
                                                 {"paid_at", &PaymentLine::paidAt},
                                                 {"kind", &PaymentLine::kind},
                                                 {"method", &PaymentLine::method},
                                                 {"note", &PaymentLine::note}}};
    return table;
}

const StoredTable<ExpenseLine>& storedExpenses() {
    static const StoredTable<ExpenseLine> table{"expenses",
                                                {{"date", &ExpenseLine::date},
                                                 {"amount", &ExpenseLine::amount},
                                                 {"category", &ExpenseLine::category},
                                                 {"description", &ExpenseLine::description}}};
    return table;
}

// Reads one table's rows in id order into its sized vector, publishing them a batch at a time.
template <class Line>
void readTableInto(Db& db, ExportTablesFeed& feed, ExportTablesFeed::Table table,
                   std::vector<Line>& lines, const StoredTable<Line>& stored) {
    constexpr std::size_t batch = 8192;
    std::size_t filled = 0;
    db.queryEach(stored.selectSql(), {}, [&](const ResultRow& r) {
        // The counts were read in the same transaction: no row comes beyond them.
        if (filled == lines.size()) return;
        lines[filled++] = stored.lineOf(r);
        if (filled % batch == 0) feed.publishRows(table, filled);
    });
    feed.publishRows(table, lines.size());
}

// The writers took no more rows: the read stops.
struct ExportAbandoned {};

// Reads one table's rows in id order and hands them over a chunk at a time (at most count of
// them, the count read in the same transaction).
template <class Line>
void streamTable(Db& db, LineChunks<Line>& out, std::size_t count,
                 const StoredTable<Line>& stored) {
    constexpr std::size_t chunkRows = LineChunks<Line>::rowsPerChunk;
    std::vector<Line> chunk;
    chunk.reserve(std::min(count, chunkRows));
    std::size_t read = 0;
    db.queryEach(stored.selectSql(), {}, [&](const ResultRow& r) {
        if (read == count) return;
        ++read;
        chunk.push_back(stored.lineOf(r));
        if (chunk.size() < chunkRows) return;
        if (!out.put(std::move(chunk))) throw ExportAbandoned{};
        chunk = {};
        chunk.reserve(std::min(count - read, chunkRows));
    });
    if (!chunk.empty() && !out.put(std::move(chunk))) throw ExportAbandoned{};
    out.close(false);
}

// The rows of a streamed table as its sheet asks for them, in order: each chunk is let go once
// the sheet has passed it.
template <class Line>
class ChunkCursor {
  public:
    explicit ChunkCursor(LineChunks<Line>& source) : source_(source) {}
    const Line& at(std::size_t row) {
        while (row >= first_ + chunk_.size()) {
            first_ += chunk_.size();
            chunk_ = source_.take();
            if (chunk_.empty()) failWorkbook("مقدرناش نقرا البيانات.");
        }
        return chunk_[row - first_];
    }

  private:
    LineChunks<Line>& source_;
    std::vector<Line> chunk_;
    std::size_t first_ = 0;
};

std::size_t countRows(Db& db, const char* table) {
    const auto row = db.queryOne(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table));
    return row ? static_cast<std::size_t>(wholeAt(*row, 0)) : 0;
}

}  // namespace

void readExportTables(Db& db, ExportTablesFeed& feed) {
    try {
        db.transaction([&db, &feed] {
            using F = ExportTablesFeed;
            ExportTables& t = feed.tables;
            const std::array<std::size_t, F::tableCount> sizes = {
                countRows(db, storedCustomers().name), countRows(db, storedContracts().name),
                countRows(db, storedMonths().name), countRows(db, storedPayments().name),
                countRows(db, storedExpenses().name)};
            t.customers.resize(sizes[F::customers]);
            t.contracts.resize(sizes[F::contracts]);
            feed.publishSizes(sizes);
            readTableInto(db, feed, F::customers, t.customers, storedCustomers());
            readTableInto(db, feed, F::contracts, t.contracts, storedContracts());
            streamTable(db, feed.monthRows, sizes[F::months], storedMonths());
            streamTable(db, feed.paymentRows, sizes[F::payments], storedPayments());
            streamTable(db, feed.expenseRows, sizes[F::expenses], storedExpenses());
            return 0;
        });
    } catch (const ExportAbandoned&) {
        // Nobody writes the rows any more: what the writers failed with is the answer.
        feed.fail();
    } catch (...) {
        feed.fail();
        throw;
    }
}

namespace {

// A text made once for many cells, and whether it was cut to a cell's limit.
struct SharedText {
    QByteArray utf8;
    bool cut = false;
};

SharedText sharedText(const QString& text) {
    SharedText shared;
    shared.utf8 = workbookText(text, &shared.cut);
    return shared;
}

// The texts that come again on many rows, made safe and UTF-8 once and shared by the sheets'
// threads, which only read them.
struct SheetTexts {
    // customer id → name; contract id → the name of its customer ("" when there is none).
    std::unordered_map<std::int64_t, SharedText> customerNames, contractNames;
    QByteArray yes = workbookText(QStringLiteral("أيوة"));
    std::vector<QByteArray> statuses, kinds, methods;
};

std::vector<QByteArray> labelTexts(QString (*labelOf)(std::int64_t), int count) {
    std::vector<QByteArray> out;
    for (int i = 0; i < count; ++i) out.push_back(workbookText(labelOf(i)));
    return out;
}

std::shared_ptr<const SheetTexts> sheetTextsOf(const ExportTables& tables) {
    auto texts = std::make_shared<SheetTexts>();
    texts->customerNames.reserve(tables.customers.size());
    for (const CustomerLine& c : tables.customers)
        texts->customerNames.emplace(c.id, sharedText(c.name));
    texts->contractNames.reserve(tables.contracts.size());
    for (const ContractLine& c : tables.contracts) {
        const auto it = texts->customerNames.find(c.customerId);
        texts->contractNames.emplace(c.id,
                                     it == texts->customerNames.end() ? SharedText() : it->second);
    }
    texts->statuses = labelTexts(&statusText, 4);
    texts->kinds = labelTexts(&paymentKindText, enumCount<PaymentKind>());
    texts->methods = labelTexts(&paymentMethodText, enumCount<PaymentMethod>());
    return texts;
}

// The row under way as its columns write it: the cells, the shared texts, and the day texts of
// the sheet (each sheet's thread keeps its own).
struct SheetCells {
    WorkbookRow& row;
    const SheetTexts& texts;
    DayTexts& days;

    void yesIf(bool yes) { row.utf8Text(yes ? texts.yes : QByteArray()); }
    void day(std::int64_t unixSeconds) { row.utf8Text(days.of(unixSeconds)); }
    void shared(const SharedText& text) {
        row.utf8Text(text.utf8);
        if (text.cut) row.countCutText();
    }
    void contractName(std::int64_t contractId) {
        const auto it = texts.contractNames.find(contractId);
        shared(it == texts.contractNames.end() ? SharedText() : it->second);
    }
    // The label of a stored value among the known ones; another value as `other` says it.
    void label(const std::vector<QByteArray>& known, std::int64_t value,
               QString (*other)(std::int64_t)) {
        if (value >= 0 && value < static_cast<std::int64_t>(known.size()))
            row.utf8Text(known[static_cast<std::size_t>(value)]);
        else
            row.text(other(value));
    }
};

// One column of a sheet: its header and what it writes of a line.
template <class Line>
struct SheetColumn {
    QString header;
    void (*write)(const Line& line, SheetCells& cells);
};

// The plain columns, each of one field of the line.
template <auto field>
void wholeCell(const auto& line, SheetCells& cells) {
    cells.row.whole(line.*field);
}
template <auto field>
void moneyCell(const auto& line, SheetCells& cells) {
    cells.row.money(line.*field);
}
template <auto field>
void textCell(const auto& line, SheetCells& cells) {
    cells.row.text(line.*field);
}
template <auto field>
void dayCell(const auto& line, SheetCells& cells) {
    cells.day(line.*field);
}
template <auto field>
void contractNameCell(const auto& line, SheetCells& cells) {
    cells.contractName(line.*field);
}

template <auto field>
void yesCell(const auto& line, SheetCells& cells) {
    cells.yesIf(line.*field);
}

// The cells that read more than one field, or a shared text.
void customerNameCell(const CustomerLine& c, SheetCells& cells) {
    cells.shared(cells.texts.customerNames.at(c.id));
}
// The contract's customer by name; by the id in digits when the customer row is missing.
void contractCustomerCell(const ContractLine& c, SheetCells& cells) {
    const auto it = cells.texts.customerNames.find(c.customerId);
    if (it == cells.texts.customerNames.end())
        cells.row.text(QString::number(c.customerId));
    else
        cells.shared(it->second);
}
void contractStatusCell(const ContractLine& c, SheetCells& cells) {
    cells.label(cells.texts.statuses, c.status, &statusText);
}
// A month planned at 0 shows what is due.
void monthPlannedCell(const MonthLine& m, SheetCells& cells) {
    cells.row.money(m.originalAmount != 0 ? m.originalAmount : m.amountDue);
}
void monthPaidDayCell(const MonthLine& m, SheetCells& cells) {
    if (m.paidAt)
        cells.day(*m.paidAt);
    else
        cells.row.utf8Text(QByteArray());
}
void monthNoteCell(const MonthLine& m, SheetCells& cells) {
    cells.row.text(m.note.value_or(QString()));
}
// The reminder counts as stopped only on a month that has a note.
void monthReminderStoppedCell(const MonthLine& m, SheetCells& cells) {
    cells.yesIf(m.note.has_value() && m.noteDone);
}
// A missed month that was settled later waits no more.
void monthWaitingCell(const MonthLine& m, SheetCells& cells) {
    cells.yesIf(m.missed && !m.settled);
}
void paymentKindCell(const PaymentLine& p, SheetCells& cells) {
    cells.label(cells.texts.kinds, p.kind, &paymentKindText);
}
void paymentMethodCell(const PaymentLine& p, SheetCells& cells) {
    cells.label(cells.texts.methods, p.method, &paymentMethodText);
}

// Each sheet's columns in order, a header beside what its column writes.
const std::vector<SheetColumn<CustomerLine>>& customerColumns() {
    static const std::vector<SheetColumn<CustomerLine>> columns = {
        {QStringLiteral("الكود"), wholeCell<&CustomerLine::id>},
        {QStringLiteral("الاسم"), customerNameCell},
        {QStringLiteral("تليفون"), textCell<&CustomerLine::phone1>},
        {QStringLiteral("تليفون تاني"), textCell<&CustomerLine::phone2>},
        {QStringLiteral("الرقم القومي"), textCell<&CustomerLine::nationalId>},
        {QStringLiteral("العنوان"), textCell<&CustomerLine::address>},
        {QStringLiteral("الضامن"), textCell<&CustomerLine::guarantorName>},
        {QStringLiteral("تليفون الضامن"), textCell<&CustomerLine::guarantorPhone>},
        {QStringLiteral("مؤرشف"), yesCell<&CustomerLine::archived>},
    };
    return columns;
}

const std::vector<SheetColumn<ContractLine>>& contractColumns() {
    static const std::vector<SheetColumn<ContractLine>> columns = {
        {QStringLiteral("الكود"), wholeCell<&ContractLine::id>},
        {QStringLiteral("العميل"), contractCustomerCell},
        {QStringLiteral("الجهاز"), textCell<&ContractLine::deviceName>},
        {QStringLiteral("السيريال"), textCell<&ContractLine::deviceSerial>},
        {QStringLiteral("تاريخ البيع"), dayCell<&ContractLine::saleDate>},
        {QStringLiteral("سعر الجملة"), moneyCell<&ContractLine::cost>},
        {QStringLiteral("سعر الكاش"), moneyCell<&ContractLine::cashPrice>},
        {QStringLiteral("المقدم"), moneyCell<&ContractLine::downPayment>},
        {QStringLiteral("إجمالي المؤجل"), moneyCell<&ContractLine::totalDeferred>},
        {QStringLiteral("الشهور"), wholeCell<&ContractLine::months>},
        {QStringLiteral("القسط"), moneyCell<&ContractLine::installmentAmount>},
        {QStringLiteral("الحالة"), contractStatusCell},
        {QStringLiteral("المشطوب"), moneyCell<&ContractLine::writeOff>},
    };
    return columns;
}

const std::vector<SheetColumn<MonthLine>>& monthColumns() {
    static const std::vector<SheetColumn<MonthLine>> columns = {
        {QStringLiteral("العقد"), wholeCell<&MonthLine::contractId>},
        {QStringLiteral("العميل"), contractNameCell<&MonthLine::contractId>},
        {QStringLiteral("رقم القسط"), wholeCell<&MonthLine::number>},
        {QStringLiteral("الاستحقاق"), dayCell<&MonthLine::dueDate>},
        {QStringLiteral("المخطط"), monthPlannedCell},
        {QStringLiteral("المطلوب"), moneyCell<&MonthLine::amountDue>},
        {QStringLiteral("المدفوع"), moneyCell<&MonthLine::amountPaid>},
        {QStringLiteral("مقفول"), yesCell<&MonthLine::settled>},
        {QStringLiteral("اتدفع يوم"), monthPaidDayCell},
        {QStringLiteral("ملاحظة"), monthNoteCell},
        {QStringLiteral("التذكير اتوقف"), monthReminderStoppedCell},
        {QStringLiteral("مدفعش (في انتظار الدفع)"), monthWaitingCell},
        {QStringLiteral("مشطوب كخسارة"), moneyCell<&MonthLine::writtenOff>},
    };
    return columns;
}

const std::vector<SheetColumn<PaymentLine>>& paymentColumns() {
    static const std::vector<SheetColumn<PaymentLine>> columns = {
        {QStringLiteral("الكود"), wholeCell<&PaymentLine::id>},
        {QStringLiteral("العقد"), wholeCell<&PaymentLine::contractId>},
        {QStringLiteral("العميل"), contractNameCell<&PaymentLine::contractId>},
        {QStringLiteral("المبلغ"), moneyCell<&PaymentLine::amount>},
        {QStringLiteral("النوع"), paymentKindCell},
        {QStringLiteral("الوسيلة"), paymentMethodCell},
        {QStringLiteral("التاريخ"), dayCell<&PaymentLine::paidAt>},
        {QStringLiteral("ملاحظة"), textCell<&PaymentLine::note>},
    };
    return columns;
}

const std::vector<SheetColumn<ExpenseLine>>& expenseColumns() {
    static const std::vector<SheetColumn<ExpenseLine>> columns = {
        {QStringLiteral("التاريخ"), dayCell<&ExpenseLine::date>},
        {QStringLiteral("البند"), textCell<&ExpenseLine::category>},
        {QStringLiteral("المبلغ"), moneyCell<&ExpenseLine::amount>},
        {QStringLiteral("تفاصيل"), textCell<&ExpenseLine::description>},
    };
    return columns;
}

// A sheet of the columns, its line of row i given by lineAt. The sheet keeps `keep` (the feed
// its rows come from) for as long as it lives.
template <class Line, class LineAt>
WorkbookSheet sheetOf(const QString& name, const std::vector<SheetColumn<Line>>& columns,
                      std::size_t rowCount, std::shared_ptr<const SheetTexts> texts,
                      std::shared_ptr<void> keep, LineAt lineAt) {
    QStringList headers;
    for (const SheetColumn<Line>& column : columns) headers << column.header;
    return {name, headers, rowCount,
            [&columns, texts = std::move(texts), keep = std::move(keep), lineAt = std::move(lineAt),
             days = std::make_shared<DayTexts>()](std::size_t i, WorkbookRow& row) {
                const Line& line = lineAt(i);
                SheetCells cells{row, *texts, *days};
                for (const SheetColumn<Line>& column : columns) column.write(line, cells);
            }};
}

// The rows of a streamed table, read a chunk at a time as the sheet asks for them.
template <class Line>
auto streamedLines(LineChunks<Line>& source) {
    return [cursor = std::make_shared<ChunkCursor<Line>>(source)](std::size_t i) -> const Line& {
        return cursor->at(i);
    };
}

}  // namespace

std::vector<WorkbookSheet> collectExcelSheets(std::shared_ptr<ExportTablesFeed> feed) {
    using F = ExportTablesFeed;
    feed->waitForSizes();
    feed->waitForRows(F::customers, feed->size(F::customers));
    feed->waitForRows(F::contracts, feed->size(F::contracts));
    // The feed keeps the tables; the sheets keep the feed. When the last sheet is gone (written
    // or dropped), the feed is abandoned, so a read still under way never waits for them.
    const std::shared_ptr<const ExportTables> tables(feed, &feed->tables);
    const std::shared_ptr<void> abandonWhenGone(nullptr, [feed](void*) { feed->abandon(); });
    const std::shared_ptr<const SheetTexts> texts = sheetTextsOf(*tables);

    std::vector<WorkbookSheet> sheets;
    sheets.push_back(
        sheetOf(QStringLiteral("العملاء"), customerColumns(), tables->customers.size(), texts,
                abandonWhenGone,
                [tables](std::size_t i) -> const CustomerLine& { return tables->customers[i]; }));
    sheets.push_back(
        sheetOf(QStringLiteral("العقود"), contractColumns(), tables->contracts.size(), texts,
                abandonWhenGone,
                [tables](std::size_t i) -> const ContractLine& { return tables->contracts[i]; }));
    sheets.push_back(sheetOf(QStringLiteral("الأقساط"), monthColumns(), feed->size(F::months),
                             texts, abandonWhenGone, streamedLines(feed->monthRows)));
    sheets.push_back(sheetOf(QStringLiteral("الدفعات"), paymentColumns(), feed->size(F::payments),
                             texts, abandonWhenGone, streamedLines(feed->paymentRows)));
    sheets.push_back(sheetOf(QStringLiteral("المصاريف"), expenseColumns(), feed->size(F::expenses),
                             texts, abandonWhenGone, streamedLines(feed->expenseRows)));
    return sheets;
}

namespace {

// The row under way of one worksheet: each call writes the cell of the next column.
class SheetRowWriter final : public WorkbookRow {
  public:
    explicit SheetRowWriter(lxw_worksheet* sheet) : sheet_(sheet) {}
    void start(lxw_row_t row) {
        row_ = row;
        column_ = 0;
    }
    void utf8Text(const QByteArray& utf8) override {
        if (!utf8.isEmpty())
            keep(worksheet_write_string(sheet_, row_, column_, utf8.constData(), nullptr));
        ++column_;
    }
    void number(double value) override {
        keep(worksheet_write_number(sheet_, row_, column_, value, nullptr));
        ++column_;
    }
    lxw_error error() const { return error_; }

  private:
    void keep(lxw_error error) {
        if (error_ == LXW_NO_ERROR) error_ = error;
    }
    lxw_worksheet* sheet_;
    lxw_row_t row_ = 0;
    lxw_col_t column_ = 0;
    lxw_error error_ = LXW_NO_ERROR;
};

// A new workbook at path in the library's constant-memory mode, which keeps each sheet's rows in
// a temporary file in temporaryFolder (kept by the caller while the workbook is open) until the
// package is zipped.
lxw_workbook* newWorkbook(const QString& path, const QByteArray& temporaryFolder) {
    // The library takes UTF-8 paths on every system (it opens wide names on Windows).
    const QByteArray file = path.toUtf8();
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char*>(temporaryFolder.constData());
    options.use_zip64 = LXW_TRUE;
    lxw_workbook* workbook = workbook_new_opt(file.constData(), &options);
    if (!workbook) failWorkbook("مقدرناش نكتب ملف Excel — اتأكد إن فيه مساحة فاضية.");
    return workbook;
}

// The worksheets of the sheets, right to left, each with its bold header row.
std::vector<lxw_worksheet*> addSheetsWithHeaders(lxw_workbook* workbook,
                                                 const std::vector<WorkbookSheet>& sheets) {
    lxw_format* bold = workbook_add_format(workbook);
    format_set_bold(bold);
    // The header's format takes its place in the workbook's styles at its first use, which would
    // be on the sheets' threads (a row is written out when the next one starts): it is given
    // its place here, before them, so they only read it.
    lxw_format_get_xf_index(bold);
    std::vector<lxw_worksheet*> worksheets;
    for (const WorkbookSheet& sheet : sheets) {
        lxw_worksheet* ws = workbook_add_worksheet(workbook, workbookText(sheet.name).constData());
        if (!ws) failWorkbook("مقدرناش نكتب ملف Excel — اتأكد إن فيه مساحة فاضية.");
        worksheet_right_to_left(ws);
        for (int c = 0; c < sheet.headers.size(); ++c)
            check(worksheet_write_string(ws, 0, static_cast<lxw_col_t>(c),
                                         workbookText(sheet.headers[c]).constData(), bold));
        worksheets.push_back(ws);
    }
    return worksheets;
}

// Each sheet's rows under its header, on a thread of its own. In this mode a sheet's rows go to
// its own temporary file, and nothing of the workbook is shared between sheets but the header's
// format, already placed. Throws the first sheet's failure once every thread is done; answers
// how many texts were cut to a cell's limit.
std::int64_t writeSheetRows(const std::vector<WorkbookSheet>& sheets,
                            const std::vector<lxw_worksheet*>& worksheets, std::int64_t total,
                            const WorkbookProgress& progress) {
    std::atomic<std::int64_t> done{0};
    std::atomic<std::int64_t> cut{0};
    constexpr std::int64_t reportEvery = 4096;
    std::vector<std::exception_ptr> failures(sheets.size());
    const auto writeRows = [&](std::size_t s) {
        try {
            const WorkbookSheet& sheet = sheets[s];
            SheetRowWriter row(worksheets[s]);
            std::int64_t unreported = 0;
            for (std::size_t r = 0; r < sheet.rowCount; ++r) {
                row.start(static_cast<lxw_row_t>(r + 1));
                sheet.writeRow(r, row);
                check(row.error());
                if (++unreported == reportEvery) {
                    const std::int64_t now = done += unreported;
                    unreported = 0;
                    if (progress && now < total) progress(now, total);
                }
            }
            done += unreported;
            cut += row.cutTexts();
        } catch (...) {
            failures[s] = std::current_exception();
        }
    };
    {
        std::vector<std::thread> writers;
        for (std::size_t s = 1; s < sheets.size(); ++s) writers.emplace_back(writeRows, s);
        if (!sheets.empty()) writeRows(0);
        for (std::thread& writer : writers) writer.join();
    }
    for (const std::exception_ptr& failure : failures)
        if (failure) std::rethrow_exception(failure);
    return cut.load();
}

}  // namespace

std::int64_t writeWorkbookFile(const std::vector<WorkbookSheet>& sheets, const QString& path,
                               const WorkbookProgress& progress) {
    std::int64_t total = 0;
    for (const WorkbookSheet& sheet : sheets) {
        if (sheet.rowCount + 1 > LXW_ROW_MAX)
            failWorkbook("البيانات أكبر من اللي صفحة Excel تشيله.");
        total += static_cast<std::int64_t>(sheet.rowCount);
    }
    const QByteArray temporaryFolder = QDir::toNativeSeparators(QDir::tempPath()).toUtf8();
    WorkbookCloser closer{newWorkbook(path, temporaryFolder)};
    const std::vector<lxw_worksheet*> worksheets = addSheetsWithHeaders(closer.workbook, sheets);
    if (progress) progress(0, total);
    const std::int64_t cut = writeSheetRows(sheets, worksheets, total, progress);
    // Every row is in; what is left is packing the sheets into the file.
    if (progress) progress(total, total);
    lxw_workbook* workbook = closer.workbook;
    closer.workbook = nullptr;
    check(workbook_close(workbook));
    return cut;
}

QString excelExportFileName(const QDateTime& now) {
    return QStringLiteral("بيانات-بيلومار-") + isoDateOrEmpty(now) + QStringLiteral(".xlsx");
}

QString excelExportDoneMessage(bool shown, std::int64_t cutTexts) {
    QString message = QStringLiteral("اتصدّر ملف Excel ") +
                      savedPlaceText(reportsFolderName(), shown) +
                      QStringLiteral(" — ابعته للمحاسب براحتك.");
    if (cutTexts > 0)
        message += QStringLiteral("\nخانة Excel مبتشيلش أكتر من ") +
                   groupThousands(mostCellCharacters) +
                   QStringLiteral(" حرف، فاتقصّ آخر النص في خانات عددها ") +
                   groupThousands(static_cast<std::uint64_t>(cutTexts)) + QStringLiteral(".");
    return message;
}

QCoro::Task<ExcelExportResult> exportExcel(AppDatabase& database, QDateTime now,
                                           WorkbookProgress progress) {
    // The writer's reports cross to the UI thread through its event loop.
    WorkbookProgress report;
    if (progress) {
        report = [progress](std::int64_t done, std::int64_t total) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [progress, done, total] { progress(done, total); },
                Qt::QueuedConnection);
        };
    }
    // The writer starts first and writes each sheet as its rows come in from the read.
    auto feed = std::make_shared<ExportTablesFeed>();
    const QString fileName = excelExportFileName(now);
    auto writing = runOffUiThread([feed, report, fileName] {
        const std::vector<WorkbookSheet> sheets = collectExcelSheets(feed);
        std::int64_t cut = 0;
        QString path =
            writeReportFileThrough(fileName, [&sheets, &report, &cut](const QString& temporary) {
                cut = writeWorkbookFile(sheets, temporary, report);
            });
        return std::pair{std::move(path), cut};
    });
    auto reading = database.run([feed](Db& db) {
        readExportTables(db, *feed);
        return true;
    });
    // A failed read fails the writer too; its own error is the one to show.
    std::exception_ptr readFailure;
    try {
        co_await std::move(reading);
    } catch (...) {
        readFailure = std::current_exception();
    }
    std::pair<QString, std::int64_t> written;
    try {
        written = co_await std::move(writing);
    } catch (...) {
        if (!readFailure) throw;
    }
    if (readFailure) std::rethrow_exception(readFailure);
    const bool shown = revealReportFile(written.first);
    co_return ExcelExportResult{written.first, excelExportDoneMessage(shown, written.second)};
}
