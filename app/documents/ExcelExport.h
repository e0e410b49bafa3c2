#pragma once

// All the shop's data as one Excel workbook for its accountant: five sheets of fixed columns
// (customers, contracts, schedule months, payments, expenses), each right to left under a bold
// header row, written with libxlsxwriter into the reports folder. The tables are read on the
// database worker in one transaction and handed to the sheets' writers off the UI thread as they
// are read, the long ones a chunk at a time (so the shop's rows never sit in memory all at
// once); the file is written aside under a temporary name and renamed over
// "بيانات-بيلومار-<date>.xlsx".

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class AppDatabase;
class Db;

// One row of a sheet as it is written: its cells from column A on, one call a column. An empty
// text writes no cell at all; the cell after it keeps its own column.
class WorkbookRow {
  public:
    virtual ~WorkbookRow() = default;
    // A text already made safe and UTF-8 (workbookText).
    virtual void utf8Text(const QByteArray& utf8) = 0;
    virtual void number(double value) = 0;

    // Writes the text as workbookText makes it, counting it when it was cut.
    void text(const QString& text);
    // Texts this row writer cut to a cell's limit so far.
    std::int64_t cutTexts() const { return cutTexts_; }
    void countCutText() { ++cutTexts_; }
    void whole(std::int64_t value) { number(static_cast<double>(value)); }
    // Piasters as pounds: 750 → 7.5.
    void money(std::int64_t piasters) { number(static_cast<double>(piasters) / 100.0); }

  private:
    std::int64_t cutTexts_ = 0;
};

// One worksheet: its tab name, its header row and its rows. Each row is made as it is written
// (writeRow puts its cells into the row), so the cells of a large shop never sit in memory all
// at once. writeRow is called for the rows in order, and may be called from a thread of its own,
// one sheet a thread.
struct WorkbookSheet {
    QString name;
    QStringList headers;
    std::size_t rowCount = 0;
    std::function<void(std::size_t row, WorkbookRow& cells)> writeRow;
};

// What the workbook shows of each table, every row in id order. The customers and the contracts
// are kept whole (the other sheets show their names); the months, payments and expenses pass
// through LineChunks.
struct ExportTables {
    struct CustomerLine {
        std::int64_t id = 0;
        QString name, phone1, phone2, nationalId, address, guarantorName, guarantorPhone;
        bool archived = false;
    };
    struct ContractLine {
        std::int64_t id = 0, customerId = 0;
        QString deviceName, deviceSerial;
        std::int64_t saleDate = 0, cost = 0, cashPrice = 0, downPayment = 0, totalDeferred = 0;
        std::int64_t months = 0, installmentAmount = 0, status = 0, writeOff = 0;
    };
    struct MonthLine {
        std::int64_t contractId = 0, number = 0, dueDate = 0;
        std::int64_t originalAmount = 0, amountDue = 0, amountPaid = 0, writtenOff = 0;
        std::optional<std::int64_t> paidAt;
        std::optional<QString> note;
        bool settled = false, noteDone = false, missed = false;
    };
    struct PaymentLine {
        std::int64_t id = 0, contractId = 0, amount = 0, paidAt = 0, kind = 0, method = 0;
        QString note;
    };
    struct ExpenseLine {
        std::int64_t date = 0, amount = 0;
        QString category, description;
    };
    std::vector<CustomerLine> customers;
    std::vector<ContractLine> contracts;
};

// The rows of one table on their way from its reader to the sheet that writes them, a chunk at
// a time and in order: the reader waits while mostWaiting chunks are not taken yet, and a chunk
// taken is the writer's (gone once written). One reader thread, one writer thread.
template <class Line>
class LineChunks {
  public:
    static constexpr std::size_t rowsPerChunk = 4096;
    static constexpr std::size_t mostWaiting = 8;

    // The reader's side. put hands a chunk over, waiting for room; false when the writer has
    // gone and takes no more. close says that no chunk follows (failed: the read failed).
    bool put(std::vector<Line> chunk) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return abandoned_ || waiting_.size() < mostWaiting; });
        if (abandoned_) return false;
        waiting_.push_back(std::move(chunk));
        changed_.notify_all();
        return true;
    }
    void close(bool failed) {
        const std::lock_guard lock(mutex_);
        closed_ = true;
        failed_ = failed_ || failed;
        changed_.notify_all();
    }

    // The writer's side. take answers the next chunk once it is there, or an empty one when
    // none follows; failed tells whether the read failed. abandon lets a waiting reader go.
    std::vector<Line> take() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !waiting_.empty() || closed_; });
        if (waiting_.empty() || failed_) return {};
        std::vector<Line> chunk = std::move(waiting_.front());
        waiting_.pop_front();
        changed_.notify_all();
        return chunk;
    }
    bool failed() const {
        const std::lock_guard lock(mutex_);
        return failed_;
    }
    void abandon() {
        const std::lock_guard lock(mutex_);
        abandoned_ = true;
        waiting_.clear();
        changed_.notify_all();
    }

  private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::vector<Line>> waiting_;
    bool closed_ = false;
    bool failed_ = false;
    bool abandoned_ = false;
};

// The tables as the database worker reads them, handed to the sheet writers while it reads: the
// row counts come first, then the customers and contracts are filled in place (never moved) and
// published a batch at a time, and the months, payments and expenses go through their chunks,
// so a sheet is written while the next rows are read. One reader thread; one writer a table.
class ExportTablesFeed {
  public:
    enum Table { customers, contracts, months, payments, expenses, tableCount };

    // Written by the reader only; a writer reads a row once waitForRows has covered it.
    ExportTables tables;
    LineChunks<ExportTables::MonthLine> monthRows;
    LineChunks<ExportTables::PaymentLine> paymentRows;
    LineChunks<ExportTables::ExpenseLine> expenseRows;

    // The reader's side: the row counts of every table, then the customers' and contracts' rows
    // filled in so far.
    void publishSizes(const std::array<std::size_t, tableCount>& sizes);
    void publishRows(Table table, std::size_t ready);
    // The read failed: every waiting writer is woken and fails.
    void fail();
    // The writers take no more rows (they failed, or the workbook was dropped): a reader waiting
    // to hand rows over stops reading.
    void abandon();
    bool abandoned() const { return abandoned_.load(); }

    // The writers' side: wait until the tables are sized, or until the first `count` rows of
    // the customers or contracts are in. Fail when the read failed.
    void waitForSizes();
    void waitForRows(Table table, std::size_t count);
    std::size_t size(Table table) const;

  private:
    void throwIfFailed() const;
    std::atomic<int> sized_{0};
    std::array<std::size_t, tableCount> sizes_{};
    std::array<std::atomic<std::size_t>, tableCount> ready_{};
    std::atomic<bool> failed_{false};
    std::atomic<bool> abandoned_{false};
};

// Every row of customers, contracts, installment_rows, payments and expenses, in id order and in
// that order of tables, inside one transaction (so the five sheets show one state of the data),
// into the feed. The feed fails when the read does; when its writers abandon it, the read stops
// and returns.
void readExportTables(Db& db, ExportTablesFeed& feed);

// The five sheets of the workbook, in order: "العملاء", "العقود", "الأقساط", "الدفعات",
// "المصاريف". Waits for the sizes and for the customers and contracts (whose names the other
// sheets show); each sheet then waits for its rows as it writes them. Once the last of the
// sheets is gone, the feed is abandoned.
std::vector<WorkbookSheet> collectExcelSheets(std::shared_ptr<ExportTablesFeed> feed);

// A date-time's local day as year-month-day ("2026-3-5" never: month and day take two
// digits); the empty text for none.
QString isoDateOrEmpty(const std::optional<QDateTime>& moment);

// The text without the characters XML 1.0 forbids (U+0000–U+001F other than tab, line feed
// and carriage return; U+FFFE, U+FFFF) and without unpaired surrogates, so a workbook with any
// stored text still opens.
QString xmlSafeText(const QString& text);
// A cell holds at most this many characters.
inline constexpr int mostCellCharacters = 32767;
// xmlSafeText as a cell takes it, in UTF-8: each "_xHHHH_" run kept as typed (its "_" written
// "_x005F_", which readers turn back into "_"), and cut, between characters, to the
// mostCellCharacters a cell holds as the file writes them; *cut tells whether it was.
QByteArray workbookText(const QString& text, bool* cut = nullptr);

// Writes the sheets as an .xlsx file at path (made or replaced), each sheet's rows on a thread
// of its own. progress(done, total) is called now and then, from those threads, with the data
// rows written so far; done equals total when every row is in and the sheets are being packed
// into the file. Answers how many texts were cut to a cell's limit. Fails with an
// Arabic sentence. Touches no widget: it runs off the UI thread.
using WorkbookProgress = std::function<void(std::int64_t done, std::int64_t total)>;
std::int64_t writeWorkbookFile(const std::vector<WorkbookSheet>& sheets, const QString& path,
                               const WorkbookProgress& progress = {});

// "بيانات-بيلومار-" + the day of now + ".xlsx".
QString excelExportFileName(const QDateTime& now);

// What exportExcel answers: the written file and the green message.
struct ExcelExportResult {
    QString path;
    QString message;
};
// The green message: that the folder was opened, or, when no file manager came up, where the
// file is; with a line more when texts were cut to a cell's limit, saying how many.
QString excelExportDoneMessage(bool shown, std::int64_t cutTexts = 0);

// Reads the tables on the database worker, writes the workbook into the reports folder off the
// UI thread and shows it in the file manager (a file manager that fails is ignored). progress
// is called on the awaiting (UI) thread: once with 0 of the total when the tables are read,
// then as the rows are written. A failure leaves no file under the final name, and an older
// file of that name as it was.
QCoro::Task<ExcelExportResult> exportExcel(AppDatabase& database, QDateTime now,
                                           WorkbookProgress progress = {});
