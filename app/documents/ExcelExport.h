#pragma once

// All the shop's data as one Excel workbook for its accountant: five sheets of fixed columns
// (customers, contracts, schedule months, payments, expenses), each right to left under a bold
// header row, written with libxlsxwriter into the reports folder. The tables are read on the
// database worker in one transaction; the file is written off the UI thread, aside under a
// temporary name and renamed over "بيانات-بيلومار-<date>.xlsx".

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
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

    void text(const QString& text);
    void whole(std::int64_t value) { number(static_cast<double>(value)); }
    // Piasters as pounds: 750 → 7.5.
    void money(std::int64_t piasters) { number(static_cast<double>(piasters) / 100.0); }
};

// One worksheet: its tab name, its header row and its rows. Each row is made as it is written
// (writeRow puts its cells into the row), so the cells of a large shop never sit in memory all
// at once; the tables they are made from do. writeRow may be called from a thread of its own,
// one sheet a thread.
struct WorkbookSheet {
    QString name;
    QStringList headers;
    std::size_t rowCount = 0;
    std::function<void(std::size_t row, WorkbookRow& cells)> writeRow;
};

// What the workbook shows of each table, every row in id order.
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
    std::vector<MonthLine> months;
    std::vector<PaymentLine> payments;
    std::vector<ExpenseLine> expenses;
};

// The tables as the database worker reads them, handed to the sheet writers while it reads: the
// row counts come first and size each table once, then the rows are filled in place (never
// moved) and published a batch at a time, so a sheet is written while the next rows are read.
// One reader thread; any number of waiting writers.
class ExportTablesFeed {
  public:
    enum Table { customers, contracts, months, payments, expenses, tableCount };

    // Written by the reader only; a writer reads a row once waitForRows has covered it.
    ExportTables tables;

    // The reader's side.
    void publishSizes();
    void publishRows(Table table, std::size_t ready);
    // The read failed: every waiting writer is woken and fails.
    void fail();

    // The writers' side: wait until the tables are sized, or until the first `count` rows of
    // the table are in. Fail when the read failed.
    void waitForSizes();
    void waitForRows(Table table, std::size_t count);
    std::size_t size(Table table) const;

  private:
    void throwIfFailed() const;
    std::atomic<int> sized_{0};
    std::array<std::atomic<std::size_t>, tableCount> ready_{};
    std::atomic<bool> failed_{false};
};

// Every row of customers, contracts, installment_rows, payments and expenses, in id order and in
// that order of tables, inside one transaction (so the five sheets show one state of the data),
// into the feed. The feed fails when the read does.
void readExportTables(Db& db, ExportTablesFeed& feed);

// The five sheets of the workbook, in order: "العملاء", "العقود", "الأقساط", "الدفعات",
// "المصاريف". Waits for the sizes and for the customers and contracts (whose names the other
// sheets show); each sheet then waits for its rows as it writes them.
std::vector<WorkbookSheet> collectExcelSheets(std::shared_ptr<ExportTablesFeed> feed);

// A date-time's local day as year-month-day ("2026-3-5" never: month and day take two
// digits); the empty text for none.
QString isoDateOrEmpty(const std::optional<QDateTime>& moment);

// The text without the characters XML 1.0 forbids (U+0000–U+001F other than tab, line feed
// and carriage return; U+FFFE, U+FFFF) and without unpaired surrogates, so a workbook with any
// stored text still opens.
QString xmlSafeText(const QString& text);
// xmlSafeText as a cell takes it: cut to the 32,767 characters a cell holds, in UTF-8.
QByteArray workbookText(const QString& text);

// Writes the sheets as an .xlsx file at path (made or replaced), each sheet's rows on a thread
// of its own. progress(done, total) is called now and then, from those threads, with the data
// rows written so far; done equals total when every row is in and the sheets are being packed
// into the file. Fails with an
// Arabic sentence. Touches no widget: it runs off the UI thread.
using WorkbookProgress = std::function<void(std::int64_t done, std::int64_t total)>;
void writeWorkbookFile(const std::vector<WorkbookSheet>& sheets, const QString& path,
                       const WorkbookProgress& progress = {});

// "بيانات-بيلومار-" + the day of now + ".xlsx".
QString excelExportFileName(const QDateTime& now);

// What exportExcel answers: the written file and the green message.
struct ExcelExportResult {
    QString path;
    QString message;
};
// The green message: that the folder was opened, or, when no file manager came up, where the
// file is.
QString excelExportDoneMessage(bool shown);

// Reads the tables on the database worker, writes the workbook into the reports folder off the
// UI thread and shows it in the file manager (a file manager that fails is ignored). progress
// is called on the awaiting (UI) thread: once with 0 of the total when the tables are read,
// then as the rows are written. A failure leaves no file under the final name, and an older
// file of that name as it was.
QCoro::Task<ExcelExportResult> exportExcel(AppDatabase& database, QDateTime now,
                                           WorkbookProgress progress = {});
