#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "data/Enums.h"
#include "kit/SharedControls.h"

class AppScope;
class QScrollArea;
class QVBoxLayout;
class SettingsSection;

// One list row that opens another page: icon, title, subtitle and the page a tap pushes.
class SettingsNavTile : public QWidget {
  public:
    using PageBuilder = std::function<QWidget*()>;
    SettingsNavTile(char16_t icon, const QString& title, const QString& subtitle, PageBuilder page,
                    QWidget* parent = nullptr);
    QString title() const { return title_; }
    void tap();

  private:
    QString title_;
    PageBuilder page_;
};

// A page with its app bar and a centred line naming a screen that is not in the program yet.
class PlannedScreenPage : public QWidget {
  public:
    explicit PlannedScreenPage(const QString& screenName, QWidget* parent = nullptr);
};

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
// The entries shown to the signed-in user (none: nobody signed in), by role and permissions.
std::vector<SettingsEntry> visibleSettingsEntries(bool signedIn, UserRole role, bool manageSettings,
                                                  bool manageBackup);

// The merchant's settings page "الإعدادات".
class SettingsScreen : public QWidget {
  public:
    explicit SettingsScreen(AppScope& scope, QWidget* parent = nullptr);
    // The entries now in the list.
    const std::vector<SettingsEntry>& entries() const { return shown_; }

  private:
    void refresh();
    void buildList(const struct AppSettings& settings);
    AppScope& scope_;
    QVBoxLayout* bodyLayout_;
    QWidget* content_ = nullptr;
    std::vector<SettingsEntry> shown_;
    std::vector<SettingsSection*> sections_;
    bool built_ = false;
};
