#pragma once

#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

class AppScope;
class QWidget;

// One opener per screen of the route table, with the arguments the screen needs: the only way
// a screen opens another. Each pushes the screen's page on the navigator of context (nothing
// when context is null). Declared here, below every subsystem's screens, so that any screen may
// open any other; they are made beside the route table (shell/ui/AppRoutes.cpp), where each
// names its route.

// ---- Screens made for one record ----

// The collect screen: the customer picker without a contract, that contract's payment page
// with one.
void openCollect(AppScope& scope, QWidget* context,
                 std::optional<std::int64_t> contractId = std::nullopt);
// The customer's file.
void openCustomerFile(AppScope& scope, QWidget* context, std::int64_t customerId);
// The customer's file takes the place of the screen of context (no way back to it).
void replaceWithCustomerFile(AppScope& scope, QWidget* context, std::int64_t customerId);
// The contract's page, under the item name its opener knows (empty: the contract's own).
void openContract(AppScope& scope, QWidget* context, std::int64_t contractId,
                  const QString& itemName = {});
void openContractEdit(AppScope& scope, QWidget* context, std::int64_t contractId);
// The earlier payments of the contract.
void openEarlierPayments(AppScope& scope, QWidget* context, std::int64_t contractId);

// ---- Screens without arguments ----

void openNewSale(AppScope& scope, QWidget* context);
void openCashSale(AppScope& scope, QWidget* context);
void openCalculator(AppScope& scope, QWidget* context);
void openCustomers(AppScope& scope, QWidget* context);
void openCustomerScores(AppScope& scope, QWidget* context);
// The due list.
void openInstallments(AppScope& scope, QWidget* context);
void openSettings(AppScope& scope, QWidget* context);
void openCustomerModeSettings(AppScope& scope, QWidget* context);
void openEmployees(AppScope& scope, QWidget* context);
void openOperationsLog(AppScope& scope, QWidget* context);
// The backup screen; the first run's restore.
void openBackup(AppScope& scope, QWidget* context);
void openRestore(AppScope& scope, QWidget* context);

// ---- Screens still to come (their placeholder pages) ----

void openProfit(AppScope& scope, QWidget* context);
void openExpenses(AppScope& scope, QWidget* context);
void openReminderTemplate(AppScope& scope, QWidget* context);
void openExcelExport(AppScope& scope, QWidget* context);

// ---- The lookup screen ----

// Opened from the shop's settings: any code, nothing kept.
void openLookupByCode(AppScope& scope, QWidget* context);
// The lookup screen as the first page of customer mode: the program's name in its app bar,
// the settings button, the saved codes, and no way back.
QWidget* createLookupHome(AppScope& scope);

// An opener of a screen without arguments, for lists of entries that each open one.
using ScreenOpener = void (*)(AppScope& scope, QWidget* context);
