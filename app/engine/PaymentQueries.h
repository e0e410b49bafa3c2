#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "data/Db.h"
#include "data/Rows.h"

// The payment reads that contract operations share.

// The contract's payment of kind downPayment with the lowest id, or none.
std::optional<Payment> findDownPaymentRecord(Db& db, std::int64_t contractId);

// Every payment of the contract, newest paid_at first; equal paid_at in the database's order.
std::vector<Payment> paymentsOfContractNewest(Db& db, std::int64_t contractId);
