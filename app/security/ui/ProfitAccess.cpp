/*
 * Lets a caller go on to profit figures only if the user holds viewProfit both before and after
 * the PIN step.
 */
#include "security/ui/ProfitAccess.h"

#include "kit/SnackBar.h"
#include "security/CurrentUser.h"
#include "security/ui/ProfitLockGate.h"
#include "shell/AppScope.h"

QCoro::Task<bool> confirmProfitAccess(QPointer<QWidget> context, AppScope& scope) {
    QPointer<AppScope> guarded(&scope);
    if (!hasPermission(scope, Permission::viewProfit)) {
        if (context) showErrorSnack(context, profitRightRefusal());
        co_return false;
    }
    const bool passed = co_await confirmPinIfProfitLocked(context, scope);
    // The scope may be gone after the wait, so it is tested before the right is read again.
    if (!passed || !guarded) co_return false;
    if (!hasPermission(*guarded, Permission::viewProfit)) {
        if (context) showErrorSnack(context, profitRightRefusal());
        co_return false;
    }
    co_return true;
}
