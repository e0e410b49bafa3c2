#pragma once

#include <QString>
#include <vector>

#include "data/Enums.h"

// The entries of the settings list and which of them a user sees.

// The entries of the settings list, in order.
enum class SettingsEntry {
    account,
    shopData,
    backup,
    employees,
    profitMethod,
    saleDefaults,
    rounding,
    lateFee,
    receiptPaper,
    reminderTemplate,
    lookupUpload,
    lock,
    excelExport,
    operationsLog,
    lookupByCode,
    usageMode,
};
// The object name of an entry's widget in the list.
QString settingsEntryName(SettingsEntry entry);
// The entries shown to the signed-in user (none: nobody signed in), by role and permissions. The
// Excel export holds the cost prices: it needs viewProfit beside manageSettings.
std::vector<SettingsEntry> visibleSettingsEntries(bool signedIn, UserRole role, bool manageSettings,
                                                  bool manageBackup, bool viewProfit);
