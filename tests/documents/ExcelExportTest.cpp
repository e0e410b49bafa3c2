/*
 * Checks the Excel export from the database rows to the finished workbook on disk. The fixture
 * inserts a small shop, reads its tables into a shared feed, writes the sheets made from that feed
 * and reads the file back as JSON cells, which helpers look up by reference or by column header.
 * Row 1 holds the headers, so a table's first record is in row 2, and the expected values follow
 * from the rows inserted here. Further tests take the pieces alone: the bounded queue between
 * reader and sheet, the rules for cell text, and the replacement of report files. The fixture's
 * clock is fixed because the exported file's name carries the day.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <atomic>
#include <nlohmann/json.hpp>
#include <thread>

#include "documents/ExcelExport.h"
#include "documents/ReportFiles.h"
#include "platform/Platform.h"
#include "testkit/AwaitTask.h"
#include "testkit/BackupHome.h"
#include "testkit/FakeDelivery.h"
#include "testkit/Fakes.h"
#include "testkit/ScopeFixture.h"
#include "testkit/WorkbookReader.h"

namespace {

using nlohmann::json;

// The time is taken in the machine's own zone, so the expected days hold wherever the tests run.
// In a zone two hours behind UTC, 23:00 on 6 April is already 7 April in UTC, and a date made from
// UTC would show the wrong day.
std::int64_t localSeconds(int y, int m, int d, int h = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, 0)).toSecsSinceEpoch();
}

// The written cells of one sheet by reference.
std::map<std::string, json> cellsOf(const json& sheet) {
    std::map<std::string, json> out;
    // Each cell is copied under its reference, such as "B2", so the map does not depend on the
    // sheet's JSON afterwards. Cells that were not written have no entry, which lets tests tell an
    // absent cell from an empty value.
    for (const json& c : sheet["cells"]) out[c["ref"].get<std::string>()] = c;
    return out;
}

// Turns a UTF-16 literal into UTF-8, the encoding of the strings in the JSON, so that Arabic texts
// compare byte for byte. The literal is read up to its terminating zero.
std::string u8(const char16_t* text) {
    return QString::fromUtf16(text).toStdString();
}

// The order matters twice: the position of an entry is the sheet's index in the workbook, and the
// position of a header gives its column letter. The tests also look cells up by these exact texts,
// so a renamed header has to change here and in the lookups.
const std::vector<std::pair<std::string, std::vector<std::string>>>& expectedHeads() {
    static const std::vector<std::pair<std::string, std::vector<std::string>>> heads = {
        {u8(u"العملاء"),
         {u8(u"الكود"), u8(u"الاسم"), u8(u"تليفون"), u8(u"تليفون تاني"), u8(u"الرقم القومي"),
          u8(u"العنوان"), u8(u"الضامن"), u8(u"تليفون الضامن"), u8(u"مؤرشف")}},
        {u8(u"العقود"),
         {u8(u"الكود"), u8(u"العميل"), u8(u"الجهاز"), u8(u"السيريال"), u8(u"تاريخ البيع"),
          u8(u"سعر الجملة"), u8(u"سعر الكاش"), u8(u"المقدم"), u8(u"إجمالي المؤجل"), u8(u"الشهور"),
          u8(u"القسط"), u8(u"الحالة"), u8(u"المشطوب")}},
        {u8(u"الأقساط"),
         {u8(u"العقد"), u8(u"العميل"), u8(u"رقم القسط"), u8(u"الاستحقاق"), u8(u"المخطط"),
          u8(u"المطلوب"), u8(u"المدفوع"), u8(u"مقفول"), u8(u"اتدفع يوم"), u8(u"ملاحظة"),
          u8(u"التذكير اتوقف"), u8(u"مدفعش (في انتظار الدفع)"), u8(u"مشطوب كخسارة")}},
        {u8(u"الدفعات"),
         {u8(u"الكود"), u8(u"العقد"), u8(u"العميل"), u8(u"المبلغ"), u8(u"النوع"), u8(u"الوسيلة"),
          u8(u"التاريخ"), u8(u"ملاحظة")}},
        {u8(u"المصاريف"), {u8(u"التاريخ"), u8(u"البند"), u8(u"المبلغ"), u8(u"تفاصيل")}},
    };
    return heads;
}

// The written cells of one sheet found by the header of their column (in row 1) and their row.
class CellsByHeader {
  public:
    // Only text cells of row 1 become columns. A reference is split at its first digit: "B1" gives
    // the letters "B" and the row "1", while "B12" gives "12" and is passed over.
    explicit CellsByHeader(const json& sheet) : cells_(cellsOf(sheet)) {
        for (const auto& [ref, cell] : cells_) {
            const std::size_t digits = ref.find_first_of("0123456789");
            if (ref.substr(digits) == "1" && cell["value"].is_string())
                columns_[cell["value"].get<std::string>()] = ref.substr(0, digits);
        }
    }
    // An unknown header is reported as a test failure by the lookup itself, so a mistyped header
    // cannot make an expectation that a cell is absent pass unnoticed.
    bool has(const char16_t* header, int row) const { return cell(header, row) != nullptr; }
    // An absent cell gives a null JSON, which equals none of the expected numbers or texts, so the
    // comparison fails without a crash.
    json value(const char16_t* header, int row) const {
        const json* found = cell(header, row);
        return found ? (*found)["value"] : json();
    }
    std::string type(const char16_t* header, int row) const {
        const json* found = cell(header, row);
        return found ? (*found)["type"].get<std::string>() : std::string();
    }

  private:
    // The pointer leads into cells_, which is not changed after construction, so it holds for as
    // long as this object lives. A null answer means either an unknown header, which is also a
    // test failure, or a cell that was not written, which is not.
    const json* cell(const char16_t* header, int row) const {
        const auto column = columns_.find(u8(header));
        if (column == columns_.end()) {
            ADD_FAILURE() << "no column headed " << u8(header);
            return nullptr;
        }
        // The column's letters and the row make the reference again: "C" and 2 give "C2".
        const auto found = cells_.find(column->second + std::to_string(row));
        return found == cells_.end() ? nullptr : &found->second;
    }
    std::map<std::string, json> cells_;
    std::map<std::string, std::string> columns_;  // header → column letters
};

// Every sheet in order, right to left, its first row the bold headers in columns A, B, ...
void expectSheetsAndHeads(const json& book) {
    const auto& heads = expectedHeads();
    // The sizes must agree before the loop indexes both lists by the same number. A failed ASSERT
    // leaves only this helper; the test that called it goes on.
    ASSERT_EQ(book["sheets"].size(), heads.size());
    for (std::size_t s = 0; s < heads.size(); ++s) {
        const json& sheet = book["sheets"][s];
        SCOPED_TRACE(heads[s].first);
        EXPECT_EQ(sheet["name"], heads[s].first);
        EXPECT_TRUE(sheet["rtl"].get<bool>());
        const auto cells = cellsOf(sheet);
        for (std::size_t c = 0; c < heads[s].second.size(); ++c) {
            // One letter is enough for columns A to Z; the widest sheets here have 13 headers and
            // end at M.
            const std::string ref = std::string(1, char('A' + c)) + "1";
            ASSERT_TRUE(cells.count(ref)) << ref;
            EXPECT_EQ(cells.at(ref)["value"], heads[s].second[c]);
            EXPECT_TRUE(cells.at(ref)["bold"].get<bool>());
        }
    }
}

class ExcelExportTest : public ScopeFixture {
  protected:
    // Set before each test body, so code that asks the platform for the time gets the fixture's
    // fixed moment.
    void SetUp() override { Platform::setClock(clock); }

    // A small shop that holds the cases the sheets must get right.
    void fillShop() {
        run([](Db& db) {
            // A contract whose customer row is missing, as an old file may hold one.
            db.execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
            const QString customer = QStringLiteral(
                "INSERT INTO customers (id, name, phone1, phone2, national_id, address, "
                "guarantor_name, guarantor_phone, archived) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
            // Customer 42 carries the characters that XML must escape, leaves the optional columns
            // null between filled ones, and is archived. The nulls show whether later columns keep
            // their place when cells before them are not written.
            db.execute(customer,
                       {std::int64_t{42}, QStringLiteral("كريم & <شركاه> \"الأهرام\" 'الجديدة'"),
                        QStringLiteral("01001234567"), SqlNull{}, SqlNull{}, SqlNull{},
                        QStringLiteral("سعيد"), QStringLiteral("01222"), std::int64_t{1}});
            // Customer 43 has U+0001 in the name and U+FFFE in the address, neither of which XML
            // 1.0 allows, and a tab, which it does. He is not archived, so his flag column must
            // stay without a cell.
            db.execute(
                customer,
                {std::int64_t{43}, QStringLiteral("منى") + QChar(0x01) + QStringLiteral(" علي"),
                 QStringLiteral("0100"), QStringLiteral("0111"), QStringLiteral("2900"),
                 QStringLiteral("شارع") + QChar(0xFFFE) + QStringLiteral(" 9\tب"), SqlNull{},
                 SqlNull{}, std::int64_t{0}});
            // Only the columns that the sheets show are bound; the margin and interest columns are
            // zero and do not add up with the prices. Amounts are stored in hundredths of a pound,
            // so 150050 has to appear as 1500.5.
            const QString contract = QStringLiteral(
                "INSERT INTO contracts (id, customer_id, device_name, device_serial, sale_date, "
                "cost, margin_type, margin_value, margin, cash_price, down_payment, financed, "
                "interest_mode, interest_value, interest_amount, total_deferred, months, "
                "installment_amount, due_day, status, write_off) VALUES "
                "(?, ?, ?, ?, ?, ?, 0, 0, 0, ?, ?, 0, 0, 0, 0, ?, ?, ?, 5, ?, ?)");
            db.execute(contract,
                       {std::int64_t{7}, std::int64_t{42}, QStringLiteral("تلفزيون"), SqlNull{},
                        localSeconds(2024, 3, 5), std::int64_t{150000}, std::int64_t{150050},
                        std::int64_t{30000}, std::int64_t{120000}, std::int64_t{12},
                        std::int64_t{10000}, std::int64_t{0}, std::int64_t{0}});
            // Customer 999 has no row, which is why the foreign keys are switched off first. The
            // cost of 1 is the smallest amount there is and must come out as 0.01, not be rounded
            // to 0.
            db.execute(contract,
                       {std::int64_t{8}, std::int64_t{999}, QStringLiteral("غسالة"),
                        QStringLiteral("SN-1"), localSeconds(2024, 3, 6), std::int64_t{1},
                        std::int64_t{2}, std::int64_t{0}, std::int64_t{0}, std::int64_t{1},
                        std::int64_t{0}, std::int64_t{3}, std::int64_t{4250}});
            const QString month = QStringLiteral(
                "INSERT INTO installment_rows (contract_id, number, due_date, amount_due, "
                "original_amount, amount_paid, settled, paid_at, note, note_done, missed, "
                "written_off) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
            // Planned 0: the due amount stands in; missed and later settled: not waiting.
            db.execute(month,
                       {std::int64_t{7}, std::int64_t{1}, localSeconds(2024, 4, 5),
                        std::int64_t{10000}, std::int64_t{0}, std::int64_t{10000}, std::int64_t{1},
                        localSeconds(2024, 4, 6, 23), QStringLiteral("اتصل"), std::int64_t{1},
                        std::int64_t{1}, std::int64_t{0}});
            // Missed and open; a reminder flag without a note counts for nothing.
            db.execute(month, {std::int64_t{7}, std::int64_t{2}, localSeconds(2024, 5, 5),
                               std::int64_t{12000}, std::int64_t{10000}, std::int64_t{0},
                               std::int64_t{0}, SqlNull{}, SqlNull{}, std::int64_t{1},
                               std::int64_t{1}, std::int64_t{2500}});
            // This month belongs to the contract without a customer row, so it lands in row 4 of
            // its sheet and checks the customer column there.
            db.execute(month,
                       {std::int64_t{8}, std::int64_t{1}, localSeconds(2024, 4, 6), std::int64_t{1},
                        std::int64_t{1}, std::int64_t{0}, std::int64_t{0}, SqlNull{}, SqlNull{},
                        std::int64_t{0}, std::int64_t{0}, std::int64_t{0}});
            const QString payment = QStringLiteral(
                "INSERT INTO payments (id, contract_id, amount, paid_at, kind, method, note) "
                "VALUES (?, ?, ?, ?, ?, ?, ?)");
            // Paid at 23:00 local time, so that a date taken in another zone could slip to a
            // neighbouring day.
            db.execute(payment,
                       {std::int64_t{5}, std::int64_t{7}, std::int64_t{10000},
                        localSeconds(2024, 4, 6, 23), std::int64_t{1}, std::int64_t{2}, SqlNull{}});
            // Kind 2 and method 4 differ from the first payment's 1 and 2, so the two rows
            // together show that the numbers are turned into different words.
            db.execute(payment, {std::int64_t{6}, std::int64_t{8}, std::int64_t{1050},
                                 localSeconds(2024, 4, 7), std::int64_t{2}, std::int64_t{4},
                                 QStringLiteral("دفع <بدري>")});
            db.execute(QStringLiteral("INSERT INTO expenses (date, amount, category, description) "
                                      "VALUES (?, ?, ?, ?)"),
                       {localSeconds(2024, 4, 1), std::int64_t{500000}, QStringLiteral("إيجار"),
                        SqlNull{}});
            return 0;
        });
    }

    QString writeWorkbook() {
        // The feed is shared: the database lambda holds its own reference while it fills the
        // tables, and the sheets are collected from the same object. Each call takes a new feed
        // and so reads the database afresh.
        auto feed = std::make_shared<ExportTablesFeed>();
        run([feed](Db& db) {
            readExportTables(db, *feed);
            return 0;
        });
        const QString path = folders.documentsFile(QStringLiteral("دفتر.xlsx"));
        // The path is the same on every call within a test, so a second workbook takes the place
        // of the first.
        writeWorkbookFile(collectExcelSheets(feed), path);
        return path;
    }

    // The day 2026-03-14 here is the one in the file name that the export tests expect; changing
    // one means changing the other.
    std::shared_ptr<FakeClock> clock =
        std::make_shared<FakeClock>(QDateTime(QDate(2026, 3, 14), QTime(10, 0)));
};

TEST_F(ExcelExportTest, AnEmptyShopGivesFiveSheetsOfTheirHeadersOnly) {
    const json book = readWorkbookCells(writeWorkbook());
    expectSheetsAndHeads(book);
    const auto& heads = expectedHeads();
    // The cell count equals the header count only if nothing is written below row 1, not even an
    // empty cell.
    for (std::size_t s = 0; s < heads.size(); ++s)
        EXPECT_EQ(book["sheets"][s]["cells"].size(), heads[s].second.size());
}

TEST_F(ExcelExportTest, EveryColumnHoldsItsValueAsOpenpyxlReadsIt) {
    fillShop();
    const json book = readWorkbookCells(writeWorkbook());
    expectSheetsAndHeads(book);
    // The indexes follow the order of expectedHeads, which has just been checked against the
    // workbook.
    const CellsByHeader customers(book["sheets"][0]);
    const CellsByHeader contracts(book["sheets"][1]);
    const CellsByHeader months(book["sheets"][2]);
    const CellsByHeader payments(book["sheets"][3]);
    const CellsByHeader expenses(book["sheets"][4]);

    // Whole numbers, money in pounds (1500 and 1500.5), the text escaped and read back whole.
    EXPECT_EQ(customers.value(u"الكود", 2), 42);
    // A JSON comparison takes 42 and 42.0 as equal, so the type is checked separately to prove
    // that the id was written as a whole number.
    EXPECT_EQ(customers.type(u"الكود", 2), "int");
    EXPECT_EQ(customers.value(u"الاسم", 2), u8(u"كريم & <شركاه> \"الأهرام\" 'الجديدة'"));
    EXPECT_EQ(contracts.value(u"سعر الجملة", 2), 1500);
    EXPECT_EQ(contracts.value(u"سعر الكاش", 2), 1500.5);
    // 150050 hundredths divided by 100 leaves a fraction, so this amount must arrive as a float,
    // where the whole 1500 above need not.
    EXPECT_EQ(contracts.type(u"سعر الكاش", 2), "float");
    EXPECT_EQ(contracts.value(u"الشهور", 2), 12);
    // Empty texts write no cells; the column after them keeps its own place.
    for (const char16_t* empty : {u"تليفون تاني", u"الرقم القومي", u"العنوان"})
        EXPECT_FALSE(customers.has(empty, 2)) << u8(empty);
    EXPECT_EQ(customers.value(u"الضامن", 2), u8(u"سعيد"));
    // The number must stay a text: as a numeric cell it would lose its leading zero and read 1222.
    EXPECT_EQ(customers.value(u"تليفون الضامن", 2), "01222");
    EXPECT_EQ(customers.value(u"مؤرشف", 2), u8(u"أيوة"));
    // A flag is either the word for yes or no cell at all; an unset flag does not write a word for
    // no.
    EXPECT_FALSE(customers.has(u"مؤرشف", 3));
    // The control character and U+FFFE are left out; a tab stays.
    EXPECT_EQ(customers.value(u"الاسم", 3), u8(u"منى علي"));
    EXPECT_EQ(customers.value(u"العنوان", 3), u8(u"شارع 9\tب"));

    EXPECT_EQ(contracts.value(u"العميل", 2), u8(u"كريم & <شركاه> \"الأهرام\" 'الجديدة'"));
    EXPECT_FALSE(contracts.has(u"السيريال", 2));
    EXPECT_EQ(contracts.value(u"تاريخ البيع", 2), "2024-03-05");
    EXPECT_EQ(contracts.value(u"المقدم", 2), 300);
    EXPECT_EQ(contracts.value(u"القسط", 2), 100);
    EXPECT_EQ(contracts.value(u"الحالة", 2), u8(u"شغال"));
    // An amount of zero is written as 0, unlike an unset flag or an empty text, which leave no
    // cell.
    EXPECT_EQ(contracts.value(u"المشطوب", 2), 0);
    // The customer row is missing: his id in digits, the status of a cancelled sale.
    EXPECT_EQ(contracts.value(u"العميل", 3), "999");
    EXPECT_EQ(contracts.value(u"السيريال", 3), "SN-1");
    EXPECT_EQ(contracts.value(u"سعر الجملة", 3), 0.01);
    EXPECT_EQ(contracts.value(u"الحالة", 3), u8(u"ملغي"));
    EXPECT_EQ(contracts.value(u"المشطوب", 3), 42.5);

    EXPECT_EQ(months.value(u"العقد", 2), 7);
    EXPECT_EQ(months.value(u"العميل", 2), u8(u"كريم & <شركاه> \"الأهرام\" 'الجديدة'"));
    EXPECT_EQ(months.value(u"الاستحقاق", 2), "2024-04-05");
    EXPECT_EQ(months.value(u"المخطط", 2), 100);  // planned 0: the due amount
    EXPECT_EQ(months.value(u"مقفول", 2), u8(u"أيوة"));
    EXPECT_EQ(months.value(u"اتدفع يوم", 2), "2024-04-06");  // 23:00 is still that day
    EXPECT_EQ(months.value(u"ملاحظة", 2), u8(u"اتصل"));
    EXPECT_EQ(months.value(u"التذكير اتوقف", 2), u8(u"أيوة"));
    EXPECT_FALSE(months.has(u"مدفعش (في انتظار الدفع)", 2));  // missed, then settled
    // Here the planned amount is stored as 10000, so it is shown as 100 beside the due 120; the
    // due amount stands in only where the plan is 0.
    EXPECT_EQ(months.value(u"المخطط", 3), 100);
    EXPECT_EQ(months.value(u"المطلوب", 3), 120);
    EXPECT_FALSE(months.has(u"مقفول", 3));
    EXPECT_FALSE(months.has(u"التذكير اتوقف", 3));  // no note
    EXPECT_EQ(months.value(u"مدفعش (في انتظار الدفع)", 3), u8(u"أيوة"));
    EXPECT_EQ(months.value(u"مشطوب كخسارة", 3), 25);
    // The months and payments sheets leave the customer out when his row is missing, while the
    // contracts sheet shows his id, 999. The two rules differ and both are checked.
    EXPECT_FALSE(months.has(u"العميل", 4));  // the contract's customer is missing

    EXPECT_EQ(payments.value(u"الكود", 2), 5);
    EXPECT_EQ(payments.value(u"العميل", 2), u8(u"كريم & <شركاه> \"الأهرام\" 'الجديدة'"));
    EXPECT_EQ(payments.value(u"المبلغ", 2), 100);
    EXPECT_EQ(payments.value(u"النوع", 2), u8(u"قسط"));
    EXPECT_EQ(payments.value(u"الوسيلة", 2), u8(u"انستاباي"));
    EXPECT_EQ(payments.value(u"التاريخ", 2), "2024-04-06");
    EXPECT_FALSE(payments.has(u"ملاحظة", 2));
    EXPECT_FALSE(payments.has(u"العميل", 3));
    // 1050 hundredths give 10.5, which checks the division by 100 on this sheet too.
    EXPECT_EQ(payments.value(u"المبلغ", 3), 10.5);
    EXPECT_EQ(payments.value(u"النوع", 3), u8(u"غرامة"));
    EXPECT_EQ(payments.value(u"الوسيلة", 3), u8(u"غير كده"));
    EXPECT_EQ(payments.value(u"ملاحظة", 3), u8(u"دفع <بدري>"));

    EXPECT_EQ(expenses.value(u"التاريخ", 2), "2024-04-01");
    EXPECT_EQ(expenses.value(u"البند", 2), u8(u"إيجار"));
    EXPECT_EQ(expenses.value(u"المبلغ", 2), 5000);
    EXPECT_FALSE(expenses.has(u"تفاصيل", 2));
}

// The sheets are written on threads of their own, and each header row is written out by its
// sheet's thread: the bold style must be in the styles part every time, never taken twice.
TEST_F(ExcelExportTest, EveryWorkbookHasTheBoldStyleItsHeadersName) {
    fillShop();
    // A clash between threads shows up only in some runs, so the workbook is written 40 times from
    // the same data. The expected count of 2 fails both when the bold style is absent and when it
    // is added a second time.
    for (int i = 0; i < 40; ++i) {
        const QByteArray styles =
            readTestZipEntry(writeWorkbook(), QStringLiteral("xl/styles.xml"));
        ASSERT_TRUE(styles.contains("<cellXfs count=\"2\">")) << i << ": " << styles.toStdString();
    }
}

// The long tables pass from the reader to their sheet a few chunks at a time: the reader waits
// while the sheet has not taken them, the sheet gets them in order, and a reader waiting for room
// stops once the sheet is gone.
TEST(ExportChunks, TheReaderWaitsForRoomAndStopsOnceTheWriterIsGone) {
    using Chunks = LineChunks<int>;
    Chunks chunks;
    // These puts fill the queue exactly and must not wait, since nobody is taking yet; one more on
    // this thread would block the test for good.
    for (int k = 0; k < static_cast<int>(Chunks::mostWaiting); ++k) ASSERT_TRUE(chunks.put({k}));
    // Sums up what the thread saw: 1 for each put that was accepted and 10 for having reached its
    // end.
    std::atomic<int> putAnswers{0};
    std::thread reader([&] {
        putAnswers += chunks.put({100}) ? 1 : 0;  // waits for room
        putAnswers += chunks.put({101}) ? 1 : 0;  // waits again, until the writer goes
        putAnswers += 10;
    });
    // From the thread's start to its join only EXPECT is used. A failing ASSERT would return while
    // the thread is still joinable, and destroying a joinable std::thread ends the whole program.
    EXPECT_EQ(chunks.take(), std::vector<int>{0});
    for (int k = 1; k < static_cast<int>(Chunks::mostWaiting); ++k)
        EXPECT_EQ(chunks.take(), std::vector<int>{k});
    // The reader may not have put 100 yet, so take has to wait for it; an empty chunk is the sign
    // of the end and must not come early.
    EXPECT_EQ(chunks.take(), std::vector<int>{100});
    // The chunk after 100 is there or on its way; more than mostWaiting never wait.
    chunks.abandon();
    reader.join();
    // The put of 100 surely succeeded, as it was taken, and the thread reached its end: 1 + 10 =
    // 11. Whether 101 was accepted before the queue was abandoned depends on timing, so 12 is
    // right as well.
    EXPECT_GE(putAnswers.load(), 11);
    EXPECT_FALSE(chunks.put({102}));
    Chunks closed;
    ASSERT_TRUE(closed.put({1}));
    // A normal close still hands over what is waiting; only after that does take answer with an
    // empty chunk.
    closed.close(false);
    EXPECT_EQ(closed.take(), std::vector<int>{1});
    EXPECT_TRUE(closed.take().empty());
    Chunks failed;
    ASSERT_TRUE(failed.put({1}));
    // A close after a failure drops the chunk that was already waiting, so the writer stops at
    // once and learns the reason from failed().
    failed.close(true);
    EXPECT_TRUE(failed.take().empty());
    EXPECT_TRUE(failed.failed());
}

TEST(ExcelText, OnlyWhatXmlForbidsIsLeftOut) {
    // The forbidden characters stand next to allowed neighbours to pin the borders: tab, line feed
    // and carriage return stay among the control characters, and U+FFFD stays where U+FFFE and
    // U+FFFF go.
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {QStringLiteral("عادي 'و' \"كده\" & <>"), QStringLiteral("عادي 'و' \"كده\" & <>")},
        {QStringLiteral("a\tb\nc\rd"), QStringLiteral("a\tb\nc\rd")},
        {QString(QChar(0)) + QStringLiteral("x") + QChar(0x1F) + QChar(0x0B) + QChar(0x08),
         QStringLiteral("x")},
        {QStringLiteral("y") + QChar(0xFFFE) + QChar(0xFFFF) + QChar(0xFFFD),
         QStringLiteral("y") + QChar(0xFFFD)},
        // A pair of surrogates stays; a lone one goes.
        {QStringLiteral("😀") + QChar(0xD800) + QStringLiteral("z"), QStringLiteral("😀z")},
    };
    for (const auto& c : cases) EXPECT_EQ(xmlSafeText(c.in), c.out) << c.in.toStdString();
}

// What a spreadsheet shows of a cell's text as openpyxl reads it from the file: every run
// "_xHHHH_" stands for the character of its code (openpyxl hands inline texts over as the file
// has them).
QString spreadsheetShows(const QString& fileText) {
    // Matches do not overlap, and that is what makes an escape work: in "_x005F_x0041_" the first
    // seven characters become "_", and the remaining "x0041_" has lost its leading underscore, so
    // the result reads "_x0041_".
    static const QRegularExpression run(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString shown;
    qsizetype from = 0;
    for (auto it = run.globalMatch(fileText); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // The text between the last run and this one is copied as it stands, then the run is
        // replaced by the single character of its hexadecimal code.
        shown += fileText.mid(from, m.capturedStart() - from);
        shown += QChar(static_cast<char16_t>(m.captured(1).toUInt(nullptr, 16)));
        from = m.capturedEnd();
    }
    return shown + fileText.mid(from);
}

// A run "_xHHHH_" in a stored text reads back as typed, not as the character of its code, and a
// text over a cell's limit is cut there and counted, with the run's escape inside the limit.
TEST_F(ExcelExportTest, CodeRunsReadBackAsTypedAndCutTextsAreCounted) {
    // The stored text is exactly at the limit, but escaping the run's first "_" as "_x005F_" adds
    // six characters. After the cut, the seven places behind the letters hold just that escape,
    // which shows as "_", so mostCellCharacters - 6 characters are read back.
    const QString limitFull =
        QString(mostCellCharacters - 7, QChar(u'ب')) + QStringLiteral("_x0041_");
    // Only three places are left behind the letters, too few for the seven characters of the
    // escape, so nothing of the run is kept and the letters alone are read back.
    const QString pastEscape =
        QString(mostCellCharacters - 3, QChar(u'ب')) + QStringLiteral("_x0041_");
    // In "_x005F_x0041_" two runs share an underscore, so both leading underscores need an escape;
    // with the first alone, the second run would show as "A". Lower-case digits make a run as
    // well, while two digits, a capital X or a G do not. The limit counts a surrogate pair as one
    // character: after mostCellCharacters - 1 letters one emoji still fits and the second goes.
    const struct {
        QString stored;
        QString readBack;
        bool cut;
    } cases[] = {
        {QStringLiteral("قبل_x000D_بعد"), QStringLiteral("قبل_x000D_بعد"), false},
        {QStringLiteral("_x0041_"), QStringLiteral("_x0041_"), false},
        {QStringLiteral("_x005F_x0041_"), QStringLiteral("_x005F_x0041_"), false},
        {QStringLiteral("__x00e9__ _x12_ _X0041_ _x004G_"),
         QStringLiteral("__x00e9__ _x12_ _X0041_ _x004G_"), false},
        {QString(mostCellCharacters, QChar(u'ا')), QString(mostCellCharacters, QChar(u'ا')), false},
        // The run's escape takes the cell's last characters: its "_" stays and the rest goes;
        // with no room for the escape, the run goes whole.
        {limitFull, limitFull.left(mostCellCharacters - 6), true},
        {pastEscape, pastEscape.left(mostCellCharacters - 3), true},
        {QString(40000, QChar(u'ج')), QString(mostCellCharacters, QChar(u'ج')), true},
        // A surrogate pair at the limit goes whole.
        {QString(mostCellCharacters - 1, QChar(u'د')) + QStringLiteral("😀😀"),
         QString(mostCellCharacters - 1, QChar(u'د')) + QStringLiteral("😀"), true},
    };
    run([&cases](Db& db) {
        for (const auto& c : cases)
            db.execute(QStringLiteral("INSERT INTO expenses (date, amount, category, description) "
                                      "VALUES (?, 100, ?, ?)"),
                       {localSeconds(2024, 4, 1), QStringLiteral("نثريات"), c.stored});
        return 0;
    });
    auto feed = std::make_shared<ExportTablesFeed>();
    run([feed](Db& db) {
        readExportTables(db, *feed);
        return 0;
    });
    const QString path = folders.documentsFile(QStringLiteral("دفتر.xlsx"));
    // The return value is the number of cut texts in the whole workbook, compared at the end with
    // the cases marked as cut, of which there are four.
    const std::int64_t cut = writeWorkbookFile(collectExcelSheets(feed), path);
    const json book = readWorkbookCells(path);
    const CellsByHeader expenses(book["sheets"][4]);
    std::int64_t expectedCut = 0;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        // Case i is in row i + 2, below the header. All cases share one date, so the rows are
        // expected in the order in which they were inserted.
        const QString read = QString::fromStdString(
            expenses.value(u"تفاصيل", static_cast<int>(i) + 2).get<std::string>());
        EXPECT_EQ(spreadsheetShows(read).toStdString(), cases[i].readBack.toStdString());
        bool wasCut = false;
        // The same text goes through the function directly, which ties each cut to its own case;
        // the workbook's total alone could hide two errors that cancel out.
        workbookText(cases[i].stored, &wasCut);
        EXPECT_EQ(wasCut, cases[i].cut);
        expectedCut += cases[i].cut ? 1 : 0;
    }
    EXPECT_EQ(cut, expectedCut);
}

TEST(ExcelText, TheDoneMessageSaysHowManyTextsWereCut) {
    // With no cut text the message is the first sentence alone; a count above zero adds a second
    // line, with the number grouped by thousands.
    EXPECT_EQ(excelExportDoneMessage(true, 0),
              QStringLiteral("اتصدّر ملف Excel والمجلد اتفتح — ابعته للمحاسب براحتك."));
    EXPECT_EQ(excelExportDoneMessage(true, 1234),
              QStringLiteral("اتصدّر ملف Excel والمجلد اتفتح — ابعته للمحاسب براحتك.\n"
                             "خانة Excel مبتشيلش أكتر من 32,767 حرف، فاتقصّ آخر النص في خانات "
                             "عددها 1,234."));
}

TEST(ExcelText, DatesAreTheLocalDayWithTwoDigitMonthAndDay) {
    // The last second of one day and the first of another would show a shift between zones, and a
    // missing date gives an empty text instead of an error.
    EXPECT_EQ(isoDateOrEmpty(QDateTime(QDate(2026, 3, 5), QTime(23, 59, 59))), "2026-03-05");
    EXPECT_EQ(isoDateOrEmpty(QDateTime(QDate(2026, 12, 25), QTime(0, 0))), "2026-12-25");
    EXPECT_EQ(isoDateOrEmpty(std::nullopt), QString());
    EXPECT_EQ(excelExportFileName(QDateTime(QDate(2026, 3, 14), QTime(10, 0))),
              QStringLiteral("بيانات-بيلومار-2026-03-14.xlsx"));
}

TEST_F(ExcelExportTest, ExportWritesTheDayFileOverAnEarlierOneAndShowsIt) {
    // Created before the export runs, because its revealer records which paths were shown to the
    // user.
    DeliveryFakes fakes;
    fillShop();
    const QString folder = folders.documentsFile(reportsFolderName());
    const QString path = folder + QStringLiteral("/بيانات-بيلومار-2026-03-14.xlsx");
    QDir().mkpath(folder);
    {
        // The inner block closes the file before the export replaces it, so the old content is on
        // disk and no handle is open.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an earlier export");
    }
    // The callback writes into this list by reference, so the list has to outlive the export and
    // any report that arrives after the result.
    std::vector<std::pair<std::int64_t, std::int64_t>> reports;
    const ExcelExportResult result =
        awaitTask(exportExcel(scope->database(), clock->now(),
                              [&reports](std::int64_t done, std::int64_t total) {
                                  reports.emplace_back(done, total);
                              }),
                  60000);
    EXPECT_EQ(result.path, path);
    EXPECT_EQ(result.message,
              QStringLiteral("اتصدّر ملف Excel والمجلد اتفتح — ابعته للمحاسب براحتك."));
    EXPECT_EQ(fakes.revealer->revealed, QStringList{path});
    // Nothing but the workbook is left in the folder (no temporary file).
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("بيانات-بيلومار-2026-03-14.xlsx")});
    expectSheetsAndHeads(readWorkbookCells(path));
    // The reports reach the awaiting thread in order; the last says every row is in.
    ASSERT_TRUE(waitUntil([&reports] { return !reports.empty() && reports.back().first == 10; }));
    // The total is known before the first row is read: 2 customers, 2 contracts, 3 months, 2
    // payments and 1 expense make 10.
    EXPECT_EQ(reports.front(), std::make_pair(std::int64_t{0}, std::int64_t{10}));
}

// The workbook is read like every other report: with the permissions a report written beside
// it gets, and over an earlier file with that file's own.
TEST_F(ExcelExportTest, TheWorkbookHasTheModeOfEveryOtherReport) {
    DeliveryFakes fakes;
    // An ordinary report written in the same environment gives the expected permissions, so the
    // check does not depend on a fixed mode.
    const QString report = writeReportFile(QStringLiteral("x"), QStringLiteral("other.csv"));
    const ExcelExportResult first = awaitTask(exportExcel(scope->database(), clock->now()), 60000);
    EXPECT_EQ(QFile::permissions(first.path), QFile::permissions(report));
    EXPECT_TRUE(QFile::permissions(first.path).testFlag(QFileDevice::ReadOther));
    // The set lacks the right of others to read, which the first export was just shown to have, so
    // falling back to the default mode would be noticed. Qt reports the current user's rights
    // beside the owner's, so both are listed for the comparison to be exact.
    const QFileDevice::Permissions own = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                         QFileDevice::ReadUser | QFileDevice::WriteUser |
                                         QFileDevice::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(first.path, own));
    const ExcelExportResult again = awaitTask(exportExcel(scope->database(), clock->now()), 60000);
    // The clock stands still, so the second export has the same day in its name and must replace
    // the very file whose permissions were changed.
    ASSERT_EQ(again.path, first.path);
    EXPECT_EQ(QFile::permissions(again.path), own);
}

TEST_F(ExcelExportTest, AFailedWriteLeavesNothingAndTheOlderFileAsItWas) {
    const QString folder = folders.documentsFile(reportsFolderName());
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/report.xlsx");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("older");
    }
    EXPECT_THROW(writeReportFileThrough(QStringLiteral("report.xlsx"),
                                        [](const QString& temporary) {
                                            // The callback gets a temporary path, not the final
                                            // one, which is why the older report can survive. The
                                            // exception destroys the local file object and so
                                            // closes the half-written file before the caller
                                            // handles the error.
                                            QFile part(temporary);
                                            part.open(QIODevice::WriteOnly);
                                            part.write("half");
                                            throw std::runtime_error("disk full");
                                        }),
                 std::runtime_error);
    // Hidden files are listed too, so a temporary file left under a dotted name would also fail
    // the test.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("report.xlsx")});
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("older"));
    // The name goes through the one sanitiser: it stays inside the folder.
    const QString made =
        writeReportFileThrough(QStringLiteral("../x:y.xlsx"), [](const QString& temporary) {
            QFile part(temporary);
            part.open(QIODevice::WriteOnly);
            part.write("ok");
        });
    // The returned path is the final one, not the temporary one. From "../x:y.xlsx" the leading
    // dots, the slash and the colon are gone, which leaves "xy.xlsx" in the reports folder.
    EXPECT_EQ(made, folder + QStringLiteral("/xy.xlsx"));
}

}  // namespace
