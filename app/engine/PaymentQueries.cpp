/*
 * Reads one contract's payments as full rows and hands each to readPaymentRow to become a Payment.
 */
#include "engine/PaymentQueries.h"

#include "data/EnumTraits.h"
#include "data/Enums.h"
#include "data/RowReaders.h"

// The order is by id, not paid_at, so changing a payment's date does not change which one is
// found.
std::optional<Payment> findDownPaymentRecord(Db& db, std::int64_t contractId) {
    const auto row = db.queryOne(
        QStringLiteral("SELECT * FROM payments WHERE contract_id = ? AND kind = ? ORDER BY id ASC "
                       "LIMIT 1"),
        {contractId, std::int64_t{enumIndex(PaymentKind::downPayment)}});
    if (!row) return std::nullopt;
    return readPaymentRow(*row);
}

// A contract without payments gives an empty list.
std::vector<Payment> paymentsOfContractNewest(Db& db, std::int64_t contractId) {
    std::vector<Payment> out;
    for (const auto& r : db.query(QStringLiteral("SELECT * FROM payments WHERE contract_id = ? "
                                                 "ORDER BY paid_at DESC"),
                                  {contractId}))
        out.push_back(readPaymentRow(r));
    return out;
}
