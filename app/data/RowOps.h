#pragma once

#include <QString>
#include <cstddef>
#include <functional>
#include <ostream>

#include "data/Rows.h"
#include "data/SqlValue.h"

// Text form, column values and hashes of the row classes.

// "SyncMark(contractId: 7, value: 3)": every field in order; reals in their shortest form
// with ".0" for whole values, date-times as local "2024-03-05 00:00:00.000", enumeration
// values as "MarginType.percent", none as "null".
QString toString(const Customer& row);
QString toString(const Contract& row);
QString toString(const InstallmentRow& row);
QString toString(const Payment& row);
QString toString(const Expense& row);
QString toString(const AppSetting& row);
QString toString(const AppUser& row);
QString toString(const AuditLogData& row);
QString toString(const SyncMark& row);
QString toString(const ExtraPhoto& row);
QString toString(const LookupDeletion& row);

// The row's SQL values in column order under the column names, the key included. With
// nullsWritten false a none field gives no entry (the column takes NULL on insert); with it
// true the entry is NULL (whole-row replacements).
ColumnValues columnValues(const Customer& row, bool nullsWritten);
ColumnValues columnValues(const Contract& row, bool nullsWritten);
ColumnValues columnValues(const InstallmentRow& row, bool nullsWritten);
ColumnValues columnValues(const Payment& row, bool nullsWritten);
ColumnValues columnValues(const Expense& row, bool nullsWritten);
ColumnValues columnValues(const AppSetting& row, bool nullsWritten);
ColumnValues columnValues(const AppUser& row, bool nullsWritten);
ColumnValues columnValues(const AuditLogData& row, bool nullsWritten);
ColumnValues columnValues(const SyncMark& row, bool nullsWritten);
ColumnValues columnValues(const ExtraPhoto& row, bool nullsWritten);
ColumnValues columnValues(const LookupDeletion& row, bool nullsWritten);

std::ostream& operator<<(std::ostream& out, const Customer& row);
std::ostream& operator<<(std::ostream& out, const Contract& row);
std::ostream& operator<<(std::ostream& out, const InstallmentRow& row);
std::ostream& operator<<(std::ostream& out, const Payment& row);
std::ostream& operator<<(std::ostream& out, const Expense& row);
std::ostream& operator<<(std::ostream& out, const AppSetting& row);
std::ostream& operator<<(std::ostream& out, const AppUser& row);
std::ostream& operator<<(std::ostream& out, const AuditLogData& row);
std::ostream& operator<<(std::ostream& out, const SyncMark& row);
std::ostream& operator<<(std::ostream& out, const ExtraPhoto& row);
std::ostream& operator<<(std::ostream& out, const LookupDeletion& row);

// Hashes that combine every field in order; equal rows hash alike.
template <>
struct std::hash<Customer> {
    std::size_t operator()(const Customer& row) const noexcept;
};
template <>
struct std::hash<Contract> {
    std::size_t operator()(const Contract& row) const noexcept;
};
template <>
struct std::hash<InstallmentRow> {
    std::size_t operator()(const InstallmentRow& row) const noexcept;
};
template <>
struct std::hash<Payment> {
    std::size_t operator()(const Payment& row) const noexcept;
};
template <>
struct std::hash<Expense> {
    std::size_t operator()(const Expense& row) const noexcept;
};
template <>
struct std::hash<AppSetting> {
    std::size_t operator()(const AppSetting& row) const noexcept;
};
template <>
struct std::hash<AppUser> {
    std::size_t operator()(const AppUser& row) const noexcept;
};
template <>
struct std::hash<AuditLogData> {
    std::size_t operator()(const AuditLogData& row) const noexcept;
};
template <>
struct std::hash<SyncMark> {
    std::size_t operator()(const SyncMark& row) const noexcept;
};
template <>
struct std::hash<ExtraPhoto> {
    std::size_t operator()(const ExtraPhoto& row) const noexcept;
};
template <>
struct std::hash<LookupDeletion> {
    std::size_t operator()(const LookupDeletion& row) const noexcept;
};
