// The line under a closed month that tells of a shortfall or excess moved to the last month, as
// the contract page and the customer file's schedule draw it after the real writes.
#include <map>

#include "ContractScreensFixture.h"
#include "customers/ui/CustomerFileScreen.h"
#include "engine/MonthActions.h"
#include "engine/RescheduleClosed.h"
#include "engine/RescheduleOps.h"
#include "kit/LongList.h"
#include "sales/ui/InstallmentTile.h"

namespace {

// The moved-difference text of every month shown, by month number ("" for none).
using MovedLines = std::map<std::int64_t, QString>;

MovedLines movedLinesOf(const QList<InstallmentTile*>& tiles) {
    MovedLines out;
    for (InstallmentTile* t : tiles) {
        const QString title = t->textOf("tileTitle");
        out[title.mid(title.lastIndexOf(QLatin1Char(' ')) + 1).toLongLong()] =
            t->textOf("tileMoved");
    }
    return out;
}

// The same from the customer file's lists of months: a month's texts are its title, then its
// lines, the moved difference among them.
MovedLines movedLinesOf(const QList<LongListView*>& lists) {
    MovedLines out;
    for (LongListView* list : lists)
        for (int row = 0; row < list->rowCount(); ++row) {
            const QStringList texts = list->textsOf(row);
            const QString title = texts.value(0);
            QString moved;
            for (const QString& t : texts)
                if (t.startsWith(QStringLiteral("ناقص ")) || t.startsWith(QStringLiteral("زيادة ")))
                    moved = t;
            out[title.mid(title.lastIndexOf(QLatin1Char(' ')) + 1).toLongLong()] = moved;
        }
    return out;
}

QString shortLine(std::int64_t amount) {
    return QStringLiteral("ناقص ") + formatMoney(amount) + QStringLiteral(" اتضاف على آخر قسط");
}

QString overLine(std::int64_t amount) {
    return QStringLiteral("زيادة ") + formatMoney(amount) + QStringLiteral(" اتخصمت من آخر قسط");
}

}  // namespace

class MovedLineTest : public ContractScreensFixture {
  protected:
    std::int64_t lastEntryId(const char* action) {
        return run([action](Db& db) {
            return std::get<std::int64_t>(
                db.queryOne(QStringLiteral("SELECT MAX(id) FROM audit_log WHERE action = ?"),
                            {QString::fromLatin1(action)})
                    ->at(0));
        });
    }
    // A contract like the phone's, of a customer of its own: five months of 1000 ج due April
    // to August 10, April paid.
    void newSubject(int k) {
        const std::int64_t who = customer(QStringLiteral("عميل ") + QString::number(k),
                                          QStringLiteral("0155000000") + QString::number(k));
        subject = sale(who, QStringLiteral("موبايل"), 600000, 100000, 5, day(2024, 3, 5));
        collect(subject, 100000, QDateTime(QDate(2024, 4, 12), QTime(18, 0)));
    }
    void reschedule(std::int64_t months) {
        const Schedule next = run([this, months](Db& db) {
            return rescheduleRemaining(db, QStringLiteral("المدير"), subject, months, clock->now());
        });
        ASSERT_FALSE(next.empty());
    }
    void undo(std::int64_t entryId) {
        const auto refusal = run(
            [entryId](Db& db) { return undoAuditEntry(db, entryId, QStringLiteral("المدير")); });
        ASSERT_EQ(refusal, std::nullopt) << refusal->toStdString();
    }
    // Leaves the subject's August, its last month, open with 400 ج paid: May short by 400 ج (which
    // goes onto August, now 1400 ج), June and July paid, then 400 ج on August.
    void augustOpenWithSomethingPaid() {
        const QDateTime at = clock->now();
        collect(subject, 60000, at);
        collect(subject, 100000, at);
        collect(subject, 100000, at);
        collect(subject, 40000, at);
        const Schedule rows = storedSchedule(subject);
        ASSERT_EQ(rows.size(), 5u);
        ASSERT_TRUE(isRowOpen(rows[4]));
        ASSERT_EQ(rows[4].amountPaid, 40000);
    }
    std::int64_t subject = 0;

    MovedLines onContractPage() {
        QWidget* page = openContractPage(subject, "contractSchedule");
        const std::size_t count = storedSchedule(subject).size();
        QList<InstallmentTile*> tiles;
        EXPECT_TRUE(waitUntil([&] {
            tiles = page->findChildren<InstallmentTile*>(QStringLiteral("installmentTile"));
            return static_cast<std::size_t>(tiles.size()) == count;
        }));
        return movedLinesOf(tiles);
    }
    MovedLines onCustomerFile() {
        const std::int64_t customerId =
            run([this](Db& db) { return contractById(db, subject)->customerId; });
        openCustomerFile(*scope, navigator->topPage(), customerId);
        auto* screen = dynamic_cast<CustomerFileScreen*>(navigator->topPage());
        EXPECT_NE(screen, nullptr);
        if (!screen) return {};
        EXPECT_TRUE(waitUntil([&] { return findShown(screen, "scheduleTabButton") != nullptr; }));
        findShown<QPushButton>(screen, "scheduleTabButton")->click();
        const std::size_t count = storedSchedule(subject).size();
        QList<LongListView*> lists;
        EXPECT_TRUE(waitUntil([&] {
            lists = screen->findChildren<LongListView*>(QStringLiteral("scheduleMonths"));
            std::size_t months = 0;
            for (LongListView* list : lists) months += static_cast<std::size_t>(list->rowCount());
            return !lists.isEmpty() && months == count;
        }));
        return movedLinesOf(lists);
    }
};

TEST_F(MovedLineTest, OnlyAMonthWhoseDifferenceMovedSaysSo) {
    // Today is June 15: May and June are late.
    struct Case {
        const char* name;
        std::function<void()> steps;
        MovedLines expected;
        const char* screenshot = nullptr;
    };
    const std::vector<Case> cases = {
        {"closed short by a payment",
         [this] { collect(subject, 60000, clock->now()); },
         {{1, {}}, {2, shortLine(40000)}, {3, {}}, {4, {}}, {5, {}}}},
        // Paid on 1 June, before June is due: the surplus lowers the last month.
        {"closed over by a payment",
         [this] { collect(subject, 150000, QDateTime(QDate(2024, 6, 1), QTime(12, 0))); },
         {{1, {}}, {2, overLine(50000)}, {3, {}}, {4, {}}, {5, {}}}},
        // Paid today, the surplus goes into June, which is late too: nothing moved.
        {"closed over while the next month is late",
         [this] { collect(subject, 150000, clock->now()); },
         {{1, {}}, {2, {}}, {3, {}}, {4, {}}, {5, {}}}},
        {"closed by a reschedule",
         [this] {
             augustOpenWithSomethingPaid();
             reschedule(2);
         },
         // August closed at its 400 ج: nothing moved; May's shortfall really went onto August.
         {{1, {}}, {2, shortLine(40000)}, {3, {}}, {4, {}}, {5, {}}, {6, {}}, {7, {}}},
         "moved_line_after_reschedule"},
        {"closed over by a reschedule",
         [this] {
             const QDateTime at = clock->now();
             collect(subject, 60000, at);
             collect(subject, 100000, at);
             collect(subject, 100000, at);
             collect(subject, 120000, at);  // August: 1400 ج due, 1200 ج paid, open
             reschedule(1);
         },
         {{1, {}}, {2, shortLine(40000)}, {3, {}}, {4, {}}, {5, {}}, {6, {}}}},
        {"reschedule undone",
         [this] {
             augustOpenWithSomethingPaid();
             reschedule(2);
             undo(lastEntryId("reschedule"));
         },
         // August is open again with its 400 ج paid; May keeps its line.
         {{1, {}}, {2, shortLine(40000)}, {3, {}}, {4, {}}, {5, {}}}},
        {"reschedule shown, then undone",
         [this] {
             augustOpenWithSomethingPaid();
             reschedule(2);
             // The bundle reads the reschedule before its undo is written.
             const std::int64_t id = subject;
             const auto seen = run([id, this](Db& db) {
                 return loadContractBundle(db, id, LateFeeSettings{}, clock->now());
             });
             EXPECT_TRUE(wasClosedByReschedule(seen, 5));
             undo(lastEntryId("reschedule"));
             // Once undone, the reschedule no longer answers for August, even were it closed
             // at its 400 ج later on.
             Schedule closedAt400 = storedSchedule(id);
             ASSERT_EQ(closedAt400.size(), 5u);
             closedAt400[4].settled = true;
             closedAt400[4].amountDue = closedAt400[4].amountPaid;
             EXPECT_TRUE(run([id, closedAt400](Db& db) {
                             return monthsClosedByReschedule(db, id, closedAt400);
                         }).empty());
         },
         {{1, {}}, {2, shortLine(40000)}, {3, {}}, {4, {}}, {5, {}}}},
        {"written off",
         [this] {
             augustOpenWithSomethingPaid();
             const auto refusal = run([this](Db& db) {
                 return writeOffInstallment(db, QStringLiteral("المدير"), subject, std::nullopt, 5,
                                            clock->now());
             });
             ASSERT_EQ(refusal, std::nullopt);
         },
         {{1, {}}, {2, shortLine(40000)}, {3, {}}, {4, {}}, {5, {}}}},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        newSubject(++k);
        c.steps();
        if (HasFatalFailure()) return;
        EXPECT_EQ(onContractPage(), c.expected);
        if (c.screenshot) snap(QString::fromLatin1(c.screenshot) + QStringLiteral("_contract"));
        EXPECT_EQ(onCustomerFile(), c.expected);
        if (c.screenshot) snap(QString::fromLatin1(c.screenshot) + QStringLiteral("_file"));
    }
}
