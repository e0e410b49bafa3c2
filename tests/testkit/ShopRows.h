#pragma once

#include <QDateTime>

#include "data/CompanionForms.h"
#include "data/Companions.h"
#include "data/Db.h"
#include "data/RowReaders.h"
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

// Every operations-log entry, oldest first.
inline std::vector<AuditLogData> auditEntries(Db& db) {
    std::vector<AuditLogData> out;
    for (const auto& r : db.query(QStringLiteral("SELECT * FROM audit_log ORDER BY id")))
        out.push_back(readAuditLogRow(r));
    return out;
}

// The payments of a contract, oldest first.
inline std::vector<Payment> paymentsOf(Db& db, std::int64_t contractId) {
    std::vector<Payment> out;
    for (const auto& r :
         db.query(QStringLiteral("SELECT * FROM payments WHERE contract_id = ? ORDER BY id"),
                  {contractId}))
        out.push_back(readPaymentRow(r));
    return out;
}
