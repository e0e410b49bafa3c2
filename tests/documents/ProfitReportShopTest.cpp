// The profit report on the generated ten-year shop (bench/, PELLOMAR_BENCH_DB names its file):
// each period's figures equal the same figures worked out from the rows by plain SQL, under
// both profit methods, and the report opens with every figure (its time printed, not compared;
// bench/'s pellomar_bench times the data of one display). Skipped when no shop is named.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <iostream>

#include "data/DateTimeValues.h"
#include "data/FieldValues.h"
#include "documents/ProfitReport.h"
#include "documents/ui/ProfitReportScreen.h"
#include "kit/Navigator.h"
#include "kit/RouteOpeners.h"
#include "platform/Platform.h"
#include "security/CurrentUser.h"
#include "security/SettingsProvider.h"
#include "testkit/Dates.h"
#include "testkit/Fakes.h"
#include "testkit/ScopeFixture.h"
#include "testkit/UiHost.h"
#include "testkit/Wait.h"
#include "testkit/Widgets.h"

namespace {

// profitOn(x) of a contract of value v and cost c, as SQL over the columns named.
QString profitOn(const QString& x, ProfitMethod method) {
    // Money is counted only up to the contract's value, so x past v adds no further profit here.
    // The two-argument MIN is SQLite's scalar form, not the aggregate.
    const QString capped = QStringLiteral("MIN(%1, v)").arg(x);
    // With v = 10000 and cst = 8000, an x of 9000 gives 9000 * 2000 / 10000 = 1800 in proportion,
    // or 9000 - 8000 = 1000 once the cost is back. The factor 1.0 makes the division a real one,
    // so that ROUND has a fraction to work on.
    const QString gain =
        method == ProfitMethod::proportional
            ? QStringLiteral("CAST(ROUND((%1 * (v - cst)) * 1.0 / v) AS INTEGER)").arg(capped)
            : QStringLiteral("MAX(%1 - cst, 0)").arg(capped);
    // The test of v comes before the gain because the proportional form divides by v. A contract
    // worth nothing, or nothing received yet, yields 0 under both methods.
    return QStringLiteral("(CASE WHEN %1 <= 0 OR v <= 0 THEN 0 ELSE %2 END)").arg(x, gain);
}

// The figures of one period straight from the rows: one statement, its own way through them.
ProfitByKind directFigures(Db& db, std::int64_t from, std::int64_t to, ProfitMethod method) {
    // The profit of a period is a difference of running totals: profitOn(bef + inp) less
    // profitOn(bef), per contract. What the capped receipts grew by, less that difference, is the
    // cost recognised. For v = 10000, cst = 8000, 5000 before and 4000 inside, cost first gives
    // 4000 - (1000 - 0) = 3000. Contracts without a payment in the period drop out at the join
    // with p, and the two-row kinds table keeps a row for each kind even when it has no contracts.
    const QString sql =
        QStringLiteral(
            "WITH p AS (SELECT contract_id, SUM(amount) AS inp FROM payments"
            "  WHERE paid_at BETWEEN ?1 AND ?2 AND kind <> ?3 GROUP BY contract_id),"
            " b AS (SELECT contract_id, SUM(amount) AS bef FROM payments"
            "  WHERE paid_at < ?1 AND kind <> ?3 GROUP BY contract_id),"
            " x AS (SELECT c.sale_kind AS k, c.down_payment + c.total_deferred AS v, c.cost AS cst,"
            "  p.inp AS inp, COALESCE(b.bef, 0) AS bef FROM p JOIN contracts c ON c.id = "
            "p.contract_id"
            "  LEFT JOIN b ON b.contract_id = p.contract_id)"
            " SELECT k,"
            "  (SELECT COALESCE(SUM(down_payment + total_deferred), 0) FROM contracts s"
            "   WHERE s.sale_kind = kinds.k AND s.sale_date BETWEEN ?1 AND ?2 AND s.status <> ?4),"
            "  (SELECT COALESCE(SUM(cost), 0) FROM contracts s"
            "   WHERE s.sale_kind = kinds.k AND s.sale_date BETWEEN ?1 AND ?2 AND s.status <> ?4),"
            "  (SELECT COALESCE(SUM(inp), 0) FROM x WHERE x.k = kinds.k),"
            "  (SELECT COALESCE(SUM(CASE WHEN inp > 0 THEN MIN(v, bef + inp) - MIN(v, bef) - (") +
        profitOn(QStringLiteral("bef + inp"), method) + QStringLiteral(" - ") +
        profitOn(QStringLiteral("bef"), method) +
        QStringLiteral(
            ") ELSE 0 END), 0) FROM x WHERE x.k = kinds.k),"
            "  (SELECT COALESCE(SUM(write_off), 0) FROM contracts w WHERE w.sale_kind = kinds.k"
            "   AND w.closed_at BETWEEN ?1 AND ?2)"
            "  + (SELECT COALESCE(SUM(r.written_off), 0) FROM installment_rows r"
            "   JOIN contracts w ON w.id = r.contract_id WHERE w.sale_kind = kinds.k"
            "   AND r.written_off_at BETWEEN ?1 AND ?2)"
            " FROM (SELECT 0 AS k UNION ALL SELECT 1) kinds");
    ProfitByKind out;
    db.queryEach(
        sql,
        {from, to, toSqlValue(PaymentKind::lateFee), toSqlValue(ContractStatusKind::cancelled)},
        [&](const ResultRow& row) {
            // The first column is the kind from the kinds table: 1 fills the cash part, 0 the
            // installment part. The later columns follow the order of the SELECT list, so the two
            // must change together.
            ProfitFigures& f = std::get<std::int64_t>(row.at(0)) == 1 ? out.cash : out.installment;
            f.salesValue = std::get<std::int64_t>(row.at(1));
            f.costSold = std::get<std::int64_t>(row.at(2));
            f.collected = std::get<std::int64_t>(row.at(3));
            f.recognisedCost = std::get<std::int64_t>(row.at(4));
            f.writeOffs = std::get<std::int64_t>(row.at(5));
        });
    // The same three values are bound whatever the text, so each statement passed here has to
    // mention ?3. The expenses have no kind to filter on and satisfy this with ?3 = ?3.
    const auto one = [&](const char* text) {
        return std::get<std::int64_t>(
            db.queryOne(QString::fromUtf8(text), {from, to, toSqlValue(PaymentKind::lateFee)})
                ->at(0));
    };
    // Expenses, late fees and money still out are set on the installment part alone, so a total of
    // both parts counts them once.
    out.installment.expenses = one(
        "SELECT COALESCE(SUM(amount), 0) FROM expenses WHERE date BETWEEN ?1 AND ?2 AND ?3 = ?3");
    out.installment.lateFees =
        one("SELECT COALESCE(SUM(amount), 0) FROM payments WHERE paid_at BETWEEN ?1 AND ?2"
            " AND kind = ?3");
    // This sum takes no period: it is what the rows owe now. MAX keeps an overpaid row from
    // lowering what the others owe.
    out.installment.outstanding = std::get<std::int64_t>(
        db.queryOne(QStringLiteral("SELECT COALESCE(SUM(MAX(amount_due - amount_paid, 0)), 0)"
                                   " FROM installment_rows"))
            ->at(0));
    return out;
}

// Works on a copy of the named shop, so the generated file itself stays as it was for other runs.
class GeneratedShopProfit : public ScopeFixture {
  protected:
    void SetUp() override {
        const QByteArray path = qgetenv("PELLOMAR_BENCH_DB");
        // A skip in SetUp keeps the test body from running, but TearDown still runs, so it must
        // cope with a host that was not made.
        if (path.isEmpty()) GTEST_SKIP() << "PELLOMAR_BENCH_DB names no generated shop";
        // QFile::copy does not overwrite: a file already at the target fails the test here.
        ASSERT_TRUE(QFile::copy(QString::fromLocal8Bit(path),
                                folders.documentsFile(QStringLiteral("morvek.sqlite"))));
        Platform::setClock(clock);
        signInTestUser(*scope, UserRole::manager);
    }
    // The host goes first because its screens were opened on the scope. Events still posted by
    // either are run before the base fixture takes down the rest.
    void TearDown() override {
        host.reset();
        scope.reset();
        runPostedEvents();
        ScopeFixture::TearDown();
    }
    std::shared_ptr<FakeClock> clock =
        std::make_shared<FakeClock>(QDateTime(QDate(2026, 12, 15), QTime(10, 0)));
    std::optional<UiHost> host;
};

}  // namespace

// The presets, six months, an earlier period, the whole shop and a clock-change stretch are each
// checked under both methods, the trace naming the period and method that failed.
TEST_F(GeneratedShopProfit, EveryPeriodEqualsItsFiguresWorkedOutDirectly) {
    const QDateTime today = QDate(2026, 12, 15).startOfDay();
    std::vector<DateRange> periods;
    for (ProfitPreset p : profitPresets()) periods.push_back(profitPresetRange(p, today));
    for (const DateRange& m : lastSixMonths(today)) periods.push_back(m);
    // The index counts from the presets, which were pushed first, so a change in their order
    // changes which period this precedes.
    periods.push_back(previousPeriod(periods[2]));
    periods.push_back({QDate(2016, 1, 1).startOfDay(), today});  // the whole shop
    periods.push_back({day(2025, 4, 20), day(2025, 5, 3)});      // over a clock change
    for (const DateRange& period : periods)
        for (ProfitMethod method : {ProfitMethod::costRecoveryFirst, ProfitMethod::proportional}) {
            SCOPED_TRACE(period.from.toString(Qt::ISODate).toStdString() + " .. " +
                         period.to.toString(Qt::ISODate).toStdString() + " " +
                         std::to_string(static_cast<int>(method)));
            const QDateTime from = period.from;
            // A range ends at the start of its last day; without endOfDay that day's payments
            // would fall out of both sides.
            const QDateTime to = endOfDay(period.to);
            const ProfitByKind program =
                run([=](Db& db) { return profitSums(db, from, method, to); });
            const ProfitByKind direct = run([=](Db& db) {
                return directFigures(db, unixSecondsOf(from), unixSecondsOf(to), method);
            });
            EXPECT_EQ(program.installment, direct.installment);
            EXPECT_EQ(program.cash, direct.cash);
            // The shorter way to the figures in hand has to reach the same net as the full sums by
            // kind.
            const ProfitFigures inHand =
                run([=](Db& db) { return inHandFigures(db, from, method, to); });
            EXPECT_EQ(netInHand(inHand), netInHand(totalProfitFigures(program)));
            // Zeros would equal zeros on an empty shop; money still out shows that the copy has
            // rows.
            EXPECT_GT(totalProfitFigures(program).outstanding, 0);
        }
}

TEST_F(GeneratedShopProfit, TheReportOpensWithEveryFigure) {
    host.emplace();
    Navigator* navigator = fillWithNavigator(host->window.get());
    // As from the home: the file open, its pages read once, the settings loaded.
    run([](Db& db) { return outstandingTotal(db); });
    // The settings are read before the timer starts, so their loading is not part of the printed
    // times.
    read(settingsProvider(*scope));
    QElapsedTimer timer;
    timer.start();
    openProfit(*scope, navigator);
    ASSERT_TRUE(waitUntil([&] { return profitReportProvider(*scope).state().hasData(); }, 30000));
    std::cout << "the period's figures: " << timer.elapsed() << " ms\n";
    ASSERT_TRUE(waitUntil([&] { return findShown(navigator, "profitNetCard") != nullptr; }, 30000));
    std::cout << "the net card: " << timer.elapsed() << " ms\n";
    // The net card alone is not the whole report: the monthly nets and the previous period have
    // providers of their own and may finish later. The times printed all run from the same start,
    // so they are cumulative.
    ASSERT_TRUE(waitUntil(
        [&] {
            return findShown(navigator, "profitNetCard") != nullptr &&
                   monthlyNetProvider(*scope).state().hasData() &&
                   previousPeriodProfitProvider(*scope).state().hasData();
        },
        30000));
    const qint64 ms = timer.elapsed();
    std::cout << "the profit report on the ten-year shop: " << ms << " ms\n";
}
