#pragma once

#include <QStringList>
#include <vector>

#include "data/Rows.h"

// The customers' names in their order.
QStringList customerNames(const std::vector<Customer>& customers);
