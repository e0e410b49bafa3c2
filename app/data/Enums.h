/*
 * Fixes the integer codes of the stored enumerations: toSqlValue writes a value's index and
 * fromSqlValue turns it back through enumFromIndex. Inserting, removing or moving a value shifts
 * the codes after it and changes what stored rows mean. The name list after each enumeration must
 * keep the same order and length, since enumCount and the range check of enumFromIndex come from
 * that list.
 */
#pragma once

#include "data/EnumTraits.h"

// The enumerations that database columns store as their index in declared order.

enum class MarginType { percent, amount };
PELLOMAR_ENUM_INFO(MarginType, "percent", "amount");

enum class InterestMode { totalPercent, monthlyPercent, fixedAmount };
PELLOMAR_ENUM_INFO(InterestMode, "totalPercent", "monthlyPercent", "fixedAmount");

enum class ContractStatusKind { active, completed, defaulted, cancelled };
PELLOMAR_ENUM_INFO(ContractStatusKind, "active", "completed", "defaulted", "cancelled");

enum class ContractClosureKind { earlySettlement, repossession };
PELLOMAR_ENUM_INFO(ContractClosureKind, "earlySettlement", "repossession");

enum class SaleKind { installment, cash };
PELLOMAR_ENUM_INFO(SaleKind, "installment", "cash");

enum class PaymentKind { downPayment, installment, lateFee };
PELLOMAR_ENUM_INFO(PaymentKind, "downPayment", "installment", "lateFee");

enum class PaymentMethod { cash, wallet, instapay, bank, other };
PELLOMAR_ENUM_INFO(PaymentMethod, "cash", "wallet", "instapay", "bank", "other");

enum class UserRole { manager, employee };
PELLOMAR_ENUM_INFO(UserRole, "manager", "employee");

// A user's permissions are one integer whose bit 1 << index grants the permission.
enum class Permission {
    recordPayments,
    manageCustomers,
    createSales,
    manageExpenses,
    viewProfit,
    editContracts,
    manageBackup,
    manageSettings
};
PELLOMAR_ENUM_INFO(Permission, "recordPayments", "manageCustomers", "createSales", "manageExpenses",
                   "viewProfit", "editContracts", "manageBackup", "manageSettings");

// recordPayments, index 0, gives 1 and viewProfit, index 4, gives 16; permissions combine by OR.
constexpr std::int64_t permissionBit(Permission p) {
    return std::int64_t{1} << enumIndex(p);
}
