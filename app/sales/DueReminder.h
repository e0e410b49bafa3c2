#pragma once

// The reminder of installments due tomorrow, asked after every change of the data and once
// when the home starts. This platform has no local notifications, so both steps end at once:
// no query runs and nothing is shown.

#include <QCoroTask>

class AppDatabase;

// Whether the platform can show local notifications: never on the desktop.
QCoro::Task<bool> notificationsSupported();

// Completes at once; there is nothing to set up.
QCoro::Task<> initReminderNotifications();

// Never fails: whatever goes wrong inside is swallowed.
QCoro::Task<> checkTomorrowDueReminder(AppDatabase& database);

// Starts checkTomorrowDueReminder and then initReminderNotifications without waiting for them.
void startDueReminderCheck(AppDatabase& database);

// The hook of due reminders after customer mode's saved codes change: local notifications are
// not supported on this platform, so it does nothing.
QCoro::Task<void> scheduleDueReminders(AppDatabase& database);
