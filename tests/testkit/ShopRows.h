#pragma once

#include <QDateTime>

#include "data/CompanionForms.h"
#include "data/Companions.h"
#include "data/Db.h"
#include "data/Schema.h"

// Small builders of shop rows for database tests. Each inserts through the program's own
// companions and answers the new id.

inline std::int64_t insertTestCustomer(Db& db, const QString& name = QStringLiteral("عميل")) {
    CustomersCompanion c;
    c.name = name;
    return db.insert(schema::customers(), columnValues(c));
}

// An installment contract of `months` months of `installment` piasters each, sold on saleDate;
// callers change what they need on the companion before it is inserted.
inline ContractsCompanion testContractCompanion(std::int64_t customerId, std::int64_t months = 3,
                                                std::int64_t installment = 100000,
                                                QDateTime saleDate = QDateTime(QDate(2024, 1, 10),
                                                                               QTime(0, 0))) {
    ContractsCompanion c;
    c.customerId = customerId;
    c.deviceName = QStringLiteral("تلاجة");
    c.saleDate = saleDate;
    c.cost = months * installment;
    c.marginType = MarginType::percent;
    c.marginValue = 0.0;
    c.margin = std::int64_t{0};
    c.cashPrice = months * installment;
    c.downPayment = std::int64_t{0};
    c.financed = months * installment;
    c.interestMode = InterestMode::totalPercent;
    c.interestValue = 0.0;
    c.interestAmount = std::int64_t{0};
    c.totalDeferred = months * installment;
    c.months = months;
    c.installmentAmount = installment;
    c.dueDay = std::int64_t{10};
    return c;
}

inline std::int64_t insertTestContract(Db& db, const ContractsCompanion& c) {
    return db.insert(schema::contracts(), columnValues(c));
}

inline std::int64_t insertTestInstallment(Db& db, std::int64_t contractId, std::int64_t number,
                                          const QDateTime& dueDate, std::int64_t amountDue) {
    return db.insert(schema::installmentRows(),
                     columnValues(installmentRowInsertCompanion(contractId, number, dueDate,
                                                                amountDue, amountDue)));
}
