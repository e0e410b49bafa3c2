#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "kit/SharedControls.h"
#include "security/SettingsEntries.h"

class AppScope;
class SettingsListView;

// One list row that opens another page: icon, title, subtitle and what a tap opens (it is
// given the tile, to open the page from).
class SettingsNavTile : public QWidget {
  public:
    using Opener = std::function<void(QWidget* from)>;
    SettingsNavTile(char16_t icon, const QString& title, const QString& subtitle, Opener open,
                    QWidget* parent = nullptr);
    QString title() const { return title_; }
    void tap();

  private:
    QString title_;
    Opener open_;
};

// The merchant's settings page "الإعدادات".
class SettingsScreen : public QWidget {
  public:
    explicit SettingsScreen(AppScope& scope, QWidget* parent = nullptr);
    // The entries now in the list.
    const std::vector<SettingsEntry>& entries() const;

  private:
    SettingsListView* list_;
};
