/*
 * Builds the Arabic labels and the list of counts for choosing a sale's months, from the arguments
 * alone.
 */
#include "sales/MonthChoices.h"

#include "engine/Calendar.h"
#include "shell/DateText.h"
#include "shell/Dates.h"
#include "shell/MoneyText.h"

QString monthCountLabel(int n) {
    const QString base = countText(n) + QStringLiteral(" شهر");
    // The first test also keeps 0 out, since 0 % 12 is 0. 18 stays a bare count, while 36 gets 3
    // years in brackets.
    if (n < 12 || n % 12 != 0) return base;
    QString years;
    if (n == 12)
        years = QStringLiteral("سنة");
    else if (n == 24)
        years = QStringLiteral("سنتين");
    else
        years = countText(n / 12) + QStringLiteral(" سنين");
    return base + QStringLiteral(" (") + years + QStringLiteral(")");
}

QString firstDuePresetLabel(const QDateTime& date, const QDateTime& saleDate) {
    static const char* const places[] = {"بعد شهر",    "بعد شهرين",  "بعد 3 شهور",
                                         "بعد 4 شهور", "بعد 5 شهور", "بعد 6 شهور"};
    const QDate day = dateOnly(date).date();
    // Compares calendar days only, so the time of day in either date doesn't matter. The bound
    // must match the six entries of places.
    for (int k = 1; k <= 6; ++k) {
        if (addMonths(saleDate, k).date() == day)
            return QString::fromUtf8(places[k - 1]) + QStringLiteral(" — ") +
                   formatDateArabic(date);
    }
    return formatDateArabic(date);
}

QList<int> monthOptions(int current) {
    QList<int> options;
    const int last = current <= 36 ? 36 : 84;
    for (int n = 1; n <= last; ++n) options.append(n);
    return options;
}
