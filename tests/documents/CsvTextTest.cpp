/*
 * Pins how values become CSV text that a spreadsheet can open. A CsvCell is either a text, which
 * is quoted and guarded where needed, or a number from csvMoney or csvCount, which is written
 * bare. csvCell writes one cell, and buildCsvText puts rows of them behind a byte order mark.
 * CsvWriter hands the same bytes to a callback in chunks and needs finish() after the last row.
 */
#include "documents/CsvText.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

struct CellCase {
    // Becomes the test's name through the generator at the end of the table, so it must be unique
    // and hold only letters and digits.
    const char* name;
    CsvCell cell;
    // The cell as it stands in the file, with its outer quotes, doubled inner quotes and guard.
    QString written;
};

// Has no state of its own; TEST_P needs a class that carries the parameter.
class CsvCellTable : public testing::TestWithParam<CellCase> {};

// A text opening with =, +, -, @, a tab or a carriage return gets an apostrophe in front and is
// quoted, so +2010 becomes "'+2010". Only the first character calls for the guard: 2026-03-05
// stays bare. Commas, quotes and line breaks ask for quoting alone.
TEST_P(CsvCellTable, WritesTheCellSoExcelNeverRunsIt) {
    EXPECT_EQ(csvCell(GetParam().cell), GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(
    Cells, CsvCellTable,
    testing::Values(
        CellCase{"plain", QStringLiteral("أحمد سمير"), QStringLiteral("أحمد سمير")},
        CellCase{"digits", QStringLiteral("01012345678"), QStringLiteral("01012345678")},
        CellCase{"empty", QString(), QString()},
        CellCase{"comma", QStringLiteral("تلاجة, ٢ باب"), QStringLiteral("\"تلاجة, ٢ باب\"")},
        CellCase{"quote", QStringLiteral("شاشة 55\" سمارت"),
                 QStringLiteral("\"شاشة 55\"\" سمارت\"")},
        CellCase{"lineFeed", QStringLiteral("سطر\nتاني"), QStringLiteral("\"سطر\nتاني\"")},
        CellCase{"carriageReturnInside", QStringLiteral("a\rb"), QStringLiteral("\"a\rb\"")},
        CellCase{"plusPhone", QStringLiteral("+201012345678"),
                 QStringLiteral("\"'+201012345678\"")},
        CellCase{"onlyHyphen", QStringLiteral("-"), QStringLiteral("\"'-\"")},
        CellCase{"formula", QStringLiteral("=HYPERLINK(\"x\")"),
                 QStringLiteral("\"'=HYPERLINK(\"\"x\"\")\"")},
        CellCase{"at", QStringLiteral("@SUM(A1)"), QStringLiteral("\"'@SUM(A1)\"")},
        CellCase{"tab", QStringLiteral("\tx"), QStringLiteral("\"'\tx\"")},
        CellCase{"leadingCarriageReturn", QStringLiteral("\rx"), QStringLiteral("\"'\rx\"")},
        CellCase{"hyphenInside", QStringLiteral("2026-03-05"), QStringLiteral("2026-03-05")},
        // Amounts and counts stay numbers; a text stays a text however it reads, and one that
        // opens with a minus keeps the guard.
        CellCase{"negativePounds", csvMoney(-200), QStringLiteral("-2")},
        CellCase{"negativePiasters", csvMoney(-150), QStringLiteral("-1.50")},
        CellCase{"count", csvCount(42), QStringLiteral("42")},
        CellCase{"negativeCount", csvCount(-3), QStringLiteral("-3")},
        CellCase{"textOfNegativePounds", QStringLiteral("-2"), QStringLiteral("\"'-2\"")},
        CellCase{"textOfNegativePiasters", QStringLiteral("-1.50"), QStringLiteral("\"'-1.50\"")},
        CellCase{"textOfDigits", QStringLiteral("42"), QStringLiteral("42")},
        // A number cell holds only what csvMoney and csvCount write; anything else is a text.
        CellCase{"numberOfAnotherForm", CsvCell::number(QStringLiteral("-2+A1")),
                 QStringLiteral("\"'-2+A1\"")},
        CellCase{"oneDecimal", QStringLiteral("-1.5"), QStringLiteral("\"'-1.5\"")},
        CellCase{"threeDecimals", QStringLiteral("-2.500"), QStringLiteral("\"'-2.500\"")},
        CellCase{"trailingPoint", QStringLiteral("-2."), QStringLiteral("\"'-2.\"")},
        CellCase{"twoMinus", QStringLiteral("--2"), QStringLiteral("\"'--2\"")},
        CellCase{"minusFormula", QStringLiteral("-2+A1"), QStringLiteral("\"'-2+A1\"")},
        CellCase{"easternDigits", QStringLiteral("-٢"), QStringLiteral("\"'-٢\"")}),
    [](const testing::TestParamInfo<CellCase>& info) { return std::string(info.param.name); });

// The last row ends in CR LF like the others, and a row without cells is just the line end.
TEST(CsvText, ADocumentIsTheByteOrderMarkThenEveryRowWithCrLf) {
    const QString text =
        buildCsvText({{QStringLiteral("a"), QStringLiteral("b")}, {}, {QStringLiteral("x")}});
    EXPECT_EQ(text, QString(QChar(0xFEFF)) + QStringLiteral("a,b\r\n\r\nx\r\n"));
    // The mark is added as the single character U+FEFF and becomes these three bytes in UTF-8;
    // Excel uses them to recognise the encoding.
    EXPECT_TRUE(text.toUtf8().startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(buildCsvText({}), QString(QChar(0xFEFF)));
}

TEST(CsvText, TheExactBytesOfATwoRowReport) {
    // Texts and numbers side by side: the Arabic comma in the name is no separator and needs no
    // quotes, the phone and the text opening with a hyphen are guarded, and the negative amounts
    // and count stay bare.
    const QString text = buildCsvText(
        {{QStringLiteral("العميل"), QStringLiteral("التليفون"), QStringLiteral("المبلغ")},
         {QStringLiteral("منى، عادل"), QStringLiteral("+2010"), csvMoney(-150)},
         {QStringLiteral("-خصم"), csvCount(-3), csvMoney(-200)}});
    const QByteArray expected = QByteArray("\xEF\xBB\xBF") + QStringLiteral(
                                                                 "العميل,التليفون,المبلغ\r\n"
                                                                 "منى، عادل,\"'+2010\",-1.50\r\n"
                                                                 "\"'-خصم\",-3,-2\r\n")
                                                                 .toUtf8();
    EXPECT_EQ(text.toUtf8(), expected);
}

// Written a row at a time in chunks of any size, the bytes are the whole document's.
TEST(CsvText, TheWriterHandsOnTheDocumentsBytesInChunks) {
    // Rows that could go wrong when written piecemeal: one without cells, cells with quotes and a
    // line break inside, and an emoji that takes four bytes in UTF-8.
    const QList<CsvRow> rows = {
        {QStringLiteral("العميل"), QStringLiteral("التليفون")},
        {},
        {QStringLiteral("منى، عادل"), QStringLiteral("+2010"), csvMoney(-150)},
        {QStringLiteral("شاشة 55\" سمارت"), QStringLiteral("سطر\nتاني")},
        {QStringLiteral("😀 إيموجي")}};
    const QByteArray whole = buildCsvText(rows).toUtf8();
    // The sizes run from one byte to 1 << 20, or 1,048,576, a limit this document never reaches,
    // so that everything waits for finish().
    for (const qsizetype chunk : {qsizetype(1), qsizetype(7), qsizetype(40), qsizetype(1 << 20)}) {
        SCOPED_TRACE(chunk);
        QList<QByteArray> chunks;
        CsvWriter csv([&chunks](const QByteArray& bytes) { chunks << bytes; }, chunk);
        for (const CsvRow& row : rows) csv.row(row);
        // Hands on the remainder that never filled a chunk. The comparison below reads the chunks
        // while the writer is still alive, so it cannot do without this call.
        csv.finish();
        EXPECT_EQ(chunks.join(), whole);
        // Every chunk but the last is full; a chunk is handed on as soon as it is.
        for (qsizetype i = 0; i + 1 < chunks.size(); ++i) {
            // At least the size, not exactly: a chunk may run past the limit.
            EXPECT_GE(chunks[i].size(), chunk);
        }
        // A limit the document does not exceed must give a single chunk, with no empty one after
        // it.
        if (chunk >= whole.size()) {
            EXPECT_EQ(chunks.size(), 1);
        }
    }
    // No rows: the mark alone.
    QByteArray bytes;
    // Without a size the writer uses its default. The mark must come out even though row() was
    // never called.
    CsvWriter empty([&bytes](const QByteArray& chunk) { bytes += chunk; });
    empty.finish();
    EXPECT_EQ(bytes, QByteArray("\xEF\xBB\xBF"));
}

TEST(CsvText, MoneyIsPoundsWithPiastersOnlyWhenThereAreSome) {
    // Piasters are padded to two digits, so 5 is 0.05. For -5 the whole pounds are 0, which has no
    // sign, so the minus must be kept apart from the division. The minimum has no positive
    // counterpart in 64 bits and must still come out digit for digit.
    const std::pair<std::int64_t, const char*> cases[] = {
        {300, "3"},         {350, "3.50"},
        {5, "0.05"},        {-150, "-1.50"},
        {-200, "-2"},       {0, "0"},
        {-5, "-0.05"},      {123456789, "1234567.89"},
        {1000000, "10000"}, {std::numeric_limits<std::int64_t>::min(), "-92233720368547758.08"}};
    for (const auto& [piasters, written] : cases)
        EXPECT_EQ(csvMoney(piasters), CsvCell::number(QString::fromLatin1(written))) << piasters;
}

// Whatever csvMoney and csvCount write must pass as a number, because a number cell of another
// form is written as a guarded text, as the -2+A1 case shows.
TEST(CsvText, EveryAmountAndCountIsInTheNumberForm) {
    for (const std::int64_t piasters :
         {std::int64_t{0}, std::int64_t{-5}, std::int64_t{-200}, std::int64_t{15050},
          std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()})
        EXPECT_TRUE(isCsvNumber(csvMoney(piasters).text())) << piasters;
    EXPECT_TRUE(isCsvNumber(csvCount(-7).text()));
    EXPECT_TRUE(csvCount(-7).isNumber());
    // The same characters as the count above, but a cell made from a string is a text: the way it
    // was made decides, not how it reads.
    EXPECT_FALSE(CsvCell(QStringLiteral("-7")).isNumber());
    // The form needs at least one digit, so neither nothing nor a lone minus counts.
    EXPECT_FALSE(isCsvNumber(QString()));
    EXPECT_FALSE(isCsvNumber(QStringLiteral("-")));
}

// With the padding, sorting the texts also sorts the dates. The hyphens stand inside, so csvCell
// adds no guard.
TEST(CsvText, DatesAreYearMonthDayWithLeadingZeros) {
    EXPECT_EQ(csvDate(QDate(2026, 3, 5)), QStringLiteral("2026-03-05"));
    EXPECT_EQ(csvDate(QDate(2026, 12, 31)), QStringLiteral("2026-12-31"));
}

}  // namespace
