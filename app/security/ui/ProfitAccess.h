#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include "security/Permissions.h"

class AppScope;
class QWidget;

// The one gate of what shows the shop's profit or its cost prices (the profit report, the Excel
// workbook): the signed-in user holds viewProfit and passes the profit lock. A screen asks it
// when it opens its figures and again at the moment it hands them out (an export).

// The red sentence of a user without viewProfit is profitRightRefusal (security/Permissions.h).

// False at once, with profitRightRefusal in a red snack bar while the view is shown, when the
// signed-in user lacks viewProfit; otherwise confirmPinIfProfitLocked (the PIN asked when the
// profit lock is active). The right is asked again after the PIN, since the user may have
// changed while the sheet was open.
QCoro::Task<bool> confirmProfitAccess(QPointer<QWidget> context, AppScope& scope);
