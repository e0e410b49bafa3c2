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
#include <unordered_map>

#include "data/AppDatabase.h"
#include "data/Db.h"
#include "data/Enums.h"
#include "data/LocalDayNumbers.h"
#include "documents/Delivery.h"
#include "documents/ReportFiles.h"
#include "engine/EnumLabels.h"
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

// A cell holds at most this many characters; a longer text is cut (between characters).
constexpr qsizetype mostCellCharacters = 32767;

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

QByteArray workbookText(const QString& text) {
    QString safe = xmlSafeText(text);
    if (safe.size() > mostCellCharacters) {
        const qsizetype cut = safe[mostCellCharacters - 1].isHighSurrogate()
                                  ? mostCellCharacters - 1
                                  : mostCellCharacters;
        safe.truncate(cut);
    }
    return safe.toUtf8();
}

void WorkbookRow::text(const QString& text) {
    utf8Text(text.isEmpty() ? QByteArray() : workbookText(text));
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

// Reads one table's rows in id order into its sized vector, publishing them a batch at a time.
template <class Line, class Make>
void readTableInto(Db& db, ExportTablesFeed& feed, ExportTablesFeed::Table table,
                   std::vector<Line>& lines, const QString& sql, Make make) {
    constexpr std::size_t batch = 8192;
    std::size_t filled = 0;
    db.queryEach(sql, {}, [&](const ResultRow& r) {
        // The counts were read in the same transaction: no row comes beyond them.
        if (filled == lines.size()) return;
        lines[filled++] = make(r);
        if (filled % batch == 0) feed.publishRows(table, filled);
    });
    feed.publishRows(table, lines.size());
}

// The writers took no more rows: the read stops.
struct ExportAbandoned {};

// Reads one table's rows in id order and hands them over a chunk at a time (at most count of
// them, the count read in the same transaction).
template <class Line, class Make>
void streamTable(Db& db, LineChunks<Line>& out, std::size_t count, const QString& sql, Make make) {
    constexpr std::size_t chunkRows = LineChunks<Line>::rowsPerChunk;
    std::vector<Line> chunk;
    chunk.reserve(std::min(count, chunkRows));
    std::size_t read = 0;
    db.queryEach(sql, {}, [&](const ResultRow& r) {
        if (read == count) return;
        ++read;
        chunk.push_back(make(r));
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
                countRows(db, "customers"), countRows(db, "contracts"),
                countRows(db, "installment_rows"), countRows(db, "payments"),
                countRows(db, "expenses")};
            t.customers.resize(sizes[F::customers]);
            t.contracts.resize(sizes[F::contracts]);
            feed.publishSizes(sizes);
            readTableInto(db, feed, F::customers, t.customers,
                          QStringLiteral("SELECT id, name, phone1, phone2, national_id, address, "
                                         "guarantor_name, guarantor_phone, archived FROM "
                                         "customers ORDER BY id"),
                          [](const ResultRow& r) {
                              return ExportTables::CustomerLine{
                                  wholeAt(r, 0), textAt(r, 1), textAt(r, 2),
                                  textAt(r, 3),  textAt(r, 4), textAt(r, 5),
                                  textAt(r, 6),  textAt(r, 7), wholeAt(r, 8) != 0};
                          });
            readTableInto(db, feed, F::contracts, t.contracts,
                          QStringLiteral("SELECT id, customer_id, device_name, device_serial, "
                                         "sale_date, cost, cash_price, down_payment, "
                                         "total_deferred, months, installment_amount, status, "
                                         "write_off FROM contracts ORDER BY id"),
                          [](const ResultRow& r) {
                              return ExportTables::ContractLine{
                                  wholeAt(r, 0), wholeAt(r, 1), textAt(r, 2),   textAt(r, 3),
                                  wholeAt(r, 4), wholeAt(r, 5), wholeAt(r, 6),  wholeAt(r, 7),
                                  wholeAt(r, 8), wholeAt(r, 9), wholeAt(r, 10), wholeAt(r, 11),
                                  wholeAt(r, 12)};
                          });
            streamTable(db, feed.monthRows, sizes[F::months],
                        QStringLiteral("SELECT contract_id, number, due_date, original_amount, "
                                       "amount_due, amount_paid, written_off, paid_at, note, "
                                       "settled, note_done, missed FROM installment_rows "
                                       "ORDER BY id"),
                        [](const ResultRow& r) {
                            return ExportTables::MonthLine{
                                wholeAt(r, 0),      wholeAt(r, 1),         wholeAt(r, 2),
                                wholeAt(r, 3),      wholeAt(r, 4),         wholeAt(r, 5),
                                wholeAt(r, 6),      optionalWholeAt(r, 7), optionalTextAt(r, 8),
                                wholeAt(r, 9) != 0, wholeAt(r, 10) != 0,   wholeAt(r, 11) != 0};
                        });
            streamTable(db, feed.paymentRows, sizes[F::payments],
                        QStringLiteral("SELECT id, contract_id, amount, paid_at, kind, method, "
                                       "note FROM payments ORDER BY id"),
                        [](const ResultRow& r) {
                            return ExportTables::PaymentLine{
                                wholeAt(r, 0), wholeAt(r, 1), wholeAt(r, 2), wholeAt(r, 3),
                                wholeAt(r, 4), wholeAt(r, 5), textAt(r, 6)};
                        });
            streamTable(db, feed.expenseRows, sizes[F::expenses],
                        QStringLiteral("SELECT date, amount, category, description FROM "
                                       "expenses ORDER BY id"),
                        [](const ResultRow& r) {
                            return ExportTables::ExpenseLine{wholeAt(r, 0), wholeAt(r, 1),
                                                             textAt(r, 2), textAt(r, 3)};
                        });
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

std::vector<WorkbookSheet> collectExcelSheets(std::shared_ptr<ExportTablesFeed> feed) {
    using F = ExportTablesFeed;
    feed->waitForSizes();
    feed->waitForRows(F::customers, feed->size(F::customers));
    feed->waitForRows(F::contracts, feed->size(F::contracts));
    // The feed keeps the tables; the sheets keep the feed. When the last sheet is gone (written
    // or dropped), the feed is abandoned, so a read still under way never waits for them.
    const std::shared_ptr<const ExportTables> tables(feed, &feed->tables);
    const std::shared_ptr<void> abandonWhenGone(nullptr, [feed](void*) { feed->abandon(); });
    // The texts that come again on many rows are made safe and UTF-8 once: customer id → name,
    // contract id → the name of its customer ("" when there is none), the fixed labels.
    using Names = std::unordered_map<std::int64_t, QByteArray>;
    auto names = std::make_shared<Names>();
    names->reserve(tables->customers.size());
    for (const auto& c : tables->customers) names->emplace(c.id, workbookText(c.name));
    auto contractNames = std::make_shared<Names>();
    contractNames->reserve(tables->contracts.size());
    for (const auto& c : tables->contracts) {
        const auto it = names->find(c.customerId);
        contractNames->emplace(c.id, it == names->end() ? QByteArray() : it->second);
    }
    const auto contractName = [contractNames](std::int64_t contractId) -> QByteArray {
        const auto it = contractNames->find(contractId);
        return it == contractNames->end() ? QByteArray() : it->second;
    };
    const QByteArray yes = workbookText(QStringLiteral("أيوة"));
    const QByteArray none;
    const auto labels = [](auto labelOf, int count) {
        std::vector<QByteArray> out;
        for (int i = 0; i < count; ++i) out.push_back(workbookText(labelOf(i)));
        return out;
    };
    const std::vector<QByteArray> statuses = labels(&statusText, 4);
    const std::vector<QByteArray> kinds = labels(&paymentKindText, enumCount<PaymentKind>());
    const std::vector<QByteArray> methods = labels(&paymentMethodText, enumCount<PaymentMethod>());
    const auto labelAt = [](const std::vector<QByteArray>& known, std::int64_t value,
                            QString (*other)(std::int64_t)) {
        if (value >= 0 && value < static_cast<std::int64_t>(known.size()))
            return known[static_cast<std::size_t>(value)];
        return workbookText(other(value));
    };
    // Each sheet is written by a thread of its own: its own day texts.
    const auto days = [] { return std::make_shared<DayTexts>(); };

    std::vector<WorkbookSheet> sheets;
    sheets.push_back(
        {QStringLiteral("العملاء"),
         {QStringLiteral("الكود"), QStringLiteral("الاسم"), QStringLiteral("تليفون"),
          QStringLiteral("تليفون تاني"), QStringLiteral("الرقم القومي"), QStringLiteral("العنوان"),
          QStringLiteral("الضامن"), QStringLiteral("تليفون الضامن"), QStringLiteral("مؤرشف")},
         tables->customers.size(),
         [tables, names, yes, none](std::size_t i, WorkbookRow& row) {
             const auto& c = tables->customers[i];
             row.whole(c.id);
             row.utf8Text(names->at(c.id));
             row.text(c.phone1);
             row.text(c.phone2);
             row.text(c.nationalId);
             row.text(c.address);
             row.text(c.guarantorName);
             row.text(c.guarantorPhone);
             row.utf8Text(c.archived ? yes : none);
         }});
    sheets.push_back(
        {QStringLiteral("العقود"),
         {QStringLiteral("الكود"), QStringLiteral("العميل"), QStringLiteral("الجهاز"),
          QStringLiteral("السيريال"), QStringLiteral("تاريخ البيع"), QStringLiteral("سعر الجملة"),
          QStringLiteral("سعر الكاش"), QStringLiteral("المقدم"), QStringLiteral("إجمالي المؤجل"),
          QStringLiteral("الشهور"), QStringLiteral("القسط"), QStringLiteral("الحالة"),
          QStringLiteral("المشطوب")},
         tables->contracts.size(),
         [tables, names, statuses, labelAt, dayTexts = days()](std::size_t i, WorkbookRow& row) {
             const auto& c = tables->contracts[i];
             const auto it = names->find(c.customerId);
             row.whole(c.id);
             if (it == names->end())
                 row.text(QString::number(c.customerId));
             else
                 row.utf8Text(it->second);
             row.text(c.deviceName);
             row.text(c.deviceSerial);
             row.utf8Text(dayTexts->of(c.saleDate));
             row.money(c.cost);
             row.money(c.cashPrice);
             row.money(c.downPayment);
             row.money(c.totalDeferred);
             row.whole(c.months);
             row.money(c.installmentAmount);
             row.utf8Text(labelAt(statuses, c.status, &statusText));
             row.money(c.writeOff);
         }});
    sheets.push_back(
        {QStringLiteral("الأقساط"),
         {QStringLiteral("العقد"), QStringLiteral("العميل"), QStringLiteral("رقم القسط"),
          QStringLiteral("الاستحقاق"), QStringLiteral("المخطط"), QStringLiteral("المطلوب"),
          QStringLiteral("المدفوع"), QStringLiteral("مقفول"), QStringLiteral("اتدفع يوم"),
          QStringLiteral("ملاحظة"), QStringLiteral("التذكير اتوقف"),
          QStringLiteral("مدفعش (في انتظار الدفع)"), QStringLiteral("مشطوب كخسارة")},
         feed->size(F::months),
         [abandonWhenGone, contractName, yes, none, dayTexts = days(),
          rows = std::make_shared<ChunkCursor<ExportTables::MonthLine>>(feed->monthRows)](
             std::size_t i, WorkbookRow& row) {
             const auto& m = rows->at(i);
             row.whole(m.contractId);
             row.utf8Text(contractName(m.contractId));
             row.whole(m.number);
             row.utf8Text(dayTexts->of(m.dueDate));
             row.money(m.originalAmount != 0 ? m.originalAmount : m.amountDue);
             row.money(m.amountDue);
             row.money(m.amountPaid);
             row.utf8Text(m.settled ? yes : none);
             row.utf8Text(m.paidAt ? dayTexts->of(*m.paidAt) : none);
             row.text(m.note.value_or(QString()));
             row.utf8Text(m.note.has_value() && m.noteDone ? yes : none);
             row.utf8Text(m.missed && !m.settled ? yes : none);
             row.money(m.writtenOff);
         }});
    sheets.push_back({QStringLiteral("الدفعات"),
                      {QStringLiteral("الكود"), QStringLiteral("العقد"), QStringLiteral("العميل"),
                       QStringLiteral("المبلغ"), QStringLiteral("النوع"), QStringLiteral("الوسيلة"),
                       QStringLiteral("التاريخ"), QStringLiteral("ملاحظة")},
                      feed->size(F::payments),
                      [abandonWhenGone, contractName, kinds, methods, labelAt, dayTexts = days(),
                       rows = std::make_shared<ChunkCursor<ExportTables::PaymentLine>>(
                           feed->paymentRows)](std::size_t i, WorkbookRow& row) {
                          const auto& p = rows->at(i);
                          row.whole(p.id);
                          row.whole(p.contractId);
                          row.utf8Text(contractName(p.contractId));
                          row.money(p.amount);
                          row.utf8Text(labelAt(kinds, p.kind, &paymentKindText));
                          row.utf8Text(labelAt(methods, p.method, &paymentMethodText));
                          row.utf8Text(dayTexts->of(p.paidAt));
                          row.text(p.note);
                      }});
    sheets.push_back({QStringLiteral("المصاريف"),
                      {QStringLiteral("التاريخ"), QStringLiteral("البند"), QStringLiteral("المبلغ"),
                       QStringLiteral("تفاصيل")},
                      feed->size(F::expenses),
                      [abandonWhenGone, dayTexts = days(),
                       rows = std::make_shared<ChunkCursor<ExportTables::ExpenseLine>>(
                           feed->expenseRows)](std::size_t i, WorkbookRow& row) {
                          const auto& e = rows->at(i);
                          row.utf8Text(dayTexts->of(e.date));
                          row.text(e.category);
                          row.money(e.amount);
                          row.text(e.description);
                      }});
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

}  // namespace

void writeWorkbookFile(const std::vector<WorkbookSheet>& sheets, const QString& path,
                       const WorkbookProgress& progress) {
    std::int64_t total = 0;
    for (const WorkbookSheet& sheet : sheets) {
        if (sheet.rowCount + 1 > LXW_ROW_MAX)
            failWorkbook("البيانات أكبر من اللي صفحة Excel تشيله.");
        total += static_cast<std::int64_t>(sheet.rowCount);
    }
    // The library takes UTF-8 paths on every system (it opens wide names on Windows).
    const QByteArray file = path.toUtf8();
    // The library keeps each sheet's rows in a temporary file until the package is zipped.
    const QByteArray temporaryFolder = QDir::toNativeSeparators(QDir::tempPath()).toUtf8();
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char*>(temporaryFolder.constData());
    options.use_zip64 = LXW_TRUE;
    WorkbookCloser closer{workbook_new_opt(file.constData(), &options)};
    if (!closer.workbook) failWorkbook("مقدرناش نكتب ملف Excel — اتأكد إن فيه مساحة فاضية.");
    lxw_format* bold = workbook_add_format(closer.workbook);
    format_set_bold(bold);
    // The header's format takes its place in the workbook's styles at its first use, which would
    // be on the sheets' threads (a row is written out when the next one starts): it is given
    // its place here, before them, so they only read it.
    lxw_format_get_xf_index(bold);

    // The sheets and their header rows here; then each sheet's rows on a thread of its own.
    // In this mode a sheet's rows go to its own temporary file, and nothing of the workbook is
    // shared between sheets but the header's format, already placed above.
    std::vector<lxw_worksheet*> worksheets;
    for (const WorkbookSheet& sheet : sheets) {
        lxw_worksheet* ws =
            workbook_add_worksheet(closer.workbook, workbookText(sheet.name).constData());
        if (!ws) failWorkbook("مقدرناش نكتب ملف Excel — اتأكد إن فيه مساحة فاضية.");
        worksheet_right_to_left(ws);
        for (int c = 0; c < sheet.headers.size(); ++c)
            check(worksheet_write_string(ws, 0, static_cast<lxw_col_t>(c),
                                         workbookText(sheet.headers[c]).constData(), bold));
        worksheets.push_back(ws);
    }
    if (progress) progress(0, total);
    std::atomic<std::int64_t> done{0};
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
    // Every row is in; what is left is packing the sheets into the file.
    if (progress) progress(total, total);
    lxw_workbook* workbook = closer.workbook;
    closer.workbook = nullptr;
    check(workbook_close(workbook));
}

QString excelExportFileName(const QDateTime& now) {
    return QStringLiteral("بيانات-بيلومار-") + isoDateOrEmpty(now) + QStringLiteral(".xlsx");
}

QString excelExportDoneMessage(bool shown) {
    return QStringLiteral("اتصدّر ملف Excel ") + savedPlaceText(reportsFolderName(), shown) +
           QStringLiteral(" — ابعته للمحاسب براحتك.");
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
        return writeReportFileThrough(fileName, [&sheets, &report](const QString& temporary) {
            writeWorkbookFile(sheets, temporary, report);
        });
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
    QString path;
    try {
        path = co_await std::move(writing);
    } catch (...) {
        if (!readFailure) throw;
    }
    if (readFailure) std::rethrow_exception(readFailure);
    const bool shown = revealReportFile(path);
    co_return ExcelExportResult{path, excelExportDoneMessage(shown)};
}
