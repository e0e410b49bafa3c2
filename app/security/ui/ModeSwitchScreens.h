#pragma once

#include <QCoroTask>
#include <QWidget>

#include "security/AppMode.h"

class AppScope;

// Asks with the switch dialog and, only on "أيوة، حوّل", saves the target mode. A dismissed
// dialog or "لأ، سيبها زي ما هي" changes nothing; answers whether the mode was saved.
QCoro::Task<bool> switchAppModeConfirmed(QWidget* context, AppScope& scope, AppMode target);
// switchAppModeConfirmed; a failed save shows friendlyError in the red snack bar while the
// context is shown, and leaves the mode as it was.
QCoro::Task<void> switchAppModeOrReport(QWidget* context, AppScope& scope, AppMode target);

// The card "نوع الاستخدام" of the merchant settings: the current use and the switch button.
QWidget* createUsageTypeCard(AppScope& scope, AppMode current, QWidget* parent = nullptr);

// The settings page of customer mode: switch back to the shop, clear the saved lookups.
class CustomerModeSettingsScreen : public QWidget {
  public:
    explicit CustomerModeSettingsScreen(AppScope& scope, QWidget* parent = nullptr);

  private:
    QCoro::Task<void> switchToMerchant();
    QCoro::Task<void> clearSaved();
    AppScope& scope_;
};
