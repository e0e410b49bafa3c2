// The operations log's snapshot written straight from the stored values, against the same
// snapshot built the plain way (typed rows made into JSON values and dumped), and the log's
// newest entries read by type, against the plain row reader.
#include "OpsFixture.h"
#include "data/EnumTraits.h"
#include "engine/AuditLog.h"
#include "engine/AuditLogEntries.h"
#include "engine/ContractSnapshot.h"

namespace {

// The snapshot's JSON built from the typed rows, key by key: the form the stored snapshots
// have always had.
RowJson plainSnapshot(const std::optional<Contract>& c, const std::vector<InstallmentRow>& rows) {
    // Must stay independent of the writer under test: it goes through the typed readers and the
    // JSON library, so a shared mistake is less likely to hide.
    RowJson o = RowJson::object();
    // A missing contract still gives a full object: each key is present with null, except the
    // write-off, which is 0. The id 999 in the tests takes this branch.
    if (!c) {
        for (const char* key : {"status", "closedAt", "closureKind"}) o[key] = nullptr;
        o["writeOff"] = 0;
        for (const char* key : {"months", "dueDay", "saleDate", "installmentAmount", "notes"})
            o[key] = nullptr;
    } else {
        // Enumerations are stored as their index, not as a name, so reordering the enumerators
        // would change the meaning of stored snapshots.
        o["status"] = std::int64_t{enumIndex(c->status)};
        o["closedAt"] = encodeRowJsonValue(c->closedAt);
        o["closureKind"] =
            c->closureKind ? RowJson(std::int64_t{enumIndex(*c->closureKind)}) : RowJson(nullptr);
        o["writeOff"] = c->writeOff;
        o["months"] = c->months;
        o["dueDay"] = c->dueDay;
        o["saleDate"] = encodeRowJsonValue(c->saleDate);
        o["installmentAmount"] = c->installmentAmount;
        o["notes"] = encodeRowJsonValue(c->notes);
    }
    RowJson list = RowJson::array();
    // Flags are written as the numbers 1 and 0, not as true and false; the comparison is by bytes,
    // so the difference counts.
    const auto flag = [](bool b) { return RowJson(std::int64_t{b ? 1 : 0}); };
    for (const InstallmentRow& r : rows) {
        RowJson m = RowJson::object();
        m["n"] = r.number;
        m["due"] = encodeRowJsonValue(r.dueDate);
        m["amountDue"] = r.amountDue;
        m["orig"] = r.originalAmount;
        m["paid"] = r.amountPaid;
        m["settled"] = flag(r.settled);
        m["paidAt"] = encodeRowJsonValue(r.paidAt);
        m["lf"] = r.lateFeePaid;
        m["note"] = encodeRowJsonValue(r.note);
        m["nd"] = flag(r.noteDone);
        m["missed"] = flag(r.missed);
        m["wo"] = r.writtenOff;
        m["woAt"] = encodeRowJsonValue(r.writtenOffAt);
        m["pr"] = encodeRowJsonValue(r.promisedAt);
        list.push_back(m);
    }
    RowJson out = RowJson::object();
    out["contract"] = o;
    out["rows"] = list;
    return out;
}

// Holds two contracts: one whose texts, dates and flags are hard to write correctly, and one with
// ordinary values. The tests add the unknown id 999 as a third case.
class SnapshotWriterTest : public OpsFixture {
  protected:
    std::int64_t awkward = 0;
    std::int64_t plain = 0;

    void SetUp() override {
        OpsFixture::SetUp();
        ContractsCompanion c = testContractCompanion(customer(), 4, 1000);
        // Line break, quotes, backslash, tab and the control character 1 must be escaped in JSON,
        // while the Arabic letters and the emoji test the handling of text outside ASCII.
        c.notes = QStringLiteral("سطر\nو\"اقتباس\" \\ \t\x01 🎉");
        // The companion already names the customer, so 0 is passed for it here.
        awkward = contractWithRows(0, {1000, 1000, 1000, 1000}, c);
        plain = contractWithRows(customer(QStringLiteral("منى")), {500, 700});
        // Every column of a month set one way or another: dates (one at each of Cairo's clock
        // changes of 2024), notes with what JSON escapes, flags, write-offs.
        const std::int64_t springForward =
            QDateTime(QDate(2024, 4, 26), QTime(1, 0)).toSecsSinceEpoch();
        // The clocks go back at midnight that night, so 23:30 occurs twice, one hour apart. A
        // local date and time alone cannot tell the two apart; the stored seconds can.
        const std::int64_t fallBack =
            QDateTime(QDate(2024, 10, 31), QTime(23, 30)).toSecsSinceEpoch();
        db.execute(QStringLiteral("UPDATE contracts SET status = 1, closed_at = ?, closure_kind = "
                                  "1, write_off = 125 WHERE id = ?"),
                   {fallBack, awkward});
        // Fills the optional columns of month 1. The character 0x7f is a control character that
        // JSON does not require to be escaped, so both ways of writing must agree on it.
        db.execute(QStringLiteral("UPDATE installment_rows SET amount_paid = 400, paid_at = ?, "
                                  "late_fee_paid = 50, note = ?, note_done = 1, missed = 1, "
                                  "written_off = 7, written_off_at = ?, promised_at = ? WHERE "
                                  "contract_id = ? AND number = 1"),
                   {springForward, QStringLiteral("ملاحظة \"x\"\r\n\x7f"), fallBack,
                    fallBack + 3600, awkward});
        // An empty note is not a missing one: it must come out as an empty string, while the
        // untouched months give null.
        db.execute(QStringLiteral("UPDATE installment_rows SET settled = 1, note = '' WHERE "
                                  "contract_id = ? AND number = 3"),
                   {awkward});
    }
    // The expected bytes, read afresh from the database at each call.
    std::string plainText(std::int64_t id) {
        return plainSnapshot(contractById(db, id), installmentsOfContract(db, id)).dump();
    }
};

TEST_F(SnapshotWriterTest, WritesTheBytesOfThePlainSnapshot) {
    for (const std::int64_t id : {awkward, plain, std::int64_t{999}}) {
        EXPECT_EQ(buildContractSnapshot(db, id).toStdString(), plainText(id)) << id;
        // monthsWithSnapshot returns the months and the snapshot together, so its text has to
        // match that of the separate builder.
        EXPECT_EQ(monthsWithSnapshot(db, id).snapshot.toStdString(), plainText(id)) << id;
    }
}

TEST_F(SnapshotWriterTest, ThePostingsMonthsAreThoseOfThePlainReader) {
    for (const std::int64_t id : {awkward, plain, std::int64_t{999}}) {
        const std::vector<InstallmentRow> expected = installmentsOfContract(db, id);
        const std::vector<InstallmentRow> months = monthsWithSnapshot(db, id).months;
        // Stops here on a mismatch, because the loop below indexes both lists with the same
        // position.
        ASSERT_EQ(months, expected) << id;
        for (std::size_t i = 0; i < months.size(); ++i) {
            // The same local date-times, not only the same instants.
            EXPECT_EQ(months[i].dueDate.timeSpec(), expected[i].dueDate.timeSpec());
            EXPECT_EQ(months[i].dueDate.date(), expected[i].dueDate.date());
            // Compared before the value is read, so a date on one side only is reported and not
            // dereferenced on the other.
            EXPECT_EQ(months[i].paidAt.has_value(), expected[i].paidAt.has_value());
            if (months[i].paidAt) {
                EXPECT_EQ(months[i].paidAt->time(), expected[i].paidAt->time());
            }
        }
    }
}

TEST_F(SnapshotWriterTest, AStoredValueTheReaderRefusesIsRefused) {
    // 9 is no contract status. A writer working straight from stored values could copy the number
    // into the text, so it has to check the range as the typed reader does.
    db.execute(QStringLiteral("UPDATE contracts SET status = 9 WHERE id = ?"), {plain});
    EXPECT_THROW(buildContractSnapshot(db, plain), IndexError);
}

TEST_F(SnapshotWriterTest, TheLogsNewestEntriesAreThoseOfThePlainReader) {
    const QString longDetails = QStringLiteral("تفاصيل طويلة ").repeated(10);
    // Writes 230 entries for a reader that returns 200, so at least the 30 oldest must be left
    // out. The different divisors mix long and short texts, present and missing users, payments,
    // contracts, snapshots and undo links.
    for (int i = 0; i < 230; ++i) {
        const bool odd = i % 2 == 1;
        writeAuditEntry(db, odd ? QStringLiteral("payment") : QStringLiteral("undo_payment"),
                        i % 7 == 0 ? longDetails : QStringLiteral("استلم %1 ج — قسط 🎉").arg(i),
                        i % 3 == 0 ? QStringLiteral("سارة") : QString(),
                        {.contractId = odd ? OptInt(awkward) : OptInt(),
                         .paymentId = i % 5 == 0 ? OptInt(i) : OptInt(),
                         .snapshot = odd ? OptText(buildContractSnapshot(db, awkward)) : OptText(),
                         .undoOf = odd ? OptInt() : OptInt(i)});
    }
    // Puts a quarter of the entries into the hour that occurs twice, where a conversion through
    // local time could slip by an hour.
    db.execute(QStringLiteral("UPDATE audit_log SET at = ? WHERE id % 4 = 0"),
               {QDateTime(QDate(2024, 10, 31), QTime(23, 30)).toSecsSinceEpoch()});
    // The reference takes whole rows, newest first, so the comparison below covers the order as
    // well as the fields.
    std::vector<AuditLogData> expected;
    for (const ResultRow& r :
         db.query(QStringLiteral("SELECT * FROM audit_log ORDER BY id DESC LIMIT 200")))
        expected.push_back(readAuditLogRow(r));
    const std::vector<AuditLogData> read = latestAuditEntries(db);
    ASSERT_EQ(read.size(), 200u);
    EXPECT_EQ(read, expected);
    // The same instants (compared above), kept in UTC, and the same texts on the log's rows.
    for (std::size_t i = 0; i < read.size(); ++i) {
        // The typed read leaves the time in UTC, so code that shows a date must convert it to
        // local time first, as the next lines do.
        EXPECT_EQ(read[i].at.timeSpec(), Qt::UTC) << i;
        EXPECT_EQ(read[i].at.toLocalTime().date(), expected[i].at.date()) << i;
        EXPECT_EQ(read[i].at.toLocalTime().time(), expected[i].at.time()) << i;
        EXPECT_EQ(auditEntrySubtitle(read[i]), auditEntrySubtitle(expected[i])) << i;
    }
}

}  // namespace
