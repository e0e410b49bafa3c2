/*
 * Names the entries of the settings list and picks those a user may see. The choice depends only
 * on the arguments, and entries are added in the order of the enum, which is the order of the
 * list.
 */
#include "security/SettingsEntries.h"

QString settingsEntryName(SettingsEntry entry) {
    // Indexed by the enum's value, so a new entry needs its name at the same position here.
    static const char* const names[] = {
        "accountEntry",      "shopDataEntry",      "backupEntry",       "employeesEntry",
        "profitMethodEntry", "saleDefaultsEntry",  "roundingEntry",     "lateFeeEntry",
        "receiptPaperEntry", "reminderEntry",      "lookupUploadEntry", "lockEntry",
        "excelExportEntry",  "operationsLogEntry", "lookupByCodeEntry", "usageModeEntry"};
    return QString::fromLatin1(names[static_cast<int>(entry)]);
}

std::vector<SettingsEntry> visibleSettingsEntries(bool signedIn, UserRole role, bool manageSettings,
                                                  bool manageBackup, bool viewProfit) {
    using E = SettingsEntry;
    // A manager holds every permission; nobody signed in holds none.
    const bool manager = signedIn && role == UserRole::manager;
    const bool settings = signedIn && (manager || manageSettings);
    const bool backup = signedIn && (manager || manageBackup);
    const bool profit = signedIn && (manager || viewProfit);
    // Nobody signed in gets three entries: account, lookupByCode and usageMode. A manager gets all
    // 16. An employee with manageSettings alone gets 13, without backup, employees and
    // excelExport.
    std::vector<E> out{E::account};
    if (settings) out.push_back(E::shopData);
    if (backup) out.push_back(E::backup);
    if (settings) {
        if (manager) out.push_back(E::employees);
        for (E e :
             {E::profitMethod, E::saleDefaults, E::rounding, E::lateFee, E::receiptPaper,
              E::reminderTemplate, E::lookupUpload, E::lock, E::excelExport, E::operationsLog})
            if (e != E::excelExport || profit) out.push_back(e);
    }
    out.push_back(E::lookupByCode);
    out.push_back(E::usageMode);
    return out;
}
