#include "sales/DueReminder.h"

QCoro::Task<bool> notificationsSupported() {
    co_return false;
}

QCoro::Task<> initReminderNotifications() {
    co_return;
}

QCoro::Task<> checkTomorrowDueReminder(AppDatabase& database) {
    (void)database;
    try {
        if (!co_await notificationsSupported()) co_return;
        // A platform with notifications would count tomorrow's open months here.
    } catch (...) {
    }
}

void startDueReminderCheck(AppDatabase& database) {
    checkTomorrowDueReminder(database);
    initReminderNotifications();
}

QCoro::Task<void> scheduleDueReminders(AppDatabase&) {
    // Local notifications are not supported on this platform: nothing to plan or cancel.
    co_return;
}
