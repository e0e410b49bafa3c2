// Writes the synthetic large shop into a new morvek.sqlite.
//   pellomar_generate_shop [output file] [--today=YYYY-MM-DD]
#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <cstdio>

#include "ShopGenerator.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString path = QStringLiteral("bench-shop/morvek.sqlite");
    QDate today = QDate::currentDate();
    for (const QString& arg : app.arguments().mid(1)) {
        if (arg.startsWith(QLatin1String("--today="))) {
            today = QDate::fromString(arg.mid(8), Qt::ISODate);
            if (!today.isValid()) {
                std::fprintf(stderr, "--today wants YYYY-MM-DD\n");
                return 2;
            }
        } else {
            path = arg;
        }
    }
    QElapsedTimer timer;
    timer.start();
    try {
        const ShopCounts c = generateShop(path, today);
        std::printf(
            "%s: %lld customers, %lld contracts, %lld schedule rows, %lld payments, "
            "%lld log entries, %lld expenses in %.1f s\n",
            qPrintable(path), static_cast<long long>(c.customers),
            static_cast<long long>(c.contracts), static_cast<long long>(c.scheduleRows),
            static_cast<long long>(c.payments), static_cast<long long>(c.logEntries),
            static_cast<long long>(c.expenses), static_cast<double>(timer.elapsed()) / 1000);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
