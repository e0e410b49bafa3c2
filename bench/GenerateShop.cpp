// Writes the synthetic large shop into a new morvek.sqlite; --help tells the options.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <cstdio>
#include <optional>

#include "BenchZone.h"
#include "ShopGenerator.h"

namespace {

// Exit status for a command line that cannot be used. A generation that throws ends with 1, and
// success or --help with 0, so a calling script can tell the cases apart.
constexpr int usageError = 2;

// Printed as it stands and not built from the parser's options, so an option added, renamed or
// given another default in main must be changed here by hand too.
const char* const kUsage =
    "Usage: pellomar_generate_shop [options] [output file]\n"
    "\n"
    "Writes a new synthetic shop with the program's schema into the output file (default\n"
    "bench-shop/morvek.sqlite), replacing any file there. Business dates are written as the\n"
    "program writes them in Cairo, whatever the zone of this machine. The shop opens in the\n"
    "program with the manager \"المدير\" (PIN 1234) and two employees.\n"
    "\n"
    "Options:\n"
    "  --today=YYYY-MM-DD   the last day of the shop's history (default: today)\n"
    "  --seed=N             the random seed; the same seed gives the same shop (default 20240601)\n"
    "  --customers=N        customers (default 20000)\n"
    "  --contracts=N        contracts (default 40000)\n"
    "  --log-entries=N      entries of the operations log (default 100000)\n"
    "  --years=N            years of history (default 10)\n"
    "  -h, --help           this text\n";

// Returns the status, so that main can report and leave in one statement. The message goes to
// stderr, which keeps stdout for the help text and the final summary.
int refuse(const QString& message) {
    std::fprintf(stderr, "pellomar_generate_shop: %s\n(--help lists the options)\n",
                 qPrintable(message));
    return usageError;
}

// A whole number of at least min, or none.
std::optional<long long> wholeNumber(const QString& text, long long min) {
    // ok turns false for empty text, for trailing letters and for a number too large for long
    // long, so "12x" gives none, as does "0" when min is 1.
    bool ok = false;
    const long long n = text.toLongLong(&ok);
    if (!ok || n < min) return std::nullopt;
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before QDate::currentDate() below: near midnight the default last day depends on
    // the zone.
    useShopZone();
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, {});
    const QCommandLineOption today(QStringLiteral("today"), {}, QStringLiteral("date"));
    const QCommandLineOption seed(QStringLiteral("seed"), {}, QStringLiteral("n"));
    const QCommandLineOption customers(QStringLiteral("customers"), {}, QStringLiteral("n"));
    const QCommandLineOption contracts(QStringLiteral("contracts"), {}, QStringLiteral("n"));
    const QCommandLineOption logEntries(QStringLiteral("log-entries"), {}, QStringLiteral("n"));
    const QCommandLineOption years(QStringLiteral("years"), {}, QStringLiteral("n"));
    parser.addOptions({help, today, seed, customers, contracts, logEntries, years});
    parser.addPositionalArgument(QStringLiteral("file"), {});
    // parse() only reports an error, where process() would end the program itself; this way a bad
    // option leaves through refuse(). It runs before the help check, so --help beside an unknown
    // option is refused too.
    if (!parser.parse(app.arguments())) return refuse(parser.errorText());
    if (parser.isSet(help)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1)
        return refuse(QStringLiteral("one output file at most, not %1").arg(files.size()));

    const QString path = files.isEmpty() ? QStringLiteral("bench-shop/morvek.sqlite") : files[0];
    QDate lastDay = QDate::currentDate();
    if (parser.isSet(today)) {
        // A day that is not in the calendar, such as 2023-02-30, also gives an invalid date and is
        // refused.
        lastDay = QDate::fromString(parser.value(today), Qt::ISODate);
        if (!lastDay.isValid()) return refuse(QStringLiteral("--today wants YYYY-MM-DD"));
    }
    ShopSize size;
    struct Count {
        const QCommandLineOption& option;
        long long min;
        int* into;
    };
    // Each entry ties an option to its lowest value and to the field of size it fills. An option
    // that is not given leaves its field at the default of ShopSize.
    for (const Count& c :
         {Count{customers, 1, &size.customers}, Count{contracts, 0, &size.contracts},
          Count{logEntries, 0, &size.logEntries}, Count{years, 1, &size.years}}) {
        if (!parser.isSet(c.option)) continue;
        const auto n = wholeNumber(parser.value(c.option), c.min);
        // The upper bound keeps the cast to int below lossless: 100000000 passes, 100000001 is
        // refused.
        if (!n || *n > 100'000'000)
            return refuse(QStringLiteral("--%1 wants a whole number from %2")
                              .arg(c.option.names().constFirst())
                              .arg(c.min));
        *c.into = static_cast<int>(*n);
    }
    if (parser.isSet(seed)) {
        // Needs no upper bound as the counts do, since any long long from 0 up fits the unsigned
        // 64-bit seed.
        const auto n = wholeNumber(parser.value(seed), 0);
        if (!n) return refuse(QStringLiteral("--seed wants a whole number"));
        size.seed = static_cast<std::uint64_t>(*n);
    }

    QElapsedTimer timer;
    // Started after the options are read, so the seconds in the summary cover the generation
    // alone.
    timer.start();
    try {
        const ShopCounts c = generateShop(path, lastDay, size);
        std::printf(
            "%s: %lld customers, %lld contracts, %lld schedule rows, %lld payments, "
            "%lld log entries, %lld expenses, %lld users in %.1f s\n",
            qPrintable(path), static_cast<long long>(c.customers),
            static_cast<long long>(c.contracts), static_cast<long long>(c.scheduleRows),
            static_cast<long long>(c.payments), static_cast<long long>(c.logEntries),
            static_cast<long long>(c.expenses), static_cast<long long>(c.users),
            static_cast<double>(timer.elapsed()) / 1000);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
