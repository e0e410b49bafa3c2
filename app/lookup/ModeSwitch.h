#pragma once

#include <QCoroTask>
#include <QString>

#include "security/AppMode.h"

class AppScope;

// The writes that change the usage mode or clear the customer-mode data. Their dialogs belong
// to the screens that call them.

// The confirmation texts of the usage-mode switch.
QString appModeSwitchTitle(AppMode target);  // "تحب تحوّل لوضع ...؟"
QString appModeSwitchToCustomerText();       // the body shown for the target customer
QString merchantModeSwitchTitle();           // "تحوّل لوضع صاحب المحل؟"
QString savedLookupDataClearedText();        // the snack bar after clearing

// Saves app_mode as the target's text and signs the current user out, so the other side is
// reached only through sign-in; the revision is raised once. A failed write changes nothing.
QCoro::Task<void> switchAppMode(AppScope& scope, AppMode target);
// switchAppMode to merchant.
QCoro::Task<void> switchToMerchantMode(AppScope& scope);

// Writes the empty text to every "lookup_cache|…" key and to "saved_lookup_codes", one after
// the other, then raises the revision once.
QCoro::Task<void> clearSavedLookupData(AppScope& scope);
