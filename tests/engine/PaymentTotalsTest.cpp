/*
 * Checks that payments are summed into two separate totals, late fees on one side and down
 * payments with installments on the other, and that neither sum can overflow.
 */
#include <gtest/gtest.h>

#include <limits>

#include "engine/PaymentTotals.h"

namespace {

// Only kind and amount are set, the two fields these cases vary.
Payment paid(PaymentKind kind, std::int64_t amount) {
    Payment p;
    p.kind = kind;
    p.amount = amount;
    return p;
}

// In the mixed case 10000 + 2000 are received and 500 + 250 are late fees. In the last case, plain
// addition of two largest values would overflow; both totals must stop at the maximum instead.
TEST(PaymentTotals, LateFeesApartFromEverythingElse) {
    constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
    const struct {
        const char* what;
        std::vector<Payment> payments;
        PaymentTotals totals;
    } cases[] = {
        {"none", {}, {}},
        {"a down payment and installments",
         {paid(PaymentKind::downPayment, 50000), paid(PaymentKind::installment, 12000),
          paid(PaymentKind::installment, 300)},
         {.received = 62300, .lateFees = 0}},
        {"late fees among them",
         {paid(PaymentKind::installment, 10000), paid(PaymentKind::lateFee, 500),
          paid(PaymentKind::downPayment, 2000), paid(PaymentKind::lateFee, 250)},
         {.received = 12000, .lateFees = 750}},
        {"only late fees", {paid(PaymentKind::lateFee, 100)}, {.received = 0, .lateFees = 100}},
        {"sums held to the int64 range",
         {paid(PaymentKind::installment, most), paid(PaymentKind::installment, most),
          paid(PaymentKind::lateFee, most), paid(PaymentKind::lateFee, 1)},
         {.received = most, .lateFees = most}},
    };
    for (const auto& c : cases) EXPECT_EQ(totalPayments(c.payments), c.totals) << c.what;
}

}  // namespace
