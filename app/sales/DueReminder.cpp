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
