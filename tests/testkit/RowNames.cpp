/*
 * Reduces customer rows to names, so tests can compare order.
 */
#include "testkit/RowNames.h"

QStringList customerNames(const std::vector<Customer>& customers) {
    QStringList out;
    for (const auto& c : customers) out << c.name;
    return out;
}
