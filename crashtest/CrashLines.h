#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

// The lines the crash driver prints after each commit, and what the supervisor gathers from
// them: every operation the driver acknowledged, which the file must hold after any kill.
namespace crashlines {

inline QString customer(std::int64_t id) {
    return QStringLiteral("ack customer %1").arg(id);
}
inline QString note(std::int64_t customerId, std::int64_t serial) {
    return QStringLiteral("ack note %1 %2").arg(customerId).arg(serial);
}
inline QString sale(std::int64_t contractId, std::int64_t months, std::int64_t down) {
    return QStringLiteral("ack sale %1 %2 %3").arg(contractId).arg(months).arg(down);
}
inline QString payment(std::int64_t contractId, std::int64_t installmentId, std::int64_t feeId) {
    return QStringLiteral("ack payment %1 %2 %3").arg(contractId).arg(installmentId).arg(feeId);
}
inline QString tryUndo(std::int64_t paymentId) {
    return QStringLiteral("try undo %1").arg(paymentId);
}
inline QString undone(std::int64_t paymentId) {
    return QStringLiteral("ack undo %1").arg(paymentId);
}
inline QString setting(std::int64_t serial) {
    return QStringLiteral("ack setting %1").arg(serial);
}

// The stored texts that carry a serial, so that a later write is told from an earlier one.
inline QString noteText(std::int64_t serial) {
    return QStringLiteral("ملاحظة %1").arg(serial);
}
inline QString settingText(std::int64_t serial) {
    return QStringLiteral("محل التجربة %1").arg(serial);
}
// The serial at the end of such a text.
inline std::optional<std::int64_t> serialOf(const QString& text) {
    const QStringList words = text.split(QLatin1Char(' '));
    bool ok = false;
    const std::int64_t n = words.isEmpty() ? 0 : words.last().toLongLong(&ok);
    return ok ? std::optional<std::int64_t>(n) : std::nullopt;
}

struct Sale {
    std::int64_t months = 0;
    std::int64_t down = 0;
};

// Every acknowledgement so far.
struct Acks {
    std::set<std::int64_t> customers;
    std::map<std::int64_t, std::int64_t> noteSerials;  // customer -> latest acknowledged
    std::map<std::int64_t, Sale> sales;                // contract -> its terms
    std::set<std::int64_t> payments;                   // installment and late-fee rows
    std::set<std::int64_t> undoTried;                  // undo begun (maybe committed)
    std::set<std::int64_t> undone;                     // undo acknowledged
    std::int64_t settingSerial = 0;
    int count = 0;  // acknowledged operations

    // Takes one line; false when it is no line of the driver.
    bool read(const QString& line) {
        const QStringList w = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (w.size() < 3) return false;
        std::vector<std::int64_t> n;
        for (qsizetype i = 2; i < w.size(); ++i) n.push_back(w[i].toLongLong());
        const QString& kind = w[1];
        if (w[0] == QLatin1String("try") && kind == QLatin1String("undo")) {
            undoTried.insert(n[0]);
            return true;
        }
        if (w[0] != QLatin1String("ack")) return false;
        ++count;
        if (kind == QLatin1String("customer")) {
            customers.insert(n[0]);
        } else if (kind == QLatin1String("note") && n.size() == 2) {
            noteSerials[n[0]] = std::max(noteSerials[n[0]], n[1]);
        } else if (kind == QLatin1String("sale") && n.size() == 3) {
            sales[n[0]] = Sale{n[1], n[2]};
        } else if (kind == QLatin1String("payment") && n.size() == 3) {
            if (n[1]) payments.insert(n[1]);
            if (n[2]) payments.insert(n[2]);
        } else if (kind == QLatin1String("undo")) {
            undone.insert(n[0]);
        } else if (kind == QLatin1String("setting")) {
            settingSerial = std::max(settingSerial, n[0]);
        } else {
            --count;
            return false;
        }
        return true;
    }
};

}  // namespace crashlines
