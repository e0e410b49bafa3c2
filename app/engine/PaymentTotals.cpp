/*
 * Sorts each payment by its kind into one of two running sums; an empty list leaves both at 0.
 */
#include "engine/PaymentTotals.h"

#include "engine/SafeMath.h"

PaymentTotals totalPayments(const std::vector<Payment>& payments) {
    PaymentTotals t;
    for (const Payment& p : payments) {
        if (p.kind == PaymentKind::lateFee)
            t.lateFees = safemath::add(t.lateFees, p.amount);
        else
            t.received = safemath::add(t.received, p.amount);
    }
    return t;
}
